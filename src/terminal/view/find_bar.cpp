// The emulator before Qt: Qt defines `emit` as a macro.
#include "terminal/view/find_bar.h"
#include "terminal/terminal.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <mutex>

#include "terminal/input_paste.h"
#include "terminal/view/panel.h"
#include "util/utf8.h"

namespace korvix {

namespace {

constexpr int kFontPx = 13;
constexpr int kCountFontPx = 12;
constexpr int kButtonPx = 22;
constexpr int kTopPx = 10;
constexpr int kRightPx = 16;
// Width bounds of the query box: the constructor sets them as its minimum and maximum, and
// sizeHint clamps to them.
constexpr int kBoxMinPx = 150;
constexpr int kBoxMaxPx = 280;
// A quarter panel rem, used for the layout spacing, the margins and the gap between the caret and
// the placeholder.
constexpr qreal kQuarterRem = 0.25 * kPanelRemPx;

// Replaces the alpha outright, unlike a scaled alpha, so find_bar_colors turns the foreground into
// fixed translucencies whatever its own alpha.
QColor with_alpha(QColor c, qreal a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
}

// The application font at an exact pixel size, so sizeHint and paintEvent measure with the same
// font.
QFont ui_font(int px) {
    QFont f = QGuiApplication::font();
    f.setPixelSize(px);
    return f;
}

}  // namespace

// The query text with its caret that never blinks, or the placeholder.
class FindQueryBox : public QWidget {
public:
    explicit FindQueryBox(QWidget* parent) : QWidget(parent) {
        setObjectName("find-query");
        setFocusPolicy(Qt::NoFocus);
        // Mouse events pass through the box to the bar beneath it, which accepts left presses.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setMinimumWidth(kBoxMinPx);
        setMaximumWidth(kBoxMaxPx);
    }
    void set(const QString& text, const FindBarColors& colors) {
        // Skips relayout and repaint when nothing changed, since sync_widgets calls this on every
        // state change.
        if (text == text_ && colors == colors_) return;
        text_ = text;
        colors_ = colors;
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }

    QSize sizeHint() const override {
        const QFontMetricsF fm(ui_font(kFontPx));
        // Width is the text's advance plus 1 px for the caret; when the text is empty it adds the
        // gap and the placeholder's advance so the placeholder fits. The height is at least 15 px
        // to hold the caret.
        const qreal w = fm.horizontalAdvance(text_) + 1 +
                        (text_.isEmpty() ? kQuarterRem + fm.horizontalAdvance(QStringLiteral("Find")) : 0);
        return {std::clamp(static_cast<int>(std::ceil(w)), kBoxMinPx, kBoxMaxPx),
                static_cast<int>(std::ceil(std::max<qreal>(fm.height(), 15)))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setClipRect(rect());
        const QFont font = ui_font(kFontPx);
        p.setFont(font);
        const QFontMetricsF fm(font);
        // Shell text is drawn as plain text, never interpreted.
        const qreal baseline = (height() - fm.height()) / 2 + fm.ascent();
        qreal x = 0;
        if (!text_.isEmpty()) {
            p.setPen(colors_.primary_text);
            p.drawText(QPointF(0, baseline), text_);
            x = fm.horizontalAdvance(text_);
        }
        // The caret is a 1 by 15 px bar, vertically centred, right after the text or at x 0 when
        // the text is empty.
        p.fillRect(QRectF(x, (height() - 15) / 2.0, 1, 15), colors_.primary_text);
        if (text_.isEmpty()) {
            p.setPen(colors_.secondary_text);
            p.drawText(QPointF(x + 1 + kQuarterRem, baseline), QStringLiteral("Find"));
        }
    }

private:
    QString text_;
    FindBarColors colors_;
};

FindBarColors find_bar_colors(const QColor& f, const QColor& b) {
    FindBarColors c;
    // Mixes 12 % of the foreground into 88 % of the background per channel and keeps the
    // background's alpha; e.g. white over black gives a grey of 0.12.
    c.panel_background =
        QColor::fromRgbF(static_cast<float>(0.12 * f.redF() + 0.88 * b.redF()),
                         static_cast<float>(0.12 * f.greenF() + 0.88 * b.greenF()),
                         static_cast<float>(0.12 * f.blueF() + 0.88 * b.blueF()), static_cast<float>(b.alphaF()));
    c.panel_border = with_alpha(f, 0.25);
    c.primary_text = f;
    c.secondary_text = with_alpha(f, 0.55);
    c.hover_background = with_alpha(f, 0.14);
    return c;
}

// Both searches are binary: first is the first match whose end reaches line top, and last is the
// first match starting below bottom. E.g. matches on lines -5, 2 and 9, with top 0 and bottom 5,
// give [1, 2).
std::pair<size_t, size_t> matches_between(const std::vector<vt::SearchMatch>& matches, int32_t top, int32_t bottom) {
    // Matches do not overlap and come in reading order, so their ends are ordered too.
    auto first = std::partition_point(matches.begin(), matches.end(),
                                      [&](const vt::SearchMatch& m) { return m.end.line < top; });
    auto last =
        std::partition_point(first, matches.end(), [&](const vt::SearchMatch& m) { return m.start.line <= bottom; });
    return {static_cast<size_t>(first - matches.begin()), static_cast<size_t>(last - matches.begin())};
}

FindBar::FindBar(TerminalCore& core, QWidget* view)
    : QWidget(view), core_(core), matches_(std::make_shared<const std::vector<vt::SearchMatch>>()) {
    setObjectName("find-bar");
    setFocusPolicy(Qt::NoFocus);  // keys and input-method text stay with the view
    setAttribute(Qt::WA_Hover);

    auto* row = new QHBoxLayout(this);
    row->setSpacing(static_cast<int>(kQuarterRem));
    row->setContentsMargins(static_cast<int>(0.75 * kPanelRemPx), static_cast<int>(kQuarterRem),
                            static_cast<int>(kQuarterRem), static_cast<int>(kQuarterRem));
    // With SetFixedSize the bar takes its layout's size hint, so it grows and shrinks with the
    // query box.
    row->setSizeConstraint(QLayout::SetFixedSize);

    box_ = new FindQueryBox(this);
    row->addWidget(box_, 0, Qt::AlignVCenter);

    count_ = new PanelText(this);
    count_->set_id(QStringLiteral("find-count"));
    count_->set_font_px(kCountFontPx);
    count_->set_padding(kQuarterRem, 0, kQuarterRem, 0);
    count_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(count_, 0, Qt::AlignVCenter);

    // Each button calls its FindBar member through a pointer to member when it is clicked.
    auto button = [&](const char* id, const QString& label, void (FindBar::*action)()) {
        auto* b = new PanelText(this);
        b->set_id(QString::fromLatin1(id));
        b->setText(label);
        b->set_font_px(kFontPx);
        b->set_centered(true);
        b->set_radius(kPanelControlRadius);
        b->setFixedSize(kButtonPx, kButtonPx);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &PanelText::clicked, this, [this, action] { (this->*action)(); });
        row->addWidget(b, 0, Qt::AlignVCenter);
        return b;
    };
    prev_ = button("find-prev", QStringLiteral("\u2191"), &FindBar::previous);
    next_ = button("find-next", QStringLiteral("\u2193"), &FindBar::next);
    close_ = button("find-close", QStringLiteral("\u00d7"), &FindBar::close);

    // Starting colours until the view calls set_colors.
    colors_ = find_bar_colors(Qt::white, Qt::black);
    sync_widgets();
    // Watching the view's resizes lets eventFilter keep the bar at the top-right corner.
    view->installEventFilter(this);
    hide();
}

std::chrono::steady_clock::time_point FindBar::now() const {
    // An injected clock, when set, replaces the steady clock in the refresh timing.
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

const vt::SearchMatch* FindBar::current_match() const {
    // The bounds check covers an index that no longer fits the current list.
    if (!current_ || *current_ >= matches_->size()) return nullptr;
    return &(*matches_)[*current_];
}

QString FindBar::count_text() const {
    if (query_.empty()) return {};
    if (matches_->empty()) return QStringLiteral("No results");
    // The shown index is 1-based; with matches but no current index the text reads "0 of n".
    const size_t shown = current_ ? *current_ + 1 : 0;
    return QStringLiteral("%1 of %2").arg(shown).arg(matches_->size());
}

void FindBar::run_search(bool reset) {
    std::vector<vt::SearchMatch> found;
    // An empty query skips the search and leaves the list empty; the escaped query is searched
    // literally.
    if (!query_.empty()) found = core_.search_all(vt::escape_search_query(query_));

    std::optional<size_t> cur;
    if (!found.empty()) {
        // On a reset, or with no current match, picks the first match starting at or below the
        // display's top line, read under the core's lock as minus the display offset (offset 20
        // gives line -20). When no match starts there, the last match is taken.
        if (reset || !current_) {
            int32_t top = 0;
            {
                std::lock_guard lock(core_.mutex());
                top = -static_cast<int32_t>(core_.term().display_offset());
            }
            auto it =
                std::find_if(found.begin(), found.end(), [&](const vt::SearchMatch& m) { return m.start.line >= top; });
            cur = it == found.end() ? found.size() - 1 : static_cast<size_t>(it - found.begin());
        } else {
            // Otherwise keeps the index, clamped to the end of a list that has shrunk.
            cur = std::min(*current_, found.size() - 1);
        }
    }
    // A new list each time: a frame being painted keeps the list it took.
    matches_ = std::make_shared<const std::vector<vt::SearchMatch>>(std::move(found));
    current_ = cur;
    dirty_ = false;
    last_search_ = now();
    // Only a reset scrolls, so a refresh after new output leaves the view where it is.
    if (reset && current_) core_.scroll_to_point((*matches_)[*current_].start);
    sync_widgets();
}

void FindBar::open(const std::optional<std::string>& selection) {
    if (!open_) {
        // Only when the bar was closed, and only for a non-empty, single-line, valid UTF-8
        // selection of at most selection_query_max_chars characters; otherwise the earlier query
        // stays.
        if (selection && !selection->empty() && selection->find('\n') == std::string::npos && utf8::valid(*selection) &&
            utf8::char_count(*selection) <= selection_query_max_chars)
            query_ = *selection;
        open_ = true;
        show();
        raise();
    }
    // Runs on every call, so opening a bar that is already open searches again from the display.
    run_search(true);
    place();
    changed();
}

void FindBar::close() {
    open_ = false;
    // A new empty list rather than clearing the old one, which frames may still hold.
    matches_ = std::make_shared<const std::vector<vt::SearchMatch>>();
    current_.reset();
    hide();
    sync_widgets();
    changed();
}

void FindBar::set_query(std::string_view query) {
    query_ = input::strip_control_chars(query);
    run_search(true);
    changed();
}

void FindBar::append_text(std::string_view text) {
    const std::string clean = input::strip_control_chars(text);
    if (clean.empty()) return;
    query_ += clean;
    run_search(true);
    changed();
}

void FindBar::paste_text(std::string_view clipboard) {
    const std::string line = input::clipboard_query_text(clipboard);
    // An empty line adds nothing and skips the search, but on_changed still fires.
    if (!line.empty()) {
        query_ += line;
        run_search(true);
    }
    changed();
}

void FindBar::backspace(bool whole) {
    if (whole) {
        query_.clear();
    } else if (!query_.empty()) {
        size_t n = query_.size() - 1;
        while (n > 0 && (static_cast<unsigned char>(query_[n]) & 0xC0) == 0x80) --n;
        query_.erase(n);
    }
    // Searches with a reset even when the query was already empty.
    run_search(true);
    changed();
}

void FindBar::next() { step(true); }
void FindBar::previous() { step(false); }

void FindBar::step(bool forward) {
    // A stale list is refreshed first, keeping the current index, so the step counts from fresh
    // matches.
    if (dirty_) run_search(false);
    const size_t n = matches_->size();
    if (n == 0) {
        changed();
        return;
    }
    // Without a current match the step counts from 0; adding n before subtracting keeps the
    // unsigned value from wrapping, e.g. with n 5, back from 0 gives 4 and forward from 4 gives 0.
    const size_t c = current_.value_or(0);
    current_ = forward ? (c + 1) % n : (c + n - 1) % n;
    core_.scroll_to_point((*matches_)[*current_].start);
    sync_widgets();
    changed();
}

void FindBar::mark_dirty() {
    // A closed bar is never marked, since open searches anew anyway.
    if (open_) dirty_ = true;
}

bool FindBar::refresh_if_stale() {
    if (!open_ || !dirty_) return false;
    // After a first search, it waits until more than refresh_interval has passed since the last
    // one.
    if (last_search_ && now() - *last_search_ <= refresh_interval) return false;
    run_search(false);
    return true;
}

void FindBar::set_colors(const FindBarColors& colors) {
    if (colors == colors_) return;
    colors_ = colors;
    sync_widgets();
    update();
}

void FindBar::changed() {
    if (on_changed_) {
        auto fn = on_changed_;  // the handler may replace it
        fn();
    }
}

void FindBar::sync_widgets() {
    // Pushes the query, the count and the colours into the child widgets after each state change.
    box_->set(QString::fromStdString(query_), colors_);
    count_->setText(count_text());
    count_->set_colors(colors_.secondary_text);
    for (PanelText* b : {prev_, next_, close_})
        b->set_colors(colors_.secondary_text, colors_.hover_background, colors_.primary_text);
    // Activating the layout resizes the fixed-size bar now, so place below reads the new width.
    if (auto* l = layout()) l->activate();
    place();
}

void FindBar::place() {
    // x is the view's width minus the bar's width minus kRightPx, so the bar's right edge keeps
    // that gap.
    if (auto* view = parentWidget()) move(view->width() - width() - kRightPx, kTopPx);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    // Passes the event on: the filter only observes the view's resizes.
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void FindBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = 0.5 * kPanelRemPx;
    QPainterPath path;
    // Fill and border share one path inset by half a pixel, so the 1 px border lies on whole
    // pixels.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.fillPath(path, colors_.panel_background);
    p.setPen(QPen(colors_.panel_border, 1));
    p.drawPath(path);
}

// A left press on the panel stays here, away from the grid's selection.
void FindBar::mousePressEvent(QMouseEvent* e) {
    // Other buttons are ignored and so go on to the view.
    if (e->button() == Qt::LeftButton)
        e->accept();
    else
        e->ignore();
}

void FindBar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        e->accept();
    else
        e->ignore();
}

}  // namespace korvix
