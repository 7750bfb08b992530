/*
 * Builds the resources panel of the sidebar: a header with Processes and summary pop-out buttons,
 * then four ResourceRow widgets, one for each entry of kRows. Each row reads the panel's stored
 * input through a back reference when it paints, so sync only stores the input, changes row
 * visibility when the shown metrics change, and repaints. Every button, in the header or on a row,
 * calls the OpenPopout callback with a monitor kind, and only if a callback was given.
 */
#include "ui/monitors/sidebar_resources.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/kit/parts.h"
#include "ui/kit/qt_color.h"
#include "ui/kit/theme_global.h"
#include "ui/monitors/chart_painter.h"
#include "ui/monitors/monitor_view.h"
#include "viewmodel/window_view_model.h"

namespace korvix {

namespace {

// One row's label, its chart and monitor kinds, and a pointer to the SidebarMetrics member that
// decides whether the row is shown.
struct RowSpec {
    const char* label;
    ChartKind chart;
    MonitorKind monitor;
    bool SidebarMetrics::*flag;
};

// The order of this table fixes the indices that row(i) takes.
constexpr std::array<RowSpec, 4> kRows = {{
    {"CPU", ChartKind::Cpu, MonitorKind::Cpu, &SidebarMetrics::cpu},
    {"RAM", ChartKind::Ram, MonitorKind::Ram, &SidebarMetrics::ram},
    {"Disk", ChartKind::Disk, MonitorKind::Disk, &SidebarMetrics::disk},
    {"Net", ChartKind::Net, MonitorKind::Net, &SidebarMetrics::net},
}};

// A row is laid out left to right as: padding, label (32), gap, value (76), gap, chart, gap,
// button (18), padding. The chart gets the width left over.
constexpr int kRowHeight = 32, kRowPad = 8, kGap = 8, kLabelWidth = 32, kValueWidth = 76, kButton = 18,
              kChartHeight = 18;

}  // namespace

SidebarResourcesInput sidebar_resources_input(const WindowViewModel& vm) {
    // Bits are used only when the network unit is NetworkUnit::Bits; any other unit means bytes.
    return {vm.samples, vm.settings.resources.showInSidebar, vm.network_unit == NetworkUnit::Bits};
}

class ResourceRow final : public Part {
public:
    ResourceRow(const SidebarResourcesPanel& panel, const RowSpec& spec, std::function<void()> on_pop_out,
                QWidget* parent)
        : Part(parent), panel_(panel), spec_(spec) {
        set_id(spec.label);
        set_hover_group("res-row");
        set_radius(kControlRadius);
        setFixedHeight(kRowHeight);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(kRowPad, 0, kRowPad, 0);
        layout->addStretch(1);
        // Invisible until the row is pointed at, but always in its place, so the chart keeps its width.
        button_ = new Part(this);
        button_->set_id(ElementId(spec.label, 1));
        button_->set_hover_group("pop-out");
        button_->setFixedSize(kButton, kButton);
        button_->set_radius(4);
        button_->set_opacity(0.0);
        group_hover_reveal(button_, "res-row");
        button_->set_text_color(&Theme::muted);
        hover_text_color(button_, &Theme::text);
        button_->setToolTip("Open in its own window");
        button_->set_on_click(std::move(on_pop_out));
        auto* bl = new QHBoxLayout(button_);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->addWidget(icon(Icon::ArrowSquareOut, 14, &Theme::muted, &Theme::text, "pop-out", button_), 0,
                      Qt::AlignCenter);
        layout->addWidget(button_, 0, Qt::AlignVCenter);
    }

    Part* button() const { return button_; }
    QString value() const {
        const auto& s = panel_.input().samples;
        // The newest sample, or nullopt when there are no samples yet; sidebar_value_text gets the
        // nullopt in that case.
        const std::optional<ResourceSample> newest = s.empty() ? std::nullopt : std::optional(s.back());
        return QString::fromStdString(sidebar_value_text(spec_.chart, newest, panel_.input().bits));
    }
    QRectF chart_rect() const {
        // For a 260 px row: left = 8 + 32 + 8 + 76 + 8 = 132, right = 260 - 8 - 18 - 8 = 226, so
        // the chart is 94 wide and its top is (32 - 18) / 2 = 7. Rows narrower than 166 px get a
        // chart of width 0.
        const qreal left = kRowPad + kLabelWidth + kGap + kValueWidth + kGap;
        const qreal right = width() - kRowPad - kButton - kGap;
        return QRectF(left, (height() - kChartHeight) / 2.0, std::max<qreal>(0, right - left), kChartHeight);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        // Part paints its own background and hover first; the label, value and chart are drawn
        // over it.
        Part::paintEvent(e);
        if (!theme_installed()) return;
        const Theme& t = current_theme();
        QPainter p(this);
        p.setFont(ui_font(12));
        const auto flags = Qt::AlignVCenter | Qt::TextSingleLine;
        p.setPen(to_qcolor(t.muted));
        p.drawText(QRectF(kRowPad, 0, kLabelWidth, height()), flags | Qt::AlignLeft, spec_.label);
        // The label is always muted, while the value follows the part's current text colour.
        p.setPen(to_qcolor(current_text_color()));
        p.drawText(QRectF(kRowPad + kLabelWidth + kGap, 0, kValueWidth, height()), flags | Qt::AlignRight, value());
        // The chart is drawn from the whole sample history kept in the panel's input.
        paint_chart(p, chart_rect(), panel_.input().samples, spec_.chart, t.accent, t.muted, std::nullopt);
    }

private:
    // The panel outlives its rows, because each row is a Qt child of the panel's list.
    const SidebarResourcesPanel& panel_;
    RowSpec spec_;
    Part* button_ = nullptr;
};

SidebarResourcesPanel::SidebarResourcesPanel(OpenPopout open_popout, QWidget* parent)
    : QWidget(parent), open_(std::move(open_popout)) {
    setObjectName("resources-panel");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(16, 0, 8, 4);
    hl->setSpacing(4);
    auto* title = new Part(header);
    title->set_text("Resources");
    title->set_font(12, 500);
    title->set_text_color(&Theme::muted);
    hl->addWidget(title, 0, Qt::AlignVCenter);
    hl->addStretch(1);
    auto* processes = new Part(header);
    processes->set_id("open-processes");
    processes->set_text("Processes");
    processes->set_font(11);
    processes->set_padding(6, 0, 6, 0);
    processes->set_radius(4);
    processes->set_text_color(&Theme::muted);
    hover_text_color(processes, &Theme::text);
    // The callback may be empty, so each button checks it before calling.
    processes->set_on_click([this] {
        if (open_) open_(MonitorKind::Processes);
    });
    hl->addWidget(processes, 0, Qt::AlignVCenter);
    auto* summary = new Part(header);
    summary->set_id("open-summary");
    summary->set_hover_group("pop-out-all");
    summary->set_padding(6, 0, 6, 0);
    summary->set_radius(4);
    summary->setToolTip("Open all in one window");
    summary->set_on_click([this] {
        if (open_) open_(MonitorKind::Summary);
    });
    // The padding is the part's contents margins; the layout adds none of its own.
    auto* sl = new QHBoxLayout(summary);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(icon(Icon::ArrowSquareOut, 14, &Theme::muted, &Theme::text, "pop-out-all", summary));
    hl->addWidget(summary, 0, Qt::AlignVCenter);
    column->addWidget(header);

    auto* list = new QWidget(this);
    list->setObjectName("resource-rows");
    auto* ll = new QVBoxLayout(list);
    ll->setContentsMargins(0, 0, 0, 4);
    ll->setSpacing(0);
    for (size_t i = 0; i < kRows.size(); ++i) {
        // The monitor kind is copied into each lambda, so every button keeps its own row's kind
        // after the loop ends.
        const MonitorKind monitor = kRows[i].monitor;
        rows_[i] = new ResourceRow(
            *this, kRows[i],
            [this, monitor] {
                if (open_) open_(monitor);
            },
            list);
        ll->addWidget(rows_[i]);
    }
    column->addWidget(list);
    // The first sync runs in full because synced_ is still false. It sets every row's visibility
    // and value from a default input.
    sync(SidebarResourcesInput{});
}

void SidebarResourcesPanel::sync(const SidebarResourcesInput& input) {
    // After the first sync, an input equal to the stored one changes nothing.
    if (synced_ && input == input_) return;
    const bool first = !synced_;
    synced_ = true;
    // Visibility is touched only on the first sync or when the set of shown metrics changes; new
    // samples alone never show or hide a row.
    const bool rows_changed = first || !(input.show == input_.show);
    // Stored before the loop, because value() and each row's painting read the panel's input.
    input_ = input;
    for (size_t i = 0; i < kRows.size(); ++i) {
        if (rows_changed) rows_[i]->setVisible(input_.show.*kRows[i].flag);
        rows_[i]->setProperty("valueText", rows_[i]->value());
        rows_[i]->update();
    }
}

// at() throws std::out_of_range for any index from 4 up.
Part* SidebarResourcesPanel::row(size_t i) const { return rows_.at(i); }

void SidebarResourcesPanel::paintEvent(QPaintEvent*) {
    if (!theme_installed()) return;
    QPainter p(this);
    // A one-pixel border line across the top separates the panel from the sidebar content above
    // it.
    p.fillRect(QRectF(0, 0, width(), 1), to_qcolor(current_theme().border));
}

}  // namespace korvix
