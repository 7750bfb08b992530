/*
 * Implements TextInput, a self-painted field whose text, caret, selection and input-method
 * composition live in a text_input::EditModel. Key presses become KeyPress values, key_command
 * maps them to a command, and model_.apply runs it against the system clipboard; input-method
 * events go to the model's marked-text calls. Every change then passes through finish, which
 * updates geometry, scrolls the caret into view, restarts the blink and emits text_event. Painting
 * and geometry read a Layout of one QTextLayout per line, rebuilt lazily when the model's revision
 * changes or the font changes. Model offsets are UTF-8 bytes; Qt and the input method get UTF-16
 * indices through byte_to_utf16.
 */
#include "ui/kit/text_input.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleHints>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "platform/keyboard.h"
#include "text_input/text_offsets.h"
#include "ui/kit/actions.h"
#include "ui/kit/qt_color.h"
#include "ui/kit/text_wrap.h"
#include "ui/kit/theme_global.h"

namespace korvix {

namespace ti = text_input;

namespace {

constexpr qreal kBorder = 1.0;
constexpr qreal kPadX = 8.0;    // 0.5 rem
constexpr qreal kPadY = 4.0;    // 0.25 rem
constexpr qreal kRadius = 6.0;  // 0.375 rem
// A row is never shorter than this, whatever the font.
constexpr qreal kMinRowHeight = 18.0;
constexpr qreal kCaretWidth = 1.5;
// The caret has a fixed height and is centred in its row.
constexpr qreal kCaretHeight = 15.0;
// Multiplied into the accent's alpha for the selection fill.
constexpr qreal kSelectionAlpha = 0.3;
constexpr int kBlinkMs = 530;
// The input method's candidate window goes just below and right of the field's corner.
constexpr int kImeOffsetX = 8, kImeOffsetY = 4;

// The length is passed explicitly, so the conversion does not stop at a NUL byte.
QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string utf8(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

bool printable(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Rejects C0 controls, DEL and C1 controls. So keys such as Enter, Tab, Backspace, or Ctrl
        // combinations that yield control characters, carry no text to insert.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) return false;
    }
    return true;
}

ti::KeyPress key_press_of(const QKeyEvent& e) {
    ti::KeyPress p;
    const Qt::KeyboardModifiers m = e.modifiers();
    p.mods.ctrl = m & Qt::ControlModifier;
    p.mods.shift = m & Qt::ShiftModifier;
    p.mods.alt = m & Qt::AltModifier;
    p.mods.meta = m & Qt::MetaModifier;
    // For unlisted keys, p.key stays default-constructed; a typed character then arrives only
    // through p.text.
    switch (e.key()) {
        case Qt::Key_A: p.key = ti::EditKey::A; break;
        case Qt::Key_C: p.key = ti::EditKey::C; break;
        case Qt::Key_V: p.key = ti::EditKey::V; break;
        case Qt::Key_X: p.key = ti::EditKey::X; break;
        case Qt::Key_Up: p.key = ti::EditKey::Up; break;
        case Qt::Key_Down: p.key = ti::EditKey::Down; break;
        case Qt::Key_Home: p.key = ti::EditKey::Home; break;
        case Qt::Key_End: p.key = ti::EditKey::End; break;
        case Qt::Key_Left: p.key = ti::EditKey::Left; break;
        case Qt::Key_Right: p.key = ti::EditKey::Right; break;
        // Shift+Tab arrives as Backtab.
        case Qt::Key_Tab:
        case Qt::Key_Backtab: p.key = ti::EditKey::Tab; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: p.key = ti::EditKey::Enter; break;
        case Qt::Key_Escape: p.key = ti::EditKey::Escape; break;
        case Qt::Key_Delete: p.key = ti::EditKey::Delete; break;
        case Qt::Key_Backspace: p.key = ti::EditKey::Backspace; break;
        default: break;
    }
    if (printable(e.text())) p.text = utf8(e.text());
    p.unmodified_char = platform::unmodified_key_char(e.nativeVirtualKey());
    return p;
}

ti::ClipboardAccess system_clipboard() {
    // The first lambda reads and the second writes. Reading gives nullopt when the clipboard holds
    // no text, which is distinct from holding empty text.
    return {
        []() -> std::optional<std::string> {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            if (!data || !data->hasText()) return std::nullopt;
            return utf8(data->text());
        },
        [](const std::string& text) { QGuiApplication::clipboard()->setText(qstr(text)); },
    };
}

}  // namespace

// The text laid out line by line, rebuilt when the text or the font changes.
struct TextInput::Layout {
    struct Line {
        // Offsets into the whole model text, not into the line.
        size_t start = 0, end = 0;  // bytes, the line break excluded
        std::unique_ptr<QTextLayout> text;
    };
    // The model revision this layout was built from; layout() compares it to decide on a rebuild.
    uint64_t revision = 0;
    std::vector<Line> lines;
    qreal max_width = 0;
    qreal line_height = 0;

    size_t line_of(size_t offset) const {
        auto it =
            std::upper_bound(lines.begin(), lines.end(), offset, [](size_t o, const Line& l) { return o < l.start; });
        return it == lines.begin() ? 0 : static_cast<size_t>(it - lines.begin()) - 1;
    }
    qreal x_of(std::string_view text, size_t line, size_t offset) const {
        const Line& l = lines[line];
        // The byte offset is clamped into the line, then turned into a UTF-16 index inside the
        // line, as cursorToX expects. In the line "aé" (3 bytes), byte 3 becomes index 2.
        offset = std::clamp(offset, l.start, l.end);
        const size_t u16 = ti::byte_to_utf16(text.substr(l.start, l.end - l.start), offset - l.start);
        return l.text->lineAt(0).cursorToX(static_cast<int>(u16));
    }
};

TextInput::TextInput(std::string text, QString placeholder, bool multi_line, bool select_all, QWidget* parent)
    : QWidget(parent), model_(std::move(text), multi_line, select_all), placeholder_(std::move(placeholder)) {
    setObjectName(QStringLiteral("text-input"));
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    blink_ = new QTimer(this);
    blink_->setInterval(kBlinkMs);
    // Each timeout flips the caret phase and repaints.
    connect(blink_, &QTimer::timeout, this, [this] {
        caret_on_ = !caret_on_;
        update();
    });
    // Seeded from the initial text, so finish calls updateGeometry only when the line count really
    // changes.
    line_count_ = static_cast<int>(layout().lines.size());
}

TextInput::~TextInput() = default;

const std::string& TextInput::text() const { return model_.text(); }
bool TextInput::multi_line() const { return model_.multi_line(); }

void TextInput::set_text(std::string text) {
    // The same text with no composition changes nothing. During a composition, even the same text
    // goes through and ends it.
    if (text == model_.text() && !model_.marked()) return;
    // The input method drops its composition so it matches the replaced text. It is told only
    // while the field has focus.
    if (model_.marked() && hasFocus()) QGuiApplication::inputMethod()->reset();
    model_.set_text(std::move(text));
    // An empty outcome: finish refreshes layout, scroll and paint without a Changed event.
    finish({});
}

void TextInput::set_rows(int rows) {
    // Clamped to at least 1; an unchanged count skips the relayout.
    rows = std::max(rows, 1);
    if (rows == rows_) return;
    rows_ = rows;
    updateGeometry();
    update();
}

// Compares with the window's focus widget rather than hasFocus, so it stays true while another
// window is active.
bool TextInput::is_focused() const { return window() && window()->focusWidget() == this; }

bool TextInput::caret_painted() const { return is_focused() && !model_.has_selection() && caret_on_; }

// ---- Geometry ----

const TextInput::Layout& TextInput::layout() const {
    // The cached layout is reused while the revision matches. A font change is not covered by the
    // revision, so changeEvent drops the cache.
    if (layout_ && layout_->revision == model_.revision()) return *layout_;
    auto l = std::make_unique<Layout>();
    l->revision = model_.revision();
    l->line_height = QFontMetricsF(font()).height();
    QTextOption option;
    // No wrapping, left-to-right, absolute left alignment: each model line is a single QTextLine
    // whose x positions match the scroll and caret arithmetic.
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    const std::string_view text = model_.text();
    size_t start = 0;
    // The text is split at each line end, giving at least one line, so empty text has one empty
    // line. For "ab\ncd" the lines are [0,2) and [3,5); start = end + 1 skips the break byte.
    while (true) {
        const size_t end = ti::text_line_end(text, start);
        Layout::Line line;
        line.start = start;
        line.end = end;
        // Laid out as plain text: nothing in a name or note is markup.
        line.text = std::make_unique<QTextLayout>(qstr(text.substr(start, end - start)), font());
        line.text->setTextOption(option);
        line.text->setCacheEnabled(true);
        line.text->beginLayout();
        QTextLine tl = line.text->createLine();
        // A very wide line, so QTextLine never breaks it.
        tl.setLineWidth(1e6);
        tl.setPosition(QPointF(0, 0));
        line.text->endLayout();
        // The widest line bounds the horizontal scroll in reveal_caret.
        l->max_width = std::max(l->max_width, tl.naturalTextWidth());
        l->lines.push_back(std::move(line));
        if (end == text.size()) break;
        start = end + 1;
    }
    layout_ = std::move(l);
    return *layout_;
}

// The font height, rounded up, with a floor. A height of 15.6 becomes 16 and then 18.
qreal TextInput::row_height() const { return std::max(kMinRowHeight, std::ceil(layout().line_height)); }

int TextInput::content_height() const {
    // The field grows with its lines beyond rows_. Four rows of 18 px give 72 + 2 × (1 + 4) = 82.
    const int rows = std::max(rows_, static_cast<int>(layout().lines.size()));
    return static_cast<int>(std::ceil(rows * row_height() + 2 * (kBorder + kPadY)));
}

QSize TextInput::sizeHint() const {
    // Room for twenty average characters plus border and padding.
    const int w = static_cast<int>(std::ceil(QFontMetricsF(font()).averageCharWidth() * 20 + 2 * (kBorder + kPadX)));
    return {w, content_height()};
}

QSize TextInput::minimumSizeHint() const {
    // Only rows_ counts here, not the current line count.
    return {static_cast<int>(2 * (kBorder + kPadX)),
            static_cast<int>(std::ceil(rows_ * row_height() + 2 * (kBorder + kPadY)))};
}

// Scrolls so that the caret is inside the field; long lines are cut off, never wrapped.
void TextInput::reveal_caret() {
    const Layout& l = layout();
    const qreal view_w = width() - 2 * (kBorder + kPadX);
    const qreal view_h = height() - 2 * (kBorder + kPadY);
    // Before the field has a usable size, scrolling is reset rather than computed.
    if (view_w <= 0 || view_h <= 0) {
        scroll_x_ = scroll_y_ = 0;
        return;
    }
    const size_t line = l.line_of(model_.cursor());
    const qreal x = l.x_of(model_.text(), line, model_.cursor());
    // The view scrolls just far enough to show the caret and its width. View 100, caret x 150,
    // scroll 0 gives 150 + 1.5 − 100 = 51.5.
    if (x + kCaretWidth > scroll_x_ + view_w) scroll_x_ = x + kCaretWidth - view_w;
    if (x < scroll_x_) scroll_x_ = x;
    // Limited to 0 and to the widest line plus the caret, so the view never scrolls past the text.
    scroll_x_ = std::clamp(scroll_x_, 0.0, std::max(0.0, l.max_width + kCaretWidth - view_w));

    const qreal rh = row_height();
    const qreal top = static_cast<qreal>(line) * rh, bottom = top + rh;
    // The same in whole rows: the caret's row is brought fully into view.
    if (bottom > scroll_y_ + view_h) scroll_y_ = bottom - view_h;
    if (top < scroll_y_) scroll_y_ = top;
    scroll_y_ = std::clamp(scroll_y_, 0.0, std::max(0.0, static_cast<qreal>(l.lines.size()) * rh - view_h));
}

void TextInput::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A new size changes the view, so the scroll is recomputed.
    reveal_caret();
}

void TextInput::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // The font is not part of the revision, so the cached layout must be dropped here.
        layout_.reset();
        updateGeometry();
        reveal_caret();
        update();
    }
}

// ---- Painting ----

QStringList TextInput::placeholder_lines() const {
    if (placeholder_.isEmpty()) return {};
    // A single-line field shows its placeholder unwrapped on one line.
    if (!model_.multi_line()) return {placeholder_};
    // Laid out in rows of the field's own height, as its text lines are.
    return wrapped_text_lines(placeholder_, font(), std::max(1.0, width() - 2 * (kBorder + kPadX)));
}

void TextInput::paintEvent(QPaintEvent*) {
    const Theme& theme = current_theme();
    const bool focused = is_focused();
    const Layout& l = layout();
    const qreal rh = row_height();

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(rect());
    p.setPen(Qt::NoPen);
    // The border is a ring, the outer rounded rectangle minus the inner one, in accent colour
    // while focused.
    p.setBrush(to_qcolor(focused ? theme.accent : theme.border_strong));
    QPainterPath frame;
    frame.addRoundedRect(outer, kRadius, kRadius);
    const QRectF inner = outer.adjusted(kBorder, kBorder, -kBorder, -kBorder);
    QPainterPath inside;
    // The inner radius is smaller by the border width, so the ring is equally thick all round.
    inside.addRoundedRect(inner, kRadius - kBorder, kRadius - kBorder);
    p.drawPath(frame.subtracted(inside));
    p.setBrush(to_qcolor(theme.background));
    p.drawPath(inside);
    // Text scrolled sideways is cut at the padding, not under the border.
    QPainterPath content;
    content.addRect(QRectF(kBorder + kPadX, 0, std::max(0.0, width() - 2 * (kBorder + kPadX)), height()));
    // Clipped to the inside of the border and to the padded strip, so text scrolled sideways is
    // cut at the padding.
    p.setClipPath(inside.intersected(content));

    const qreal ox = kBorder + kPadX - scroll_x_;
    const qreal oy = kBorder + kPadY - scroll_y_;
    // Centres the text line when the row is taller than the font's line height.
    const qreal text_dy = (rh - l.line_height) / 2;

    // The placeholder shows only while the text is empty and ignores scrolling.
    if (model_.text().empty() && !placeholder_.isEmpty()) {
        p.setPen(to_qcolor(theme.muted));
        p.setFont(font());
        const qreal ascent = QFontMetricsF(font()).ascent();
        const QStringList lines = placeholder_lines();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // drawText takes a baseline, hence the font's ascent.
            const qreal baseline = kBorder + kPadY + static_cast<qreal>(i) * rh + text_dy + ascent;
            p.drawText(QPointF(kBorder + kPadX, baseline), lines[i]);
        }
    }

    const ti::Range sel = model_.selection();
    // A selection is painted only while the field is focused.
    const bool selecting = focused && model_.has_selection();
    const QColor text_color = to_qcolor(theme.text);
    Hsla sel_color = theme.accent;
    sel_color.a *= static_cast<float>(kSelectionAlpha);
    for (size_t i = 0; i < l.lines.size(); ++i) {
        const Layout::Line& line = l.lines[i];
        const qreal top = oy + static_cast<qreal>(i) * rh;
        // Lines entirely above or below the widget are skipped.
        if (top + rh < 0 || top > height()) continue;
        const qreal text_top = top + text_dy;
        if (selecting) {
            // The part of the selection inside this line. The line's end excludes the break, so
            // the break is never highlighted.
            const size_t a = std::max(line.start, sel.start), b = std::min(line.end, sel.end);
            if (a < b) {
                const qreal xa = l.x_of(model_.text(), i, a), xb = l.x_of(model_.text(), i, b);
                // min and abs keep the rectangle valid should xb lie left of xa.
                p.fillRect(QRectF(ox + std::min(xa, xb), text_top, std::abs(xb - xa), l.line_height),
                           to_qcolor(sel_color));
            }
        }
        p.setPen(text_color);
        line.text->draw(&p, QPointF(ox, text_top));
        const size_t caret = model_.cursor();
        // Lines are separated by a break byte, so any caret offset lies within exactly one line's
        // [start, end] and the caret is drawn once.
        if (focused && !model_.has_selection() && caret_on_ && caret >= line.start && caret <= line.end) {
            const qreal x = l.x_of(model_.text(), i, caret);
            p.fillRect(QRectF(ox + x, top + (rh - kCaretHeight) / 2, kCaretWidth, kCaretHeight),
                       to_qcolor(theme.accent));
        }
    }
}

// ---- Edits and events ----

bool TextInput::emit_event(TextInputEvent::Kind kind, bool with_text) {
    // The QPointer becomes null if a receiver destroys the field during the signal. Then false is
    // returned and callers stop touching members.
    QPointer<TextInput> self(this);
    emit text_event(TextInputEvent{kind, with_text ? model_.text() : std::string()});
    return !self.isNull();
}

bool TextInput::finish(const ti::EditOutcome& outcome) {
    // Parent layouts are asked to relayout only when the number of lines changed.
    const int lines = static_cast<int>(layout().lines.size());
    if (lines != line_count_) {
        line_count_ = lines;
        updateGeometry();
    }
    reveal_caret();
    restart_blink();
    update();
    // Prompts a focused field's input method to query the new state again.
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    // Changed comes before any Submit, Cancel or Tab. If a receiver destroyed the field, nothing
    // further is emitted.
    if (outcome.changed && !emit_event(TextInputEvent::Kind::Changed, true)) return false;
    switch (outcome.signal) {
        case ti::FieldSignal::None: break;
        case ti::FieldSignal::Submit: return emit_event(TextInputEvent::Kind::Submit, true);
        case ti::FieldSignal::Cancel: return emit_event(TextInputEvent::Kind::Cancel, false);
        case ti::FieldSignal::Tab: return emit_event(TextInputEvent::Kind::Tab, false);
    }
    return true;
}

bool TextInput::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        // Claim the keys the field uses, so that no shortcut or menu mnemonic takes typing away;
        // the program's key bindings stay with the window.
        auto* k = static_cast<QKeyEvent*>(e);
        // Accepting ShortcutOverride makes Qt deliver the key to keyPressEvent instead of firing a
        // shortcut. Keys that is_key_binding reports are left to the window.
        if (!is_key_binding(*k) && ti::key_command(key_press_of(*k), model_.multi_line()).handled()) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void TextInput::keyPressEvent(QKeyEvent* e) {
    const ti::KeyCommand command = ti::key_command(key_press_of(*e), model_.multi_line());
    if (!command.handled()) {
        // Keys the field does not use propagate to its parents.
        e->ignore();
        return;
    }
    e->accept();
    finish(model_.apply(command, system_clipboard()));
}

bool TextInput::focusNextPrevChild(bool next) {
    // Tab is the field's own key. A field being hidden while focused still hands the focus on,
    // so that keys do not go to a field nobody sees.
    if (isHidden()) return QWidget::focusNextPrevChild(next);
    // Returning false stops Tab from moving focus, so it reaches keyPressEvent as the field's Tab
    // key.
    return false;
}

void TextInput::mousePressEvent(QMouseEvent* e) {
    // A click focuses the field and moves neither caret nor selection; the press goes on to the
    // parents.
    if (e->button() == Qt::LeftButton) setFocus(Qt::MouseFocusReason);
    // Ignored so that parent widgets also see the press.
    e->ignore();
}

void TextInput::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // The blink is restarted in both focus events because hasFocus decides whether it runs.
    restart_blink();
    update();
}

void TextInput::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    restart_blink();
    update();
    // Another window becoming active, or a popup opening, leaves the field focused in its window:
    // that is no blur, and half-typed text must not be applied.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    report_blur();
}

void TextInput::report_blur() {
    if (model_.marked()) {
        // The composition's text is in the field already; it stays as typed.
        QGuiApplication::inputMethod()->reset();
        model_.unmark_text();
    }
    emit_event(TextInputEvent::Kind::Blurred, true);
}

void TextInput::leave() {
    if (hasFocus()) {
        // The resulting focusOutEvent reports the blur, so it is not reported here again.
        clearFocus();  // its focus-out reports the blur
        return;
    }
    // Not the focus widget of its window either: there is nothing to leave.
    if (!is_focused()) return;
    // The window is not active: clearFocus only takes the field off its window's focus.
    clearFocus();
    restart_blink();
    update();
    report_blur();
}

void TextInput::restart_blink() {
    caret_on_ = true;
    // Blinks only while focused, with no selection, and when the platform's flash time is
    // positive. caret_on_ set true shows the caret right after any edit.
    const bool blinking = hasFocus() && !model_.has_selection() && QGuiApplication::styleHints()->cursorFlashTime() > 0;
    if (blinking)
        blink_->start();
    else
        blink_->stop();
}

// ---- Input methods ----

void TextInput::inputMethodEvent(QInputMethodEvent* e) {
    // In Qt's events the composition is never part of the text and replacement offsets count
    // from the caret; here the composition is kept in the text as it is shown.
    bool edited = false;
    // Qt marks a replacement by a nonzero length or a nonzero start relative to the caret.
    const bool replaces = e->replacementLength() > 0 || e->replacementStart() != 0;
    if (!e->commitString().isEmpty() || replaces) {
        std::optional<ti::Range> range;
        if (replaces) {
            // The composition is removed first, so the caret-relative offsets refer to committed
            // text. Caret at UTF-16 index 10 with start −3 and length 3 gives the range [7,10).
            model_.remove_marked_text();
            const auto caret = static_cast<qsizetype>(ti::byte_to_utf16(model_.text(), model_.cursor()));
            // The range is clamped so it never starts before 0 and never ends before it starts.
            const qsizetype from = std::max<qsizetype>(0, caret + e->replacementStart());
            const qsizetype to = std::max<qsizetype>(from, caret + e->replacementStart() + e->replacementLength());
            range = ti::Range{static_cast<size_t>(from), static_cast<size_t>(to)};
        }
        model_.replace_text_in_range(range, utf8(e->commitString()));
        edited = true;
    }
    const QString preedit = e->preeditString();
    if (!preedit.isEmpty()) {
        std::optional<ti::Range> caret_in_preedit;
        for (const QInputMethodEvent::Attribute& a : e->attributes()) {
            if (a.type == QInputMethodEvent::Cursor) {
                // The Cursor attribute gives the caret inside the preedit, clamped to its length;
                // with several, the last one wins.
                const auto at = static_cast<size_t>(std::clamp<qsizetype>(a.start, 0, preedit.size()));
                caret_in_preedit = ti::Range{at, at};
            }
        }
        model_.replace_and_mark_text_in_range(std::nullopt, utf8(preedit), caret_in_preedit);
        edited = true;
    } else if (model_.marked()) {
        // No composition any more and nothing committed in its place: it was cancelled.
        model_.replace_and_mark_text_in_range(std::nullopt, {}, std::nullopt);
        edited = true;
    }
    bool moved = false;
    // Selection attributes count only with no preedit; start is the anchor and start + length the
    // caret, in UTF-16, neither below 0.
    if (preedit.isEmpty()) {
        for (const QInputMethodEvent::Attribute& a : e->attributes()) {
            if (a.type == QInputMethodEvent::Selection) {
                const qsizetype anchor = std::max<qsizetype>(0, a.start);
                const qsizetype caret = std::max<qsizetype>(0, a.start + a.length);
                model_.set_selection_utf16(static_cast<size_t>(anchor), static_cast<size_t>(caret));
                moved = true;
            }
        }
    }
    e->accept();
    if (edited || moved) {
        ti::EditOutcome out;
        out.changed = edited;
        out.redraw = true;
        // changed follows edited, so a selection that only moved emits no Changed event.
        finish(out);
    }
}

QVariant TextInput::inputMethodQuery(Qt::InputMethodQuery query) const {
    // The input method sees the committed text: the composition is taken out and the caret
    // stands where it began.
    std::string_view text = model_.text();
    std::string committed;
    size_t caret = model_.cursor();
    std::optional<size_t> anchor = model_.anchor();
    if (const auto marked = model_.marked()) {
        // The marked bytes are cut out, the caret goes to where they began and the anchor is
        // dropped. "abxyc" with "xy" marked at bytes 2..4 gives "abc" with the caret at 2.
        committed = std::string(text.substr(0, marked->start)) + std::string(text.substr(marked->end));
        text = committed;
        caret = marked->start;
        anchor.reset();
    }
    const size_t caret16 = ti::byte_to_utf16(text, caret);
    const size_t anchor16 = anchor ? ti::byte_to_utf16(text, *anchor) : caret16;
    switch (query) {
        case Qt::ImEnabled: return true;
        case Qt::ImCursorRectangle:
        // The same rectangle whatever the caret's position.
        case Qt::ImAnchorRectangle: return QRect(kImeOffsetX, kImeOffsetY, width(), height());
        case Qt::ImFont: return font();
        case Qt::ImCursorPosition:
        case Qt::ImAbsolutePosition: return static_cast<int>(caret16);
        case Qt::ImAnchorPosition: return static_cast<int>(anchor16);
        case Qt::ImSurroundingText: return qstr(text);
        case Qt::ImCurrentSelection: {
            // Byte offsets into the text that has the composition removed.
            const size_t a = std::min(caret, anchor.value_or(caret)), b = std::max(caret, anchor.value_or(caret));
            return qstr(text.substr(a, b - a));
        }
        case Qt::ImTextBeforeCursor: return qstr(text.substr(0, caret));
        case Qt::ImTextAfterCursor: return qstr(text.substr(caret));
        // An empty QVariant: no length limit.
        case Qt::ImMaximumTextLength: return QVariant();
        case Qt::ImHints: return static_cast<int>(model_.multi_line() ? Qt::ImhMultiLine : Qt::ImhNone);
        default: break;
    }
    return QWidget::inputMethodQuery(query);
}

// ---- The fields of the program ----

TextInput* new_rename_input(const std::string& text, QWidget* parent) {
    auto* field = new TextInput(text, QStringLiteral("Name"), false, true, parent);
    field->setObjectName(QStringLiteral("rename-input"));
    return field;
}

TextInput* new_pane_name_input(const std::string& name, size_t n, QWidget* parent) {
    char digits[24];
    // to_chars writes no terminator; the length comes from res.ptr. 24 bytes hold any 64-bit
    // size_t in decimal.
    const auto res = std::to_chars(digits, digits + sizeof digits, n);
    const QString placeholder = QStringLiteral("Terminal ") + QString::fromLatin1(digits, res.ptr - digits);
    return new TextInput(name, placeholder, false, true, parent);
}

TextInput* new_pane_note_input(const std::string& note, QWidget* parent) {
    auto* field =
        new TextInput(note, QStringLiteral("What are you working on? Where did you leave off?"), true, false, parent);
    // Four rows of minimum height; the field grows beyond them as lines are added.
    field->set_rows(4);
    return field;
}

TextInput* new_setting_text_input(const std::string& value, const QString& placeholder, QWidget* parent) {
    return new TextInput(value, placeholder, false, false, parent);
}

}  // namespace korvix
