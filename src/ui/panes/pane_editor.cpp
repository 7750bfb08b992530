/*
 * Builds the floating card that edits one pane's name, note and colour, and the banner that offers
 * an update. The card's constructor lays out two empty labelled places for the fields and a row
 * holding a "no color" button plus one swatch per pane colour, and each click writes straight to
 * AppState. sync() borrows the window's name and note fields into those places and redraws the
 * selection only when the colour changed. A borrowed field remembers its previous parent and goes
 * back there when it is replaced or the card is destroyed. UpdateBanner is built once, and its
 * sync() touches the widgets only when the model differs.
 */
#include "ui/panes/pane_editor.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "state/app_state.h"

namespace korvix {

namespace {

// One tooltip name per PaneColor, indexed by the colour's integer value; the array is sized by
// kPaneColorCount so the swatch loop can index it directly.
const char* const kColorNames[kPaneColorCount] = {"Cyan",   "Blue", "Green",  "Amber",
                                                  "Orange", "Rose", "Violet", "Graphite"};

Part* field_label(const QString& text, QWidget* parent) {
    auto* label = new Part(parent);
    label->set_font(12, QFont::Medium);
    label->set_text_color(&Theme::text);
    label->set_text(text);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Pinning the height to the size hint keeps the label from growing when the column stretches.
    label->setFixedHeight(label->sizeHint().height());
    return label;
}

// A labelled field: the label above whatever the place receives.
QVBoxLayout* pane_field(const QString& label, QWidget* card, QVBoxLayout* column) {
    auto* field = new QVBoxLayout;
    field->setSpacing(6);
    field->addWidget(field_label(label, card));
    // The inner layout is returned instead of the field, so hold() can later add and remove the
    // borrowed widget there without disturbing the label.
    auto* place = new QVBoxLayout;
    place->setContentsMargins(0, 0, 0, 0);
    field->addLayout(place);
    column->addLayout(field);
    return place;
}

}  // namespace

// ---- Pane editor ----

PaneEditorCard::PaneEditorCard(AppState& state, std::string pane_id, QWidget* host)
    : state_(state), pane_id_(std::move(pane_id)), card_(korvix::card(host)) {
    card_->setObjectName(QStringLiteral("pane-editor"));
    card_->setFixedWidth(kWidth);
    card_->hide();
    // Relies on the card from korvix::card() carrying a QVBoxLayout; the static_cast does not
    // check it.
    auto* column = static_cast<QVBoxLayout*>(card_->layout());
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    name_place_ = pane_field(QStringLiteral("Name"), card_, column);
    note_place_ = pane_field(QStringLiteral("Note"), card_, column);

    auto* colors = new QVBoxLayout;
    colors->setSpacing(6);
    colors->addWidget(field_label(QStringLiteral("Color"), card_));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    // The click lambdas capture this copy of the id by value, but they capture AppState by
    // reference, so the state must outlive the card's widgets.
    const std::string id = pane_id_;
    no_color_ = new Part(card_);
    no_color_->set_id("no-color");
    no_color_->setFixedSize(24, 24);
    no_color_->set_radius(kControlRadius);
    no_color_->set_hover(Part::HoverKind::Background, &Theme::hover);
    no_color_->setToolTip(QStringLiteral("No color"));
    no_color_->set_on_click([&state, id] { state.clear_pane_color(id); });
    auto* icon_box = new QHBoxLayout(no_color_);
    icon_box->setContentsMargins(0, 0, 0, 0);
    // Two icons share the no-color button: the muted one for when a colour is set, and a
    // text-coloured one, looked up later by its object name, for when none is. sync() toggles
    // which is visible.
    no_color_icon_ = static_cast<IconPart*>(svg_icon(Icon::Prohibit, 14, &Theme::muted, no_color_));
    auto* chosen_icon = svg_icon(Icon::Prohibit, 14, &Theme::text, no_color_);
    chosen_icon->setObjectName(QStringLiteral("no-color-chosen"));
    no_color_icon_->setObjectName(QStringLiteral("no-color-idle"));
    icon_box->addWidget(no_color_icon_, 0, Qt::AlignCenter);
    icon_box->addWidget(chosen_icon, 0, Qt::AlignCenter);
    row->addWidget(no_color_);
    // Swatch k stands for PaneColor k through static_cast, so the enum values must run from 0 to
    // kPaneColorCount-1 in the same order as kColorNames.
    for (int k = 0; k < kPaneColorCount; ++k) {
        auto* swatch = new Part(card_);
        swatch->set_id(ElementId("swatch", static_cast<uint64_t>(k)));
        swatch->setFixedSize(24, 24);
        swatch->set_radius(kControlRadius);
        const auto color = static_cast<PaneColor>(k);
        swatch->set_background(pane_theme_color(color));
        swatch->setToolTip(QString::fromLatin1(kColorNames[k]));
        swatch->set_on_click([&state, id, color] { state.set_pane_color(id, color); });
        swatches_[static_cast<size_t>(k)] = swatch;
        row->addWidget(swatch);
    }
    row->addStretch(1);
    colors->addLayout(row);
    column->addLayout(colors);
    column->addWidget(new TextBlock(QStringLiteral("Saved as you type. Esc or a click outside closes this."), 11,
                                    QFont::Normal, &Theme::muted, card_));
}

PaneEditorCard::~PaneEditorCard() {
    // The fields go back while card_ still holds them, so the window's fields are not deleted
    // along with the card.
    give_back(name_field_, name_home_);
    give_back(note_field_, note_home_);
    if (card_) {
        card_->hide();
        card_->deleteLater();
    }
}

// The slot is cleared first so it never points at a returned field. A field is returned only if it
// still sits inside the card; if something else has reparented it, it is left alone. A null home
// leaves the field hidden and without a parent.
void PaneEditorCard::give_back(QPointer<QWidget>& slot, QPointer<QWidget>& home) {
    QWidget* field = slot;
    slot = nullptr;
    if (!field || !card_ || !card_->isAncestorOf(field)) return;
    field->hide();
    field->setParent(home);
}

// Passing the same field again does nothing, so repeated syncs don't re-add it. Otherwise the old
// field leaves the layout and goes home. The new field's current parent is recorded as its home
// before addWidget reparents it into the card. A null field leaves the place empty.
void PaneEditorCard::hold(QPointer<QWidget>& slot, QPointer<QWidget>& home, QWidget* field, QVBoxLayout* place) {
    if (slot == field) return;
    if (slot) {
        place->removeWidget(slot);
        give_back(slot, home);
    }
    slot = field;
    if (!field) return;
    home = field->parentWidget();
    place->addWidget(field);
    field->show();
}

void PaneEditorCard::sync(std::optional<PaneColor> color, QWidget* name_field, QWidget* note_field) {
    // This is computed before hold() rewrites the slots. The card is resized here only when a
    // field came or went.
    const bool fields_changed = name_field_ != name_field || note_field_ != note_field;
    hold(name_field_, name_home_, name_field, name_place_);
    hold(note_field_, note_home_, note_field, note_place_);
    if (fields_changed) card_->adjustSize();
    // color_shown_ separates "never drawn" from "drawn with no colour". shown_color_ starts as
    // nullopt, which equals an empty colour, so without the flag a first sync with no colour would
    // skip drawing.
    if (color_shown_ && shown_color_ == color) return;
    color_shown_ = true;
    shown_color_ = color;
    const bool none = !color.has_value();
    no_color_->set_border(none ? ThemeColor(&Theme::text) : ThemeColor(&Theme::border_strong));
    no_color_->setProperty("selected", none);
    no_color_icon_->setVisible(!none);
    no_color_->findChild<QWidget*>(QStringLiteral("no-color-chosen"))->setVisible(none);
    for (int k = 0; k < kPaneColorCount; ++k) {
        const bool selected = color && static_cast<int>(*color) == k;
        Part* s = swatches_[static_cast<size_t>(k)];
        // Both branches use a 2.0 border width, so only the border colour, transparent when
        // unselected, changes between states.
        s->set_border(selected ? ThemeColor(&Theme::text) : ThemeColor(Hsla{0, 0, 0, 0}), 2.0);
        s->setProperty("selected", selected);
    }
    card_->adjustSize();
}

// ---- Update banner ----

UpdateBanner::UpdateBanner(AppState& state, QWidget* parent) : RuledPart(parent) {
    setObjectName(QStringLiteral("update-banner"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    set_background(ThemeColor(&Theme::accent).times_alpha(0.12f));
    set_bottom_rule(&Theme::border);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    message_ = new Part(this);
    message_->setObjectName(QStringLiteral("update-message"));
    // An ignored horizontal policy with zero minimum width lets a long message shrink instead of
    // pushing the buttons out; the untrimmed text is kept in the fullText property.
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    message_->setMinimumWidth(0);
    row->addWidget(message_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    now_ = text_button(
        "update-now", QStringLiteral("Download"), true, [&state] { state.install_update(); }, this);
    // Later and Dismiss both call dismiss_update; they differ only in which Buttons mode shows
    // them.
    later_ = text_button(
        "update-later", QStringLiteral("Later"), false, [&state] { state.dismiss_update(); }, this);
    dismiss_ = text_button(
        "update-dismiss", QStringLiteral("Dismiss"), false, [&state] { state.dismiss_update(); }, this);
    // Fixed widths stop the buttons from being squeezed when the message takes the stretch.
    for (Part* b : {now_, later_, dismiss_}) {
        b->setFixedWidth(b->sizeHint().width());
        buttons->addWidget(b);
    }
    row->addLayout(buttons);
}

void UpdateBanner::sync(const UpdateBannerModel& m) {
    // synced_ forces the first call through even when m equals the default-constructed model_.
    if (synced_ && m == model_) return;
    synced_ = true;
    model_ = m;
    const QString text = QString::fromStdString(m.message);
    message_->set_text(text);
    message_->setProperty("fullText", text);
    using B = UpdateBannerModel::Buttons;
    // DownloadLater shows Download and Later, Dismiss shows only Dismiss, and any other Buttons
    // value hides all three.
    now_->setVisible(m.buttons == B::DownloadLater);
    later_->setVisible(m.buttons == B::DownloadLater);
    dismiss_->setVisible(m.buttons == B::Dismiss);
}

}  // namespace korvix
