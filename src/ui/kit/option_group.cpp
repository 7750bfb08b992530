#include "ui/kit/option_group.h"

#include <QHBoxLayout>
#include <QVariant>

namespace korvix {

OptionGroup::OptionGroup(const std::string& key, const std::vector<QString>& labels,
                         std::function<void(size_t)> on_pick, QWidget* parent)
    : Part(parent) {
    setObjectName(QString::fromStdString(key));
    set_background(&Theme::surface);
    set_radius(0.5 * kRemPx);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    const int pad = static_cast<int>(0.125 * kRemPx);
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(static_cast<int>(0.25 * kRemPx));
    auto pick = std::make_shared<std::function<void(size_t)>>(std::move(on_pick));
    for (size_t i = 0; i < labels.size(); ++i) {
        auto* b = new Part(this);
        b->set_id(ElementId(key, i));
        b->setFixedHeight(26);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->set_padding(0.75 * kRemPx, 0, 0.75 * kRemPx, 0);
        b->set_radius(kControlRadius);
        b->set_text(labels[i]);
        b->set_on_click([pick, i] { (*pick)(i); });
        row->addWidget(b);
        buttons_.push_back(b);
    }
    for (size_t i = 0; i < buttons_.size(); ++i) style(i, false);
}

void OptionGroup::style(size_t index, bool on) {
    Part* b = buttons_[index];
    b->setProperty("selected", on);
    if (on) {
        b->set_background(&Theme::hover);
        b->set_text_color(&Theme::text);
        b->set_font(12, QFont::Medium);
        b->set_hover(Part::HoverKind::None);
    } else {
        b->set_background(ThemeColor());
        b->set_text_color(&Theme::muted);
        b->set_font(12);
        hover_background(b, &Theme::hover);
    }
}

void OptionGroup::set_selected(std::optional<size_t> index) {
    if (index && *index >= buttons_.size()) index.reset();
    if (index == selected_) return;
    if (selected_) style(*selected_, false);
    selected_ = index;
    if (selected_) style(*selected_, true);
}

Part* stepper_button(const ElementId& id, Icon which, std::function<void()> on_click, QWidget* parent) {
    auto* b = new Part(parent);
    b->set_id(id);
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
