/*
 * Draws a monitor pop-out's charts. MonitorView stacks one ChartBlock per chart of its kind in a
 * padded column. It subscribes to the application state and, when there is one, the resource feed,
 * and repaints itself and every block on each notification. Blocks hold no samples: at paint time
 * they read the history, the newest sample and the network unit back through the view. A block is
 * laid out top to bottom as header, gap, detail, gap, plot, gap, legend; plot_rect and sizeHint
 * both rely on that order. Nothing paints until a theme is installed.
 */
#include "ui/monitors/monitor_view.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"
#include "ui/monitors/chart_painter.h"

namespace korvix {
namespace {

constexpr int kTitlePx = 12, kHeadlinePx = 18, kSmallPx = 11;
constexpr qreal kPlotRadius = 6.0;
constexpr qreal kDot = 8.0, kDotGap = 4.0, kLegendGap = 12.0;

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Starts from the application font, so the family follows the platform, and replaces only the
// pixel size and weight (600 for headlines, 400 otherwise).
QFont ui_font(int pixel_size, int weight) {
    QFont f = QGuiApplication::font();
    f.setPixelSize(pixel_size);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// ---- Chart block ----

ChartBlock::ChartBlock(const MonitorView& view, ChartKind kind, QWidget* parent)
    : QWidget(parent), view_(view), kind_(kind) {
    setObjectName(QStringLiteral("chart-block:%1").arg(static_cast<int>(kind)));
    title_font_ = ui_font(kTitlePx);
    headline_font_ = ui_font(kHeadlinePx, 600);
    small_font_ = ui_font(kSmallPx);
    // Whole pixels, so that a block of natural height has a plot of exactly the minimum.
    const qreal header = std::ceil(QFontMetricsF(headline_font_).height());
    const qreal small = std::ceil(QFontMetricsF(small_font_).height());
    // The detail and legend rows both take the small font's rounded height.
    metrics_ = {header, small, small};
    // Kept unrounded because paintEvent needs the exact baseline, not the rounded header height.
    headline_ascent_ = QFontMetricsF(headline_font_).ascent();
}

QSize ChartBlock::sizeHint() const {
    const Metrics m = metrics();
    // Sums the three rows, the minimum plot and three gaps. For example, a 24 px header and 14 px
    // small rows give 24 + 14 + 14 + 70 + 3 × 4 = 134 px.
    const qreal h = m.header + m.detail + m.legend + kPlotMinHeight + 3 * kGap;
    return QSize(200, static_cast<int>(std::ceil(h)));
}

// The natural height is also the minimum, so a layout never squeezes the plot below
// kPlotMinHeight; only the width may shrink to zero.
QSize ChartBlock::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

QString ChartBlock::headline() const { return q(chart_headline_text(kind_, view_.newest(), view_.bits())); }
QString ChartBlock::detail() const { return q(chart_detail_text(kind_, view_.newest(), view_.bits())); }

QStringList ChartBlock::legend() const {
    QStringList out;
    const auto series = chart_series(kind_);
    // Single-series charts have no legend, though their legend row's height stays reserved in the
    // metrics; paintEvent makes the same check.
    if (series.size() < 2) return out;
    for (const MetricSeries& m : series) out << q(legend_text(m, view_.newest(), view_.bits()));
    return out;
}

QRectF ChartBlock::plot_rect() const {
    const Metrics m = metrics();
    const qreal top = m.header + kGap + m.detail + kGap;
    // Clamped at zero, so a block shorter than its natural height gets an empty plot rather than a
    // negative height.
    const qreal bottom = height() - m.legend - kGap;
    return QRectF(0, top, width(), std::max<qreal>(0, bottom - top));
}

void ChartBlock::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    const Theme& t = current_theme();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Metrics m = metrics();

    // Title and headline share the headline's baseline.
    const QFont& headline_font = headline_font_;
    const qreal baseline = headline_ascent_;
    p.setFont(title_font_);
    p.setPen(to_qcolor(t.muted));
    p.drawText(QPointF(0, baseline), q(std::string(chart_title(kind_))));
    p.setFont(headline_font);
    p.setPen(to_qcolor(t.text));
    const QString head = headline();
    // Right-aligns the headline by starting it its advance width back from the block's right edge.
    p.drawText(QPointF(width() - QFontMetricsF(headline_font).horizontalAdvance(head), baseline), head);

    const QFontMetricsF sm(small_font_);
    p.setFont(small_font_);
    p.setPen(to_qcolor(t.muted));
    const qreal detail_top = m.header + kGap;
    // The detail stays on one line, cut with an ellipsis at the block's width.
    p.drawText(QRectF(0, detail_top, width(), m.detail), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               sm.elidedText(detail(), Qt::ElideRight, width()));

    const QRectF plot = plot_rect();
    {
        QPainterPath bg;
        bg.addRoundedRect(plot, kPlotRadius, kPlotRadius);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(bg, to_qcolor(t.surface));
        p.save();
        // Clipping to the rounded background keeps the chart's fills and lines inside the plot's
        // rounded corners; the restore drops the clip before the legend is drawn.
        p.setClipPath(bg);
        paint_chart(p, plot, view_.history(), kind_, t.accent, t.muted, t.border);
        p.restore();
    }

    // Legend: a dot in the series colour and "label value" per series.
    const auto series = chart_series(kind_);
    if (series.size() >= 2) {
        const qreal legend_top = height() - m.legend;
        qreal x = 0;
        const QStringList texts = legend();
        for (size_t i = 0; i < series.size(); ++i) {
            // Primary series take the accent and the others the muted colour, the same two colours
            // passed to paint_chart for the lines.
            const Hsla colour = series[i].primary ? t.accent : t.muted;
            QPainterPath dot;
            // The dot is centred vertically in the legend row.
            dot.addEllipse(QRectF(x, legend_top + (m.legend - kDot) / 2, kDot, kDot));
            p.fillPath(dot, to_qcolor(colour));
            x += kDot + kDotGap;
            p.setPen(to_qcolor(t.muted));
            const QString text = texts.value(static_cast<int>(i));
            p.drawText(QRectF(x, legend_top, sm.horizontalAdvance(text) + 1, m.legend),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            // Entries run left to right on one row, each starting kLegendGap after the previous
            // entry's text.
            x += sm.horizontalAdvance(text) + kLegendGap;
        }
    }
}

// ---- Monitor view ----

MonitorView::MonitorView(AppState& state, MonitorKind kind, QWidget* parent)
    : QWidget(parent), state_(state), kind_(kind) {
    setObjectName("monitor-view");
    setFont(ui_font(13));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kPadding);
    const std::vector<ChartKind> charts = monitor_charts(kind);
    // A single chart gets an expanding block with stretch 1, so it fills the window. Several
    // charts keep fixed natural heights, and a trailing stretch takes the spare space below them.
    const bool single = charts.size() == 1;
    for (ChartKind c : charts) {
        auto* block = new ChartBlock(*this, c, this);
        // One chart fills the window; the summary's blocks keep their natural heights.
        block->setSizePolicy(QSizePolicy::Preferred, single ? QSizePolicy::Expanding : QSizePolicy::Fixed);
        column->addWidget(block, single ? 1 : 0);
        blocks_.push_back(block);
    }
    if (!single) column->addStretch(1);
    state_observer_ = state_.observe([this] { redraw(); });
    // Without a feed, the view observes only the state, and history() serves an empty history.
    if (const auto& feed = state_.resource_feed()) feed_observer_ = feed->observe([this] { redraw(); });
}

// Both subscriptions are removed, so no callback reaches a destroyed view. This relies on
// resource_feed() giving the same feed as at construction.
MonitorView::~MonitorView() {
    state_.unobserve(state_observer_);
    if (const auto& feed = state_.resource_feed()) feed->unobserve(feed_observer_);
}

const std::deque<ResourceSample>& MonitorView::history() const {
    // A static empty history lets the method return a reference even when there is no feed.
    static const std::deque<ResourceSample> kNone;
    const auto& feed = state_.resource_feed();
    return feed ? feed->history() : kNone;
}

std::optional<ResourceSample> MonitorView::newest() const {
    const auto& h = history();
    if (h.empty()) return std::nullopt;
    return h.back();
}

bool MonitorView::bits() const { return state_.settings().resources.networkUnit == NetworkUnit::Bits; }

void MonitorView::redraw() {
    // update() is coalesced by the toolkit: many changes in one turn paint once.
    update();
    for (ChartBlock* b : blocks_) b->update();
}

void MonitorView::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    QPainter p(this);
    // Only the background is painted here; the blocks paint everything else on top of it.
    p.fillRect(rect(), to_qcolor(current_theme().background));
}

}  // namespace korvix
