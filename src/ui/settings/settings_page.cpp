#include "ui/settings/settings_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "state/app_state.h"
#include "ui/kit/option_group.h"
#include "ui/kit/parts.h"
#include "ui/kit/qt_color.h"
#include "ui/kit/text_input.h"
#include "ui/kit/theme_global.h"
#include "ui/settings/setting_inputs.h"
#include "ui/settings/settings_parts.h"
#include "util/fs_path.h"
#include "viewmodel/window_view_model.h"

namespace korvix {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

int rem(double r) { return static_cast<int>(r * kRemPx); }

// The widest the update status gets, as wide as the text fields of the Terminal section.
constexpr int kStatusWidth = 300;

constexpr int kNavWidth = 180;
// A content area narrower than this keeps half the side padding, to leave the controls the room.
constexpr int kNarrowContent = 360;

// A plain row container without margins.
QWidget* hbox(QWidget* parent, int spacing, QHBoxLayout** out = nullptr) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    if (out) *out = l;
    return w;
}

// A container whose children wrap onto further lines when the width runs out.
QWidget* flow(QWidget* parent, int spacing) {
    auto* w = new QWidget(parent);
    auto* l = new FlowLayout(w, spacing);
    l->setContentsMargins(0, 0, 0, 0);
    return w;
}

Part* text_part(const QString& text, int px, int weight, ThemeColor color, QWidget* parent) {
    auto* p = new Part(parent);
    p->set_font(px, weight);
    if (color) p->set_text_color(std::move(color));
    p->set_text(text);
    return p;
}

}  // namespace

SettingsPage::SettingsPage(AppState& state, WindowServices services, SettingInputs* inputs, QWidget* parent)
    : QWidget(parent), state_(state), services_(std::move(services)), inputs_(inputs) {
    setObjectName(QStringLiteral("settings-page"));
    nav_state_.fill(-1);
    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Left column: back button and navigation.
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("settings-nav-column"));
    left->setFixedWidth(kNavWidth);
    left->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(rem(0.75), rem(0.75), rem(0.75), rem(0.75));
    column->setSpacing(rem(0.125));

    auto* back = new Part(left);
    back->set_id(ElementId("settings-back"));
    back->setFixedHeight(28);
    back->set_padding(rem(0.5), 0, rem(0.5), 0);
    back->set_radius(kControlRadius);
    back->set_text_color(&Theme::text);
    hover_background(back, &Theme::hover);
    back->set_on_click([this] { state_.close_settings_page(); });
    auto* back_row = new QHBoxLayout(back);
    back_row->setSpacing(rem(0.5));
    back_row->addWidget(svg_icon(Icon::ArrowLeft, 16, &Theme::text, back), 0, Qt::AlignVCenter);
    back_row->addWidget(text_part(QStringLiteral("Terminals"), 13, QFont::Normal, {}, back), 1, Qt::AlignVCenter);
    column->addWidget(back);
    column->addSpacing(rem(0.5));

    for (size_t i = 0; i < kSettingsNav.size(); ++i) {
        auto* b = new Part(left);
        b->set_id(ElementId("settings-nav", i));
        b->setFixedHeight(30);
        b->set_padding(rem(0.75), 0, rem(0.75), 0);
        b->set_radius(kControlRadius);
        b->set_text(qs(kSettingsNav[i].label));
        const SettingsSection section = kSettingsNav[i].section;
        b->set_on_click([this, section] { state_.set_settings_section(section); });
        column->addWidget(b);
        nav_[i] = b;
    }
    column->addStretch(1);
    page->addWidget(left);

    // Content area: scrolls vertically; the sections sit in a block at most 720 px wide.
    content_ = new QScrollArea(this);
    content_->setObjectName(QStringLiteral("settings-content"));
    content_->setFrameShape(QFrame::NoFrame);
    content_->setWidgetResizable(true);
    content_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_->setMinimumWidth(0);
    content_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    content_->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* inner_col = new QVBoxLayout(inner);
    inner_col->setContentsMargins(rem(2), rem(1.5), rem(2), rem(1.5));
    content_margins_ = inner_col;
    inner_col->setSpacing(0);
    QHBoxLayout* block_row = nullptr;
    QWidget* row = hbox(inner, 0, &block_row);
    auto* block = new QWidget(row);
    block->setObjectName(QStringLiteral("settings-block"));
    block->setMaximumWidth(720);
    auto* block_col = new QVBoxLayout(block);
    block_col->setContentsMargins(0, 0, 0, 0);
    block_col->setSpacing(0);
    // Top-aligned: the block is exactly as tall as its content at its width, so no group is
    // handed spare height (a height taken from a narrower guess would spread gaps between rows).
    block_row->addWidget(block, 1, Qt::AlignTop);
    block_row->addStretch(0);
    inner_col->addWidget(row);
    inner_col->addStretch(1);
    for (size_t i = 0; i < kSettingsNav.size(); ++i) {
        sections_[i] = build_section(kSettingsNav[i].section);
        sections_[i]->setParent(block);
        sections_[i]->setVisible(i == 0);
        block_col->addWidget(sections_[i]);
    }
    block_col->addStretch(1);
    content_->setWidget(inner);
    // setWidget() gives the widget a background of its own; the page paints the background.
    inner->setAutoFillBackground(false);
    page->addWidget(content_, 1);
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // From the page's width, not the viewport's: a scroll bar coming and going must not change it.
    const int side = width() - kNavWidth < kNarrowContent ? rem(1) : rem(2);
    if (content_margins_->contentsMargins().left() != side)
        content_margins_->setContentsMargins(side, rem(1.5), side, rem(1.5));
}

QWidget* SettingsPage::build_section(SettingsSection section) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromStdString("settings-section:" + std::to_string(static_cast<int>(section))));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (const SettingGroupSpec& spec : settings_section_groups(section)) {
        auto* group = new SettingsGroup(qs(spec.title), qs(spec.intro), w);
        for (const SettingRowSpec& row : spec.rows) {
            QWidget* r = build_row(row);
            group->add_row(r);
            if (!setting_row_shown(row, Settings{})) conditional_rows_.emplace_back(&row, r);
        }
        col->addWidget(group);
    }
    return w;
}

QWidget* SettingsPage::build_row(const SettingRowSpec& row) {
    const std::string key(row.key);
    QWidget* control = nullptr;
    switch (row.kind) {
        case SettingRowKind::Switch: {
            const SettingControl* c = find_setting_control(row.key);
            auto* t = new SettingsToggle(key, [this, c] { run(c); });
            toggles_[key] = t;
            control = t;
            break;
        }
        case SettingRowKind::Options: {
            std::vector<QString> labels;
            std::vector<const SettingControl*> controls;
            for (int i = 0; const SettingControl* c = find_setting_control(row.key, i); ++i) {
                labels.push_back(qs(c->label));
                controls.push_back(c);
            }
            auto* g = new OptionGroup(key, labels, [this, controls](size_t i) { run(controls[i]); });
            options_[key] = g;
            control = g;
            break;
        }
        case SettingRowKind::Stepper: {
            QHBoxLayout* l = nullptr;
            control = hbox(nullptr, rem(0.5), &l);
            const SettingControl* down = find_setting_control(row.key, 0);
            const SettingControl* up = find_setting_control(row.key, 1);
            l->addWidget(stepper_button(ElementId(key, 0), Icon::Minus, [this, down] { run(down); }), 0,
                         Qt::AlignVCenter);
            auto* value = new Part(control);
            value->setObjectName(QString::fromStdString(key + "-value"));
            // 48 px, wider only for a text that would not fit ("13.5 px" at some fonts).
            value->setMinimumWidth(48);
            value->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            value->set_text_centered(true);
            l->addWidget(value, 0, Qt::AlignVCenter);
            l->addWidget(stepper_button(ElementId(key, 1), Icon::Plus, [this, up] { run(up); }), 0, Qt::AlignVCenter);
            stepper_values_[key] = value;
            break;
        }
        case SettingRowKind::TextField: {
            auto* slot = new FieldSlot;
            fields_[key] = slot;
            control = slot;
            break;
        }
        case SettingRowKind::StartFolder: {
            // The field narrows before the button moves under it.
            control = flow(nullptr, rem(0.5));
            auto* slot = new FieldSlot(control);
            fields_[key] = slot;
            control->layout()->addWidget(slot);
            control->layout()->addWidget(text_button(ElementId("choose-dir"), QStringLiteral("Choose\u2026"), false,
                                                     [this] { choose_start_folder(); }));
            break;
        }
        case SettingRowKind::Version:
            control = text_part(qs(settings_version_text()), 13, QFont::Medium, {}, nullptr);
            control->setObjectName(QStringLiteral("settings-version"));
            break;
        case SettingRowKind::UpdateStatus: {
            control = build_update_status();
            auto* row_widget = new SettingRow(qs(row.label), qs(row.hint), control);
            // Beside the label the status keeps to the right edge; under it, to the left like the label.
            auto* l = static_cast<QBoxLayout*>(control->layout());
            row_widget->set_on_stacked([l](bool stacked) {
                const Qt::Alignment side = stacked ? Qt::AlignLeft : Qt::AlignRight;
                for (int i = 0; i < l->count(); ++i) l->itemAt(i)->setAlignment(side);
                l->invalidate();
            });
            return row_widget;
        }
        case SettingRowKind::KeyBadge: {
            auto* badge = new Part;
            badge->setObjectName(QStringLiteral("key-badge"));
            badge->set_font(12);
            badge->set_padding(rem(0.5), rem(0.125), rem(0.5), rem(0.125));
            badge->set_radius(kControlRadius);
            badge->set_border(&Theme::border_strong);
            badge->set_background(&Theme::surface);
            badge->set_text(qs(row.key));
            badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            control = badge;
            break;
        }
        case SettingRowKind::AboutBlurb: return build_about_blurb();
        case SettingRowKind::Links: return build_links();
        case SettingRowKind::ShowStore:
            control = text_button(ElementId("show-store"), QStringLiteral("Show in folder"), false, [this] {
                if (services_.desktop.reveal_file) services_.desktop.reveal_file(path_to_utf8(services_.store_file));
            });
            break;
        case SettingRowKind::Reset: control = build_reset(); break;
    }
    return new SettingRow(qs(row.label), qs(row.hint), control);
}

QWidget* SettingsPage::build_update_status() {
    auto* col = new QWidget;
    auto* l = new QVBoxLayout(col);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(rem(0.5));
    // A failure's message can be long: it wraps within the control's width.
    status_text_ = new WrapText({}, 13, QFont::Normal, &Theme::muted, kStatusWidth, col);
    status_text_->setObjectName(QStringLiteral("update-status"));
    l->addWidget(status_text_, 0, Qt::AlignRight);
    QWidget* buttons = flow(col, rem(0.5));
    buttons->layout()->addWidget(text_button(ElementId("check-now"), QStringLiteral("Check now"), false,
                                             [this] { run(find_setting_control("check-now")); }));
    install_ = text_button(ElementId("install-now"), QStringLiteral("Download"), true,
                           [this] { run(find_setting_control("install-now")); });
    install_->hide();
    buttons->layout()->addWidget(install_);
    l->addWidget(buttons, 0, Qt::AlignRight);
    return col;
}

QWidget* SettingsPage::build_about_blurb() {
    auto* col = new QWidget;
    col->setObjectName(QStringLiteral("about"));
    auto* l = new QVBoxLayout(col);
    l->setContentsMargins(0, 0, 0, rem(1));
    l->setSpacing(rem(0.5));
    l->addWidget(text_part(qs(kAboutTitle), 18, QFont::DemiBold, {}, col));
    l->addWidget(new WrapText(qs(kAboutText), 13, QFont::Normal, &Theme::muted, 520, col));
    auto* version = text_part(qs(about_version_text()), 12, QFont::Normal, &Theme::muted, col);
    version->setObjectName(QStringLiteral("about-version"));
    l->addWidget(version);
    return col;
}

QWidget* SettingsPage::build_links() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("links"));
    auto* flow = new FlowLayout(w, rem(0.5));
    flow->setContentsMargins(0, rem(0.5), 0, rem(0.5));
    for (const AboutLink& link : kAboutLinks) {
        const std::string_view url = link.url;
        // A label wider than a narrow window's line wraps ("Rate korvix on Google" and its stars).
        flow->addWidget(wrapping_text_button(ElementId(std::string(link.id)), qs(link.label), false, [this, url] {
            if (services_.desktop.open_link) services_.desktop.open_link(url);
        }));
    }
    return w;
}

QWidget* SettingsPage::build_reset() {
    QHBoxLayout* l = nullptr;
    QWidget* w = hbox(nullptr, 0, &l);
    reset_button_ = text_button(ElementId("reset-settings"), QStringLiteral("Reset settings"), false,
                                [this] { run(find_setting_control("reset-settings")); });
    l->addWidget(reset_button_, 0, Qt::AlignVCenter);
    // The question, then its two buttons together; they move under it when the row is too narrow,
    // and the question wraps only in a row narrower than itself.
    reset_confirm_ = flow(w, rem(0.5));
    reset_confirm_->setObjectName(QStringLiteral("reset-confirm"));
    auto* question = new WrapText(qs(kResetQuestion), 13, QFont::Normal, {}, QWIDGETSIZE_MAX, reset_confirm_);
    QSizePolicy keep_whole(QSizePolicy::Fixed, QSizePolicy::Preferred);
    keep_whole.setHeightForWidth(true);
    question->setSizePolicy(keep_whole);
    reset_confirm_->layout()->addWidget(question);
    QWidget* answers = flow(reset_confirm_, rem(0.5));
    answers->setSizePolicy(keep_whole);
    answers->layout()->addWidget(text_button(ElementId("reset-yes"), QStringLiteral("Reset"), true,
                                             [this] { run(find_setting_control("reset-yes")); }));
    answers->layout()->addWidget(text_button(ElementId("reset-no"), QStringLiteral("Cancel"), false,
                                             [this] { run(find_setting_control("reset-no")); }));
    reset_confirm_->layout()->addWidget(answers);
    reset_confirm_->hide();
    l->addWidget(reset_confirm_, 0, Qt::AlignVCenter);
    return w;
}

void SettingsPage::run(const SettingControl* control) {
    // With the settings this page was drawn with: a switch writes the opposite of what it shows.
    if (control) control->run(state_, drawn_);
}

void SettingsPage::choose_start_folder() {
    if (!services_.desktop.choose_folder) return;
    QPointer<SettingsPage> self(this);
    services_.desktop.choose_folder(window(), qs(kStartFolderPrompt), [self](std::optional<std::string> folder) {
        // Cancelled, empty, or the window (and the program with it) is gone: nothing changes.
        if (!self || !folder || folder->empty()) return;
        self->state_.set_start_directory(*folder);
    });
}

void SettingsPage::sync(const WindowViewModel& vm) {
    const Settings& s = vm.settings;
    drawn_ = s;

    for (size_t i = 0; i < nav_.size(); ++i) {
        const int want = settings_nav_selected(i, vm.settings_section) ? 1 : 0;
        if (nav_state_[i] == want) continue;
        nav_state_[i] = want;
        Part* b = nav_[i];
        b->setProperty("selected", want == 1);
        if (want) {
            b->set_background(&Theme::hover);
            b->set_text_color(&Theme::text);
            b->set_hover(Part::HoverKind::None);
        } else {
            b->set_background(ThemeColor());
            b->set_text_color(&Theme::muted);
            hover_colors(b, ThemeColor(&Theme::hover).times_alpha(0.6f), &Theme::text);
        }
    }

    const SettingsSection shown = shown_settings_section(vm.settings_section);
    if (!synced_ || shown != shown_) {
        shown_ = shown;
        for (size_t i = 0; i < sections_.size(); ++i) sections_[i]->setVisible(kSettingsNav[i].section == shown);
        content_->verticalScrollBar()->setValue(0);
    }

    for (auto& [key, toggle] : toggles_) toggle->set_on(find_setting_control(key)->shown(s));
    for (auto& [key, group] : options_) {
        std::optional<size_t> on;
        for (int i = 0; const SettingControl* c = find_setting_control(key, i); ++i)
            if (c->shown(s)) {
                on = static_cast<size_t>(i);
                break;
            }
        group->set_selected(on);
    }
    for (auto& [key, value] : stepper_values_) value->set_text(QString::fromStdString(stepper_value_text(key, s)));
    for (auto& [spec, row] : conditional_rows_) {
        const bool want = setting_row_shown(*spec, s);
        if (row->isVisibleTo(row->parentWidget()) != want) row->setVisible(want);
    }
    for (auto& [key, slot] : fields_) {
        TextInput* input = (inputs_ && vm.setting_inputs.count(key)) ? inputs_->input(key) : nullptr;
        slot->place(input);
    }

    status_text_->set_text(QString::fromStdString(update_status_text(vm.update_status)));
    const bool install = offers_install(vm.update_status);
    if (install_->isVisibleTo(install_->parentWidget()) != install) install_->setVisible(install);

    if (reset_confirm_->isVisibleTo(reset_confirm_->parentWidget()) != vm.confirm_reset) {
        reset_confirm_->setVisible(vm.confirm_reset);
        reset_button_->setVisible(!vm.confirm_reset);
    }
    synced_ = true;
}

void SettingsPage::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    QPainter p(this);
    p.fillRect(rect(), to_qcolor(current_theme().background));
}

}  // namespace korvix
