/*
 * Builds the processes pop-out's view: a header with the title, a caption and two sort pills, a
 * tool row with the filter field and the grouping pill, painted column headings, and a scrolling
 * painted list of rows. Snapshots arrive from ProcessSnapshots through set_rows. set_rows,
 * set_sort, toggle_group and set_filter each store their input and call rebuild, which refreshes
 * the caption and pills and hands the result of build_process_list to the rows widget. The
 * headings and the rows lay out their columns with the same columns() helper. Painting does
 * nothing until a theme is installed.
 */
#include "ui/monitors/processes_view.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include "resources/format.h"
#include "ui/kit/parts.h"
#include "ui/kit/pills.h"
#include "ui/kit/qt_color.h"
#include "ui/kit/text_input.h"
#include "ui/kit/theme_global.h"
#include "ui/monitors/monitor_view.h"

namespace korvix {
namespace {

using PV = ProcessesView;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Room kept free between a name and the column after it.
constexpr qreal kNameGap = 4;

// The x ranges of the four columns in a row of the given width.
struct Columns {
    QRectF name, id, cpu, memory;
};
// Columns are laid out from the right edge: memory, then CPU, then id, and the name takes what is
// left. For width 400: right = 388, mem_left = 312, cpu_left = 256, id_left = 200, so the name
// runs from x 12 with width 188. In a very narrow row the name width clamps to 0, while the other
// columns keep their fixed widths and may start left of the padding.
Columns columns(qreal width, qreal top, qreal height) {
    const qreal right = width - PV::kSidePadding;
    const qreal mem_left = right - PV::kMemoryWidth;
    const qreal cpu_left = mem_left - PV::kCpuWidth;
    const qreal id_left = cpu_left - PV::kIdWidth;
    return {QRectF(PV::kSidePadding, top, std::max<qreal>(0, id_left - PV::kSidePadding), height),
            QRectF(id_left, top, PV::kIdWidth, height), QRectF(cpu_left, top, PV::kCpuWidth, height),
            QRectF(mem_left, top, PV::kMemoryWidth, height)};
}

// The column headings, with a line below.
class Headings final : public QWidget {
public:
    explicit Headings(const ProcessesView& view, QWidget* parent) : QWidget(parent), view_(view) {
        setObjectName("process-headings");
        setFixedHeight(24);
    }
    // The rows are narrower than the headings while the list shows its scroll bar: the columns
    // follow the rows' width so that each heading stays over its column.
    void follow(QWidget* rows) {
        rows_ = rows;
        rows->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A resize of the rows changes the width the headings lay out against, so they repaint.
        // Returning false lets the rows still receive the event.
        if (watched == rows_ && event->type() == QEvent::Resize) update();
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        if (!theme_installed()) return;
        const Theme& t = current_theme();
        QPainter p(this);
        p.fillRect(QRectF(0, height() - 1, width(), 1), to_qcolor(t.border));
        const QFont font = ui_font(11);
        p.setFont(font);
        p.setPen(to_qcolor(t.muted));
        // The rows' width is used while they exist and have a size, because a visible scroll bar
        // makes them narrower than the headings; otherwise the headings fall back to their own
        // width.
        const Columns c = columns(rows_ && rows_->width() > 0 ? rows_->width() : width(), 0, height() - 1);
        const auto flags = Qt::AlignVCenter | Qt::TextSingleLine;
        // In a narrow window the name column is narrower than its heading: cut it short, keeping
        // the rows' gap before the next column, rather than run into it.
        const QRectF name = c.name.adjusted(0, 0, -kNameGap, 0);
        // The heading is skipped once the gap leaves no width at all, rather than eliding to a
        // non-positive width.
        if (name.width() > 0) {
            p.drawText(name, flags | Qt::AlignLeft,
                       QFontMetricsF(font).elidedText("Name", Qt::ElideRight, name.width()));
        }
        // The id column shows a process count when rows are grouped by name and a process id
        // otherwise.
        p.drawText(c.id, flags | Qt::AlignLeft, view_.group_by_name() ? "Count" : "PID");
        p.drawText(c.cpu, flags | Qt::AlignRight, "CPU");
        p.drawText(c.memory, flags | Qt::AlignRight, "Memory");
    }

private:
    const ProcessesView& view_;
    QPointer<QWidget> rows_;
};

}  // namespace

// ---- Rows ----

ProcessRowsWidget::ProcessRowsWidget(QWidget* parent) : QWidget(parent) {
    setObjectName("process-rows-body");
    // Zero height until the first rows arrive; set_rows then sets the height to the row count
    // times kRowHeight, which gives the scroll area its range.
    setFixedHeight(0);
}

void ProcessRowsWidget::set_rows(std::vector<ProcessListRow> rows) {
    // An identical list costs neither a relayout nor a repaint, so a refresh that changes nothing
    // does no work here.
    if (rows == rows_) return;
    rows_ = std::move(rows);
    // For example, 10 rows make the widget 240 px tall.
    setFixedHeight(static_cast<int>(rows_.size()) * kRowHeight);
    update();
}

void ProcessRowsWidget::paintEvent(QPaintEvent* event) {
    if (!theme_installed()) return;
    const Theme& t = current_theme();
    QPainter p(this);
    const QFont font = ui_font(12);
    p.setFont(font);
    const QFontMetricsF fm(font);
    const auto flags = Qt::AlignVCenter | Qt::TextSingleLine;
    // Only the rows the scroll area shows.
    const int first = std::max(0, event->rect().top() / kRowHeight);
    const int last = std::min(static_cast<int>(rows_.size()) - 1, event->rect().bottom() / kRowHeight);
    for (int i = first; i <= last; ++i) {
        const ProcessListRow& r = rows_[static_cast<size_t>(i)];
        const Columns c = columns(width(), i * kRowHeight, kRowHeight);
        // Names come from any program: plain text, one line, cut with an ellipsis.
        p.setPen(to_qcolor(t.text));
        p.drawText(c.name.adjusted(0, 0, -kNameGap, 0), flags | Qt::AlignLeft,
                   fm.elidedText(q(display_process_name(r.name)), Qt::ElideRight, c.name.width() - kNameGap));
        p.setPen(to_qcolor(t.muted));
        p.drawText(c.id, flags | Qt::AlignLeft, q(r.id_text));
        p.setPen(to_qcolor(t.text));
        p.drawText(c.cpu, flags | Qt::AlignRight, q(format_cpu_percent(r.cpu)));
        p.drawText(c.memory, flags | Qt::AlignRight, q(format_size(r.memory)));
    }
}

// ---- View ----

ProcessesView::ProcessesView(AppState& state, std::unique_ptr<ResourceSampler> sampler, Scheduler& scheduler,
                             JobRunner& jobs, QWidget* parent)
    : QWidget(parent), state_(state) {
    setObjectName("processes-view");
    setFont(ui_font(13));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: title and caption; the sort buttons in a segmented box.
    auto* header = new QWidget(this);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(12, 12, 12, 12);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    title_ = new Part(header);
    title_->set_text("Processes");
    title_->set_font(13, 600);
    caption_ = new Part(header);
    caption_->set_font(11);
    caption_->set_text_color(&Theme::muted);
    titles->addWidget(title_);
    titles->addWidget(caption_);
    hl->addLayout(titles, 1);
    auto* segments = new Part(header);
    segments->setObjectName("sort-box");
    segments->set_background(&Theme::surface);
    segments->set_radius(8);
    auto* sl = new QHBoxLayout(segments);
    sl->setContentsMargins(2, 2, 2, 2);
    sl->setSpacing(4);
    by_cpu_ = choice_pill(
        "by-cpu", "CPU", 24, [this] { set_sort(false); }, segments);
    by_mem_ = choice_pill(
        "by-mem", "Memory", 24, [this] { set_sort(true); }, segments);
    sl->addWidget(by_cpu_);
    sl->addWidget(by_mem_);
    hl->addWidget(segments, 0, Qt::AlignVCenter);
    root->addWidget(header);

    // Tool row: the filter field and the grouping toggle.
    auto* tools = new QWidget(this);
    auto* tl = new QHBoxLayout(tools);
    tl->setContentsMargins(12, 0, 12, 8);
    tl->setSpacing(8);
    filter_slot_ = new QWidget(tools);
    filter_slot_->setObjectName("filter-slot");
    filter_slot_->setMinimumWidth(0);
    // With the size hint ignored and no minimum width, the filter field gives up space first, so
    // the grouping pill keeps its width in a narrow window.
    filter_slot_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* fl = new QHBoxLayout(filter_slot_);
    fl->setContentsMargins(0, 0, 0, 0);
    filter_input_ = new TextInput(std::string(), "Filter by name", false, false, filter_slot_);
    filter_input_->setObjectName("process-filter");
    fl->addWidget(filter_input_);
    // Only edits count; submit, cancel, tab and focus loss leave the filter as it is.
    connect(filter_input_, &TextInput::text_event, this, [this](const TextInputEvent& e) {
        if (e.kind == TextInputEvent::Kind::Changed) set_filter(e.text);
    });
    tl->addWidget(filter_slot_, 1);
    group_ = choice_pill(
        "group-by-name", "Group by name", 28, [this] { toggle_group(); }, tools);
    tl->addWidget(group_);
    root->addWidget(tools);

    auto* headings = new Headings(*this, this);
    headings_ = headings;
    root->addWidget(headings_);

    list_ = new QScrollArea(this);
    list_->setObjectName("process-rows");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setWidgetResizable(true);
    list_->viewport()->setAutoFillBackground(false);
    // The holder stacks the rows widget above a stretch, so a short list stays at the top of the
    // viewport rather than being spread over it.
    auto* holder = new QWidget();
    holder->setAutoFillBackground(false);
    auto* hl2 = new QVBoxLayout(holder);
    hl2->setContentsMargins(0, 0, 0, 0);
    body_ = new ProcessRowsWidget(holder);
    // The headings track the rows widget, not the holder or the viewport, because only the rows
    // widget has the width the row columns use.
    headings->follow(body_);
    hl2->addWidget(body_);
    hl2->addStretch(1);
    list_->setWidget(holder);
    holder->setAutoFillBackground(false);  // setWidget turned it on; the view paints the background
    root->addWidget(list_, 1);

    // Any state change only repaints; the list itself is rebuilt only by the setters.
    state_observer_ = state_.observe([this] { update(); });
    // The first rebuild runs with an empty snapshot, so the caption, the pills and the empty list
    // are set before any data arrives.
    rebuild();
    // Created after every widget, because its callback ends in rebuild, which uses them.
    snapshots_ = std::make_unique<ProcessSnapshots>(
        std::move(sampler), scheduler, jobs,
        [this](ProcessSnapshots::Snapshot s) { set_rows(std::move(s.rows), s.processors); });
}

ProcessesView::~ProcessesView() {
    // The snapshot source goes first, so no callback can reach the view while the view is being
    // torn down. The state observer is removed after that.
    snapshots_.reset();
    state_.unobserve(state_observer_);
}

QString ProcessesView::caption() const {
    // The core count is clamped to at least 1, so a snapshot that reports 0 processors still shows
    // "1 cores".
    return QStringLiteral("CPU as a percent of one core, like Activity Monitor (%1 cores)")
        .arg(static_cast<qulonglong>(std::max<size_t>(1, processors_)));
}

void ProcessesView::set_rows(std::vector<ProcessRow> rows, size_t processors) {
    rows_ = std::move(rows);
    processors_ = processors;
    rebuild();
}

void ProcessesView::set_sort(bool by_memory) {
    sort_by_memory_ = by_memory;
    rebuild();
}

void ProcessesView::toggle_group() {
    group_by_name_ = !group_by_name_;
    rebuild();
}

void ProcessesView::set_filter(std::string text) {
    filter_ = std::move(text);
    rebuild();
}

void ProcessesView::rebuild() {
    caption_->set_text(caption());
    set_pill_on(by_cpu_, !sort_by_memory_);
    set_pill_on(by_mem_, sort_by_memory_);
    set_pill_on(group_, group_by_name_);
    // Filtering, grouping and sorting are recomputed from the stored snapshot on every change. The
    // rows widget ignores a result equal to what it already shows.
    body_->set_rows(build_process_list(rows_, filter_, group_by_name_, sort_by_memory_));
    // The headings repaint here because their id heading depends on the grouping.
    headings_->update();
    update();
}

void ProcessesView::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    QPainter p(this);
    // The view only paints the theme background; its children paint everything else over it.
    p.fillRect(rect(), to_qcolor(current_theme().background));
}

}  // namespace korvix
