/*
 * Builds one pane's cell: a coloured strip, a header bar with a colour dot, the name, a note and
 * folder and close buttons, and a borrowed terminal view below. The header bar runs a drag gesture
 * that starts on the bar itself or on a child it watches. A drop on the cell asks AppState to swap
 * the two panes. sync applies a PaneCellModel and rebuilds element ids only when the index
 * changes. lend_view and release_view move a view widget in and out of the cell without deleting
 * it, and place_children puts the header and view back in their rectangles on every resize.
 */
#include "ui/panes/pane_cell.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

#include "state/app_state.h"
#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"

namespace korvix {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// True when the focus widget of the view's window is the view itself or something inside it.
bool holds_focus(QWidget* view) {
    if (!view) return false;
    QWidget* focus = view->window()->focusWidget();
    return focus && (focus == view || view->isAncestorOf(focus));
}

}  // namespace

// ---- Header bar ----

PaneHeaderBar::PaneHeaderBar(std::function<std::optional<PaneDrag>()> payload, QWidget* parent)
    : Part(parent), gesture_(std::move(payload)) {
    setCursor(Qt::OpenHandCursor);
}

void PaneHeaderBar::watch(QWidget* child) { child->installEventFilter(this); }

void PaneHeaderBar::mousePressEvent(QMouseEvent* event) {
    // A press other than the left button is ignored, so it passes on to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    gesture_.press(this, *event);
    event->accept();
}

void PaneHeaderBar::mouseMoveEvent(QMouseEvent* event) {
    // Every move goes to the gesture, which decides whether a drag has started.
    gesture_.move(this, *event);
    event->accept();
}

void PaneHeaderBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    gesture_.release(this, *event);
    event->accept();
}

bool PaneHeaderBar::eventFilter(QObject* watched, QEvent* event) {
    auto* source = qobject_cast<QWidget*>(watched);
    if (!source) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            gesture_.press(source, *static_cast<QMouseEvent*>(event));
            return false;  // the child still gets its press (a click opens the editor)
        // The gesture's return value decides whether the child still sees the move.
        case QEvent::MouseMove: return gesture_.move(source, *static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) return false;
            // After a drag the release is not a click of the child.
            return gesture_.release(source, *e);
        }
        // Every other event goes to Part's own filtering.
        default: return Part::eventFilter(watched, event);
    }
}

// ---- Cell ----

PaneCell::PaneCell(AppState& state, std::string pane_id, std::function<void(const std::string&)> reveal_folder,
                   QWidget* parent)
    : QWidget(parent), state_(state), pane_id_(std::move(pane_id)) {
    setProperty("paneId", qs(pane_id_));
    setFocusPolicy(Qt::NoFocus);

    header_ = new PaneHeaderBar(
        [this]() -> std::optional<PaneDrag> {
            return PaneDrag{pane_id_, QString::fromStdString(model_.shown_name),
                            pane_theme_color(model_.color).resolve(current_theme())};
        },
        this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);

    title_ = new Part(header_);
    title_->set_radius(4);
    title_->set_hover(Part::HoverKind::Background, ThemeColor(&Theme::hover).times_alpha(0.5f));
    // The lambda captures the state and a copy of the id, not the cell.
    title_->set_on_click([&state, id = pane_id_] { state.open_editor(EditTarget::pane(id)); });
    title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    title_->setMinimumWidth(0);
    auto* title_row = new QHBoxLayout(title_);
    title_row->setContentsMargins(4, 0, 4, 0);
    title_row->setSpacing(8);
    dot_ = new ColorDot(title_);
    name_ = new Part(title_);
    name_->setObjectName(QStringLiteral("pane-name"));
    // The name and the note let mouse events through to title_, so a click on either one opens the
    // editor.
    name_->setAttribute(Qt::WA_TransparentForMouseEvents);
    note_ = new Part(title_);
    note_->setObjectName(QStringLiteral("pane-note"));
    note_->setAttribute(Qt::WA_TransparentForMouseEvents);
    note_->set_font(12);
    note_->setMinimumWidth(0);
    // With its size hint ignored, the note gives up width first and the name keeps its size.
    note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title_row->addWidget(dot_, 0, Qt::AlignVCenter);
    title_row->addWidget(name_, 0);
    title_row->addWidget(note_, 1);
    row->addWidget(title_, 1);
    // Watching the title lets a drag start on it while a plain click still reaches it.
    header_->watch(title_);

    folder_ = icon_button_sized(
        ElementId("pane-folder", 0), Icon::FolderOpen, 22, 14, QStringLiteral("Show folder in Explorer"),
        [&state, id = pane_id_, reveal = std::move(reveal_folder)] {
            // Nothing happens unless the state has a folder for the pane and a reveal callback was
            // given.
            if (auto folder = state.pane_folder(id); folder && reveal) reveal(*folder);
        },
        header_);
    close_ = icon_button_sized(
        ElementId("close-pane", 0), Icon::X, 22, 14, QString::fromStdString(shortcut_tooltip("Close terminal", "W")),
        [&state, id = pane_id_] { state.close_pane(id); }, header_);
    row->addWidget(folder_, 0, Qt::AlignVCenter);
    row->addWidget(close_, 0, Qt::AlignVCenter);
}

PaneCell::~PaneCell() { release_view(); }

bool PaneCell::accepts_drag(const PaneDrag&) const { return true; }

void PaneCell::set_drag_over(bool over) {
    if (over == drop_highlight_) return;
    drop_highlight_ = over;
    setProperty("dropTarget", over);
    update();
}

void PaneCell::drop(const PaneDrag& drag) {
    // A swap happens only when swap_for_drop returns a pair for the dragged pane and this one.
    if (auto swap = swap_for_drop(drag.pane_id, pane_id_)) state_.swap_panes(swap->first, swap->second);
}

void PaneCell::sync(const PaneCellModel& m) {
    // After the first sync, an identical model changes nothing.
    if (synced_ && m == model_) return;
    const bool first = !synced_;
    synced_ = true;
    // Ids follow the model index, for example index 2 gives "pane-header" 2. They are rebuilt only
    // on the first sync or when the index changes.
    if (first || m.index != model_.index) {
        const auto i = static_cast<uint64_t>(m.index);
        setObjectName(QString::fromStdString(ElementId("pane", i).object_name()));
        header_->set_id(ElementId("pane-header", i));
        title_->set_id(ElementId("pane-title", i));
        folder_->set_id(ElementId("pane-folder", i));
        close_->set_id(ElementId("close-pane", i));
    }
    const ThemeColor colour = pane_theme_color(m.color);
    // A focused header mixes 14% of the pane's colour into the surface colour; an unfocused header
    // uses the plain surface.
    header_->set_background(m.focused ? ThemeColor::mix(&Theme::surface, colour, 0.14f) : ThemeColor(&Theme::surface));
    header_->set_text_color(m.focused ? ThemeColor(&Theme::text) : ThemeColor(&Theme::muted));
    header_->set_font(12);
    dot_->set_color(m.color);
    name_->set_font(12, m.focused ? QFont::DemiBold : QFont::Normal);
    name_->set_text(qs(m.shown_name));
    note_->set_text(qs(m.note_line));
    // A placeholder note is drawn in the muted colour at 55% of its alpha.
    note_->set_text_color(m.note_placeholder ? ThemeColor(&Theme::muted).times_alpha(0.55f)
                                             : ThemeColor(&Theme::muted));
    title_->setToolTip(qs(m.tooltip));
    setProperty("focused", m.focused);
    // The model is stored last, because the checks above compare against the previous one.
    model_ = m;
    update();
}

QRect PaneCell::terminal_rect() const {
    // Below the border, the strip and the header, and inset by the border on the other three
    // sides. Both sizes clamp at 0.
    const int top = kBorder + kStrip + kHeader;
    return QRect(kBorder, top, std::max(0, width() - 2 * kBorder), std::max(0, height() - top - kBorder));
}

void PaneCell::lend_view(QWidget* view) {
    // Lending the view that is already here and parented does nothing.
    if (view == view_ && view && view->parentWidget() == this) return;
    // A different view that was here before is released first.
    if (view_ && view_ != view) release_view();
    view_ = view;
    if (!view) return;
    // The focus is checked before setParent, because re-parenting drops it.
    const bool had_focus = holds_focus(view);
    if (view->parentWidget() != this) view->setParent(this);
    // A new cell has no size yet: its first placement sizes the view, so the console is not
    // resized twice.
    if (!size().isEmpty() && view->geometry() != terminal_rect()) view->setGeometry(terminal_rect());
    view->show();
    // Re-parenting drops the keyboard focus; a moved terminal keeps it.
    if (had_focus) view->setFocus(Qt::OtherFocusReason);
}

void PaneCell::release_view() {
    QWidget* view = view_;
    // view_ is cleared whether or not the view is still here, so a later lend_view starts empty.
    view_ = nullptr;
    // Another cell (maybe in another window) may have claimed it already.
    if (!view || view->parentWidget() != this) return;
    view->hide();
    // The view is hidden and left without a parent, but not deleted.
    view->setParent(nullptr);
}

void PaneCell::place_children() {
    const QRect header(kBorder, kBorder + kStrip, std::max(0, width() - 2 * kBorder), kHeader);
    if (header_->geometry() != header) header_->setGeometry(header);
    // The view is moved only while this cell is still its parent; another cell may already hold
    // it.
    if (view_ && view_->parentWidget() == this && view_->geometry() != terminal_rect())
        view_->setGeometry(terminal_rect());
}

void PaneCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_children();
}

void PaneCell::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    const Theme& t = current_theme();
    QPainter p(this);
    const QRect all = rect();
    p.fillRect(all, to_qcolor(t.background));
    const Hsla colour = pane_theme_color(model_.color).resolve(t);
    p.fillRect(QRect(kBorder, kBorder, std::max(0, width() - 2 * kBorder), kStrip),
               to_qcolor(colour.with_alpha_factor(model_.focused ? 1.0f : 0.4f)));
    std::optional<Hsla> border;
    // The drop highlight takes precedence over the focus colour; an unfocused cell that is not a
    // drop target gets no border.
    if (drop_highlight_)
        border = t.accent;
    else if (model_.focused)
        border = colour.with_alpha_factor(0.55f);
    if (border) {
        const QColor c = to_qcolor(*border);
        // Top and bottom bands span the full width and the side bands fit between them, so the
        // corners are filled once.
        p.fillRect(QRect(0, 0, width(), kBorder), c);
        p.fillRect(QRect(0, height() - kBorder, width(), kBorder), c);
        p.fillRect(QRect(0, kBorder, kBorder, height() - 2 * kBorder), c);
        p.fillRect(QRect(width() - kBorder, kBorder, kBorder, height() - 2 * kBorder), c);
    }
}

}  // namespace korvix
