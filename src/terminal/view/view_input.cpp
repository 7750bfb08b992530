// Input: keys (with the shortcut round), input methods, the mouse (selection, reports, links,
// the context menu), the wheel, focus and dropped files.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyleHints>
#include <QUrl>
#include <QWheelEvent>
#include <cctype>
#include <mutex>

#include "platform/keyboard.h"
#include "terminal/input_keys.h"
#include "terminal/input_mouse.h"
#include "terminal/view/view_impl.h"

namespace korvix {

namespace view_detail {

input::InputModes input_modes(const vt::TerminalModes& m) {
    input::InputModes im;
    im.app_cursor = m.app_cursor;
    im.bracketed_paste = m.bracketed_paste;
    im.mouse_click = m.mouse_click;
    im.mouse_button = m.mouse_drag;
    im.mouse_any = m.mouse_motion;
    im.mouse_sgr = m.sgr_mouse;
    im.alt_screen = m.alt_screen;
    im.alt_scroll = m.alt_scroll;
    return im;
}

input::Modifiers modifiers_of(Qt::KeyboardModifiers m) {
    input::Modifiers mods;
    mods.ctrl = m & Qt::ControlModifier;
    mods.alt = m & Qt::AltModifier;
    mods.shift = m & Qt::ShiftModifier;
    mods.win = m & Qt::MetaModifier;
    return mods;
}

std::string utf8_of(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

}  // namespace view_detail

using view_detail::input_modes;
using view_detail::modifiers_of;
using view_detail::utf8_of;

namespace {

// The key's name as the encoders know it; nothing for keys that are only modifiers.
std::optional<std::string> key_name(int key, const QString& text) {
    switch (key) {
        case Qt::Key_Up: return "up";
        case Qt::Key_Down: return "down";
        case Qt::Key_Left: return "left";
        case Qt::Key_Right: return "right";
        case Qt::Key_Home: return "home";
        case Qt::Key_End: return "end";
        case Qt::Key_Insert: return "insert";
        case Qt::Key_Delete: return "delete";
        case Qt::Key_PageUp: return "pageup";
        case Qt::Key_PageDown: return "pagedown";
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return "tab";
        case Qt::Key_Return:
        case Qt::Key_Enter: return "enter";
        case Qt::Key_Escape: return "escape";
        case Qt::Key_Backspace: return "backspace";
        case Qt::Key_Space: return "space";
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
        case Qt::Key_unknown: return std::nullopt;
        default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return std::string("f").append(std::to_string(key - Qt::Key_F1 + 1));
    if (key >= 0x20 && key < 0x7F) return std::string(1, static_cast<char>(std::tolower(key)));
    if (key > 0x7F && key < 0x110000) {
        const char32_t c = static_cast<char32_t>(key);
        return utf8_of(QString::fromUcs4(&c, 1).toLower());
    }
    // A key of the platform without a character of its own.
    if (!text.isEmpty()) return "unidentified";
    return std::nullopt;
}

std::optional<input::Keystroke> keystroke_of(const QKeyEvent& e) {
    auto name = key_name(e.key(), e.text());
    if (!name) return std::nullopt;
    input::Keystroke k;
    k.key = std::move(*name);
    if (!e.text().isEmpty()) k.key_text = utf8_of(e.text());
    k.mods = modifiers_of(e.modifiers());
    if (e.key() == Qt::Key_Backtab) k.mods.shift = true;
    k.unmodified_char = platform::unmodified_key_char(e.nativeVirtualKey());
    return k;
}

bool is_one_byte(const std::string& key) { return key.size() == 1; }

}  // namespace

// ---- Keys ----

bool TerminalView::focusNextPrevChild(bool) { return false; }

bool TerminalView::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        auto ks = keystroke_of(*k);
        // A key that types a character is the user's even when it looks like a binding: on Windows
        // AltGr arrives as Ctrl+Alt, and AltGr+N is a letter on a Polish layout, not a new window.
        // Ctrl+Alt+N on a layout without a character there is the binding.
        const bool types = ks && input::goes_to_text_input(*ks, d_->config.option_as_meta);
        if (!types && d_->reserved_keys && d_->reserved_keys(*k)) return QWidget::event(e);
        if (!ks) return QWidget::event(e);
        const bool view_key = ks->mods.ctrl && ks->mods.shift && !ks->mods.alt && is_one_byte(ks->key) &&
                              (ks->key == "f" || ks->key == "c" || ks->key == "v");
        const bool consumed = view_key || types ||
                              !input::keystroke_to_bytes(*ks, input_modes(d_->core->modes())).empty() ||
                              d_->find->is_open();
        if (consumed) {
            e->accept();
            return true;
        }
        return QWidget::event(e);
    }
    return QWidget::event(e);
}

void TerminalView::keyPressEvent(QKeyEvent* e) {
    auto ks = keystroke_of(*e);
    if (!ks) {
        update_hovered_link(mapFromGlobal(QCursor::pos()), e->modifiers());
        e->ignore();
        return;
    }
    const input::Modifiers& mods = ks->mods;
    // An open menu closes on any key; Escape does nothing else.
    if (d_->menu) {
        close_menu();
        if (ks->key == "escape") {
            e->accept();
            return;
        }
    }
    if (find_takes_key(*ks)) {
        e->accept();
        return;
    }
    if (is_one_byte(ks->key) && mods.ctrl && mods.shift && !mods.alt) {
        if (ks->key == "f") {
            open_find();
            e->accept();
            return;
        }
        if (ks->key == "c") {
            copy_selection();
            e->accept();
            return;
        }
        if (ks->key == "v") {
            paste_from_clipboard();
            e->accept();
            return;
        }
    }
    // Text goes to the find query while the bar is open; other keys then stay away from the shell.
    if (input::goes_to_text_input(*ks, d_->config.option_as_meta)) {
        insert_text(e->text());
        e->accept();
        return;
    }
    if (d_->find->is_open()) {
        e->accept();
        return;
    }
    const std::string bytes = input::keystroke_to_bytes(*ks, input_modes(d_->core->modes()));
    if (bytes.empty()) {
        e->ignore();
        return;
    }
    before_user_input();
    write_to_pty(bytes);
    e->accept();
}

void TerminalView::keyReleaseEvent(QKeyEvent* e) {
    update_hovered_link(mapFromGlobal(QCursor::pos()), e->modifiers());
    QWidget::keyReleaseEvent(e);
}

// ---- Mouse ----

namespace {

input::GridMetrics grid_metrics(const TerminalGeometry& g, const vt::Terminal& term) {
    input::GridMetrics m;
    m.origin_x = g.grid_x;
    m.origin_y = g.grid_y;
    m.cell_width = g.cell_width;
    m.cell_height = g.cell_height;
    m.columns = static_cast<int>(term.columns());
    m.screen_lines = static_cast<int>(term.screen_lines());
    m.display_offset = static_cast<int>(term.display_offset());
    return m;
}

}  // namespace

input::PointerCell TerminalView::pointer_cell(QPointF pos) const {
    std::lock_guard lock(d_->core->mutex());
    return input::pixel_to_grid_point(grid_metrics(d_->geometry, d_->core->term()), static_cast<float>(pos.x()),
                                      static_cast<float>(pos.y()));
}

void TerminalView::update_hovered_link(QPointF pos, Qt::KeyboardModifiers qmods) {
    std::optional<HoveredLink> link;
    const bool inside = pos.x() >= 0 && pos.y() >= 0 && pos.x() <= width() && pos.y() <= height();
    if ((qmods & Qt::ControlModifier) && inside && !d_->selecting) {
        const input::PointerCell at = pointer_cell(pos);
        std::lock_guard lock(d_->core->mutex());
        link = link_at_point(d_->core->term(), vt::GridPoint{at.line, static_cast<uint32_t>(at.column)});
    }
    if (link == d_->hovered_link) return;
    d_->hovered_link = std::move(link);
    if (d_->hovered_link)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    update();
}

void TerminalView::mousePressEvent(QMouseEvent* e) {
    // Qt has no triple click: count presses close in time and place.
    const bool again =
        d_->last_press.isValid() &&
        d_->last_press.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
        (e->position() - d_->last_press_pos).manhattanLength() < QGuiApplication::styleHints()->startDragDistance();
    d_->clicks = again ? d_->clicks + 1 : 1;
    d_->last_press.start();
    d_->last_press_pos = e->position();
    press(e, d_->clicks);
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void TerminalView::press(QMouseEvent* e, int clicks) {
    const QPointF pos = e->position();
    const input::Modifiers mods = modifiers_of(e->modifiers());
    e->accept();
    if (e->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        close_menu();
        const input::PointerCell at = pointer_cell(pos);
        const vt::GridPoint point{at.line, static_cast<uint32_t>(at.column)};
        if (mods.ctrl) {
            std::optional<HoveredLink> link;
            {
                std::lock_guard lock(d_->core->mutex());
                link = link_at_point(d_->core->term(), point);
            }
            if (link) {
                if (d_->link_opener) d_->link_opener(link->url);
                return;
            }
        }
        const input::InputModes modes = input_modes(d_->core->modes());
        if (input::reports_mouse(mods, modes)) {
            write_to_pty(input::mouse_button_report(input::MouseButton::Left, true, at.column, at.row, mods, modes));
            update();
            return;
        }
        const vt::SelectionKind kind = clicks == 1   ? vt::SelectionKind::Simple
                                       : clicks == 2 ? vt::SelectionKind::Semantic
                                                     : vt::SelectionKind::Lines;
        {
            std::lock_guard lock(d_->core->mutex());
            d_->core->term().start_selection(kind, point,
                                             at.side == input::Side::Right ? vt::Side::Right : vt::Side::Left);
        }
        d_->selecting = true;
        update();
    } else if (e->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        const input::InputModes modes = input_modes(d_->core->modes());
        if (input::reports_mouse(mods, modes)) {
            const input::PointerCell at = pointer_cell(pos);
            write_to_pty(input::mouse_button_report(input::MouseButton::Right, true, at.column, at.row, mods, modes));
            return;
        }
        open_menu(pos - QPointF(d_->geometry.x, d_->geometry.y));
    }
}

void TerminalView::mouseReleaseEvent(QMouseEvent* e) {
    const input::Modifiers mods = modifiers_of(e->modifiers());
    const input::InputModes modes = input_modes(d_->core->modes());
    e->accept();
    if (e->button() == Qt::LeftButton) {
        if (modes.mouse_reporting() && !d_->selecting) {
            const input::PointerCell at = pointer_cell(e->position());
            input::Modifiers no_shift = mods;
            no_shift.shift = false;
            write_to_pty(
                input::mouse_button_report(input::MouseButton::Left, false, at.column, at.row, no_shift, modes));
        } else if (d_->selecting) {
            d_->selecting = false;
            bool copy = false;
            {
                std::lock_guard lock(d_->core->mutex());
                vt::Terminal& term = d_->core->term();
                if (term.has_selection_object() && term.selection_empty())
                    term.clear_selection();
                else
                    copy = term.has_selection_object() && d_->config.copy_on_select;
            }
            if (copy) copy_selection();
            update();
        }
    } else if (e->button() == Qt::RightButton) {
        if (input::reports_mouse(mods, modes)) {
            const input::PointerCell at = pointer_cell(e->position());
            write_to_pty(input::mouse_button_report(input::MouseButton::Right, false, at.column, at.row, mods, modes));
        }
    }
}

void TerminalView::mouseMoveEvent(QMouseEvent* e) {
    update_hovered_link(e->position(), e->modifiers());
    if (!d_->selecting) return;
    if (e->buttons() & Qt::LeftButton) {
        const input::PointerCell at = pointer_cell(e->position());
        {
            std::lock_guard lock(d_->core->mutex());
            vt::Terminal& term = d_->core->term();
            if (term.has_selection_object())
                term.update_selection(vt::GridPoint{at.line, static_cast<uint32_t>(at.column)},
                                      at.side == input::Side::Right ? vt::Side::Right : vt::Side::Left);
        }
        update();
    } else {
        d_->selecting = false;
    }
}

void TerminalView::wheelEvent(QWheelEvent* e) {
    e->accept();
    const float ch = d_->geometry.cell_height;
    if (!(ch > 0)) return;
    // Qt on X11 delivers the wheel with Alt held as horizontal scrolling: take it as the
    // vertical wheel (with Alt) when it has no vertical part.
    QPoint pixels = e->pixelDelta(), angle = e->angleDelta();
    if ((e->modifiers() & Qt::AltModifier) && pixels.y() == 0 && angle.y() == 0) {
        pixels = pixels.transposed();
        angle = angle.transposed();
    }
    input::WheelDelta delta;
    if (!pixels.isNull()) {
        delta.dy = static_cast<float>(pixels.y());
        delta.in_pixels = true;
    } else {
        delta.dy = static_cast<float>(angle.y()) / 120.0f *
                   static_cast<float>(QGuiApplication::styleHints()->wheelScrollLines());
    }
    const int steps = input::take_wheel_steps(d_->scroll_accumulator, delta, ch);
    if (steps == 0) return;
    const input::InputModes modes = input_modes(d_->core->modes());
    const input::PointerCell at = pointer_cell(e->position());
    const input::WheelAction action = input::wheel_action(steps, at, modifiers_of(e->modifiers()), modes);
    if (!action.bytes.empty()) write_to_pty(action.bytes);
    if (action.scroll_lines != 0) {
        d_->core->scroll_display(action.scroll_lines);
        update();
    }
}

// ---- Focus, drops, input methods ----

void TerminalView::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    d_->cursor_visible = true;
    update();
}

void TerminalView::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
        if (!d_->marked_text.isEmpty()) QGuiApplication::inputMethod()->commit();
    }
    update();
}

void TerminalView::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TerminalView::dropEvent(QDropEvent* e) {
    std::vector<std::string> paths;
    // toLocalFile() gives forward slashes on Windows too, and cmd reads "C:/x" as a switch.
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(utf8_of(QDir::toNativeSeparators(url.toLocalFile())));
    if (paths.empty()) return;
    e->acceptProposedAction();
    on_file_drop(paths);
}

void TerminalView::inputMethodEvent(QInputMethodEvent* e) {
    // Committed text goes to the shell (or the find query) once; a composition is only shown.
    if (!e->commitString().isEmpty()) insert_text(e->commitString());
    const QString preedit = e->preeditString();
    if (preedit != d_->marked_text) {
        d_->marked_text = preedit;
        update();
    }
    e->accept();
}

QRectF TerminalView::cursor_bounds() const {
    vt::GridPoint cur;
    {
        std::lock_guard lock(d_->core->mutex());
        cur = d_->core->term().cursor();
    }
    // The measured cell once painted; the estimate from the font size before that.
    float cw = d_->geometry.cell_width, ch = d_->geometry.cell_height;
    if (!(cw > 1.0f))
        cw =
            d_->estimated_cell_width > 1.0f ? d_->estimated_cell_width : static_cast<float>(0.6 * d_->config.font_size);
    if (!(ch > 1.0f))
        ch = d_->estimated_cell_height > 1.0f ? d_->estimated_cell_height
                                              : static_cast<float>(d_->config.font_size * d_->config.line_height);
    return QRectF(d_->config.margins.left + cur.column * cw, d_->config.margins.top + cur.line * ch, cw, ch);
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled: return true;
        case Qt::ImCursorRectangle: return cursor_bounds();
        case Qt::ImAnchorRectangle: return cursor_bounds();
        case Qt::ImFont: return d_->renderer.font();
        // The view offers no document text: an empty selection at offset 0.
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition:
        case Qt::ImAbsolutePosition: return 0;
        case Qt::ImSurroundingText:
        case Qt::ImCurrentSelection:
        case Qt::ImTextBeforeCursor:
        case Qt::ImTextAfterCursor: return QString();
        case Qt::ImHints: return static_cast<int>(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        case Qt::ImMaximumTextLength: return QVariant();
        default: break;
    }
    return QWidget::inputMethodQuery(query);
}

}  // namespace korvix
