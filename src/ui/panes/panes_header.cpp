/*
 * Builds the panes header bar, the miniature of each layout option and the floating card that
 * picks a layout, and pushes view models into them. PanesHeader lays out a stretching left group
 * (sidebar button, title, "Parked" badge) and a right group (the layout button inside its anchor,
 * then the new-terminal button) that the model can hide as a whole. LayoutPreview paints a
 * geometry computed once from its option. LayoutPicker builds one clickable option per entry of
 * kLayoutOptions in a two-column grid; each click reads the workspace id through a shared string
 * that sync rewrites, so callbacks made in the constructor act on the workspace of the latest
 * sync.
 */
#include "ui/panes/panes_header.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "state/app_state.h"
#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"

namespace korvix {

namespace {

// The layout button and its icon get this same group, so the icon is tied to the button's hover
// rather than to its own.
const QString kLayoutGroup = QStringLiteral("layout-button");

// Passes the length explicitly, so the view need not be null-terminated.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// ---- Header bar ----

PanesHeader::PanesHeader(AppState& state, QWidget* parent) : RuledPart(parent), state_(state) {
    setObjectName(QStringLiteral("panes-header"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A 1 px rule in the theme's border colour along the bottom edge, drawn by
    // RuledPart::paintEvent.
    set_bottom_rule(&Theme::border);

    row_ = new QHBoxLayout(this);
    // The left margin here only holds until the first sync, which replaces it with the model's
    // left_padding.
    row_->setContentsMargins(16, 0, 8, 0);
    row_->setSpacing(0);

    auto* left = new QWidget(this);
    // With a zero minimum the left group can shrink below its contents; it has stretch 1 and the
    // right group 0, so the left side gives up space first.
    left->setMinimumWidth(0);
    auto* left_row = new QHBoxLayout(left);
    left_row->setContentsMargins(0, 0, 0, 0);
    left_row->setSpacing(8);
    show_sidebar_ = icon_button_sized(
        "show-sidebar", Icon::Sidebar, 28, 16, QString::fromStdString(shortcut_tooltip("Show sidebar", "B")),
        [&state] { state.toggle_sidebar(); }, left);
    title_ = new Part(left);
    title_->setObjectName(QStringLiteral("panes-title"));
    title_->set_font(13, QFont::DemiBold);
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    parked_ = new Part(left);
    parked_->setObjectName(QStringLiteral("parked-badge"));
    parked_->set_font(12);
    parked_->set_text_color(&Theme::muted);
    parked_->set_text(QStringLiteral("Parked"));
    // Fixed width, so the badge keeps its size while the title takes what the row leaves.
    parked_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    left_row->addWidget(show_sidebar_, 0, Qt::AlignVCenter);
    left_row->addWidget(title_, 0);
    left_row->addWidget(parked_, 0);
    // The trailing stretch keeps the sidebar button, title and badge packed at the left.
    left_row->addStretch(1);
    row_->addWidget(left, 1);

    right_ = new QWidget(this);
    auto* right_row = new QHBoxLayout(right_);
    right_row->setContentsMargins(0, 0, 0, 0);
    right_row->setSpacing(4);
    // The layout button sits in its own widget so picker_anchor() has something to return for the
    // card to hang from.
    anchor_ = new QWidget(right_);
    anchor_->setObjectName(QStringLiteral("layout-anchor"));
    auto* anchor_row = new QHBoxLayout(anchor_);
    anchor_row->setContentsMargins(0, 0, 0, 0);
    layout_button_ = new Part(anchor_);
    layout_button_->set_id("layout-button");
    layout_button_->set_hover_group(kLayoutGroup);
    layout_button_->setFixedHeight(28);
    layout_button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout_button_->set_radius(kControlRadius);
    layout_button_->set_text_color(&Theme::muted);
    layout_button_->set_hover(Part::HoverKind::Colors, &Theme::hover, &Theme::text);
    layout_button_->setToolTip(QStringLiteral("Arrange terminals"));
    // Clicking toggles the layout picker popover through AppState; a second click closes it.
    layout_button_->set_on_click([&state] { state.toggle_popover(Popover::layout_picker()); });
    auto* button_row = new QHBoxLayout(layout_button_);
    button_row->setContentsMargins(8, 0, 8, 0);
    button_row->setSpacing(6);
    button_row->addWidget(icon(Icon::SquaresFour, 16, &Theme::muted, &Theme::text, kLayoutGroup, layout_button_), 0,
                          Qt::AlignVCenter);
    layout_label_ = new Part(layout_button_);
    layout_label_->setObjectName(QStringLiteral("layout-label"));
    layout_label_->set_font(12);
    // Mouse-transparent so presses on the label reach the button's click handler.
    layout_label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    button_row->addWidget(layout_label_);
    anchor_row->addWidget(layout_button_);
    right_row->addWidget(anchor_, 0, Qt::AlignVCenter);
    right_row->addWidget(
        icon_button_sized(
            "new-terminal", Icon::Plus, 28, 16, QString::fromStdString(shortcut_tooltip("New terminal", "T")),
            [&state] { state.add_terminal(); }, right_),
        0, Qt::AlignVCenter);
    row_->addWidget(right_, 0);
}

void PanesHeader::sync(const PanesHeaderModel& m) {
    // The first call always applies, since synced_ starts false, even if the model equals the
    // default-constructed model_; later calls with an equal model do nothing.
    if (synced_ && m == model_) return;
    synced_ = true;
    model_ = m;
    // Only the left padding comes from the model; the right margin stays at 8.
    row_->setContentsMargins(m.left_padding, 0, 8, 0);
    show_sidebar_->setVisible(m.show_sidebar_button);
    const QString title = QString::fromStdString(m.title);
    title_->set_text(title);
    // The untruncated title is also stored as a dynamic property beside the shown text.
    title_->setProperty("fullText", title);
    parked_->setVisible(m.parked_badge);
    // Hiding right_ hides the layout button and the new-terminal button together.
    right_->setVisible(m.workspace_controls);
    layout_label_->set_text(qs(layout_label(m.layout)));
}

// ---- Layout preview ----

LayoutPreview::LayoutPreview(const LayoutOption& option, QWidget* parent)
    : QWidget(parent), geometry_(layout_preview_geometry(option)) {
    // A fixed size, and transparent to the mouse so presses go to the option that holds it.
    setFixedSize(kPreviewWidth, kPreviewHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LayoutPreview::paintEvent(QPaintEvent*) {
    // Without an installed theme there are no colours to resolve, so nothing is painted.
    if (!theme_installed()) return;
    const Theme& t = current_theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Filled cells use muted at 45% alpha; the dashed outlines of open slots below use muted at
    // 60%.
    for (const auto& [i, r] : geometry_.leaves) {
        QPainterPath path;
        path.addRoundedRect(QRectF(r.x, r.y, r.width, r.height), 2, 2);
        p.fillPath(path, to_qcolor(t.muted.with_alpha_factor(0.45f)));
    }
    QPen dashed(to_qcolor(t.muted.with_alpha_factor(0.6f)), 1.0, Qt::DashLine);
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    for (const auto& [n, r] : geometry_.open_slots)
        p.drawRoundedRect(QRectF(r.x, r.y, r.width, r.height).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}

// ---- Layout picker ----

LayoutPicker::LayoutPicker(AppState& state, QWidget* host) : state_(state), card_(korvix::card(host)) {
    card_->setObjectName(QStringLiteral("layout-picker"));
    card_->setFixedWidth(kWidth);
    // The cast takes the card's layout to be a QVBoxLayout as korvix::card builds it.
    auto* column = static_cast<QVBoxLayout*>(card_->layout());
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    auto* hint = new TextBlock(QStringLiteral("Pick a layout. Drag a terminal's title onto another to swap them, and "
                                              "drag the line between them to resize."),
                               12, QFont::Normal, &Theme::muted, card_);
    column->addWidget(hint);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    for (size_t k = 0; k < kLayoutOptions.size(); ++k) {
        const LayoutOption& o = kLayoutOptions[k];
        auto* option = new Part(card_);
        option->set_id(ElementId("layout", k));
        // A long label wraps inside the option; the row takes the height of its taller option.
        option->setFixedWidth(kOptionWidth);
        // At least the preview's height plus the 6 px row margins above and below it.
        option->setMinimumHeight(kPreviewHeight + 2 * 6);
        option->set_radius(kControlRadius);
        option->set_hover(Part::HoverKind::Background, &Theme::hover);
        // Transparent until sync gives the current option an accent border.
        option->set_border(Hsla{0, 0, 0, 0});
        // Each callback holds a copy of the shared pointer and dereferences it at click time:
        // after sync("w2") a click sets the layout of "w2", not of the id current at construction.
        auto id = workspace_id_;
        const LayoutMode mode = o.mode;
        option->set_on_click([&state, id, mode] { state.set_layout(*id, mode); });
        auto* row = new QHBoxLayout(option);
        row->setContentsMargins(6, 6, 6, 6);
        row->setSpacing(8);
        row->addWidget(new LayoutPreview(o, option));
        row->addWidget(new TextBlock(qs(o.label), 12, QFont::Normal, &Theme::text, option), 1, Qt::AlignVCenter);
        // Two options per row: option k = 5 goes to row 2, column 1.
        grid->addWidget(option, static_cast<int>(k / 2), static_cast<int>(k % 2));
        options_[k] = option;
    }
    column->addLayout(grid);
    // Sizes the card to its contents now that the grid is filled.
    card_->adjustSize();
}

LayoutPicker::~LayoutPicker() {
    // card_ is a QPointer, so it is null when the host has already destroyed the card; otherwise
    // the card is hidden at once and deleted on the event loop.
    if (card_) {
        card_->hide();
        card_->deleteLater();
    }
}

void LayoutPicker::sync(const std::string& workspace_id, LayoutMode current) {
    *workspace_id_ = workspace_id;
    // current_ starts empty, so the first sync always draws the borders.
    if (current_ == current) return;
    current_ = current;
    for (size_t k = 0; k < options_.size(); ++k) {
        const bool selected = kLayoutOptions[k].mode == current;
        // The selected option gets the accent border and all others a transparent one; the
        // "selected" property mirrors the same choice.
        options_[k]->set_border(selected ? ThemeColor(&Theme::accent) : ThemeColor(Hsla{0, 0, 0, 0}));
        options_[k]->setProperty("selected", selected);
    }
}

}  // namespace korvix
