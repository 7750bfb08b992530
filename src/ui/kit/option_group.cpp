/*
 * Builds an option group as a wrapping FlowLayout of choice pills and tracks which pill is shown
 * as on. It also builds the square stepper button with a centred icon.
 */
#include "ui/kit/option_group.h"

#include <QHBoxLayout>

#include "ui/kit/flow_layout.h"
#include "ui/kit/pills.h"

namespace korvix {

OptionGroup::OptionGroup(const std::string& key, const std::vector<QString>& labels,
                         std::function<void(size_t)> on_pick, QWidget* parent)
    : Part(parent) {
    setObjectName(QString::fromStdString(key));
    set_background(&Theme::surface);
    set_radius(0.5 * kRemPx);
    // In a row narrower than all its options, they go on further lines.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* row = new FlowLayout(this, static_cast<int>(0.25 * kRemPx));
    const int pad = static_cast<int>(0.125 * kRemPx);
    row->setContentsMargins(pad, pad, pad, pad);
    // One shared copy of the callback serves every pill's handler, and each handler passes its own
    // position i.
    auto pick = std::make_shared<std::function<void(size_t)>>(std::move(on_pick));
    for (size_t i = 0; i < labels.size(); ++i) {
        Part* b = choice_pill(
            ElementId(key, i), labels[i], PillLook{26, 0.75 * kRemPx, QFont::Medium}, [pick, i] { (*pick)(i); }, this);
        row->addWidget(b);
        buttons_.push_back(b);
    }
}

void OptionGroup::set_selected(std::optional<size_t> index) {
    // An index past the last button is treated as no selection, so a stale index cannot read
    // outside buttons_.
    if (index && *index >= buttons_.size()) index.reset();
    if (index == selected_) return;
    // Only the previously selected pill and the new one are touched, each at most once.
    if (selected_) set_pill_on(buttons_[*selected_], false);
    selected_ = index;
    if (selected_) set_pill_on(buttons_[*selected_], true);
}

Part* stepper_button(const ElementId& id, Icon which, std::function<void()> on_click, QWidget* parent) {
    auto* b = new Part(parent);
    b->set_id(id);
    // The fixed 26 x 26 size, together with the fixed policy, keeps layouts from stretching the
    // button.
    b->setFixedSize(26, 26);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->set_radius(kControlRadius);
    b->set_background(&Theme::surface);
    hover_background(b, &Theme::hover);
    b->set_on_click(std::move(on_click));
    auto* layout = new QHBoxLayout(b);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(svg_icon(which, 14, &Theme::text), 0, Qt::AlignCenter);
    return b;
}

}  // namespace korvix
