#pragma once
// The root view of a monitor pop-out: one chart block per chart of its kind, drawn from the
// resource feed's history on every new sample and every change of the state. It only draws.
#include <QWidget>
#include <vector>

#include "resources/charts.h"
#include "resources/feed.h"
#include "state/app_state.h"

namespace korvix {

class MonitorView;

// A chart's title and headline on one baseline, its detail line, the plot and the legend.
class ChartBlock final : public QWidget {
    Q_OBJECT
public:
    inline static constexpr int kPlotMinHeight = 70;
    inline static constexpr int kGap = 4;

    ChartBlock(const MonitorView& view, ChartKind kind, QWidget* parent);
    ChartKind kind() const { return kind_; }
    // What the block shows now (read by tests).
    QString headline() const;
    QString detail() const;
    QStringList legend() const;
    QRectF plot_rect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Metrics {
        qreal header, detail, legend;
    };
    const Metrics& metrics() const { return metrics_; }

    const MonitorView& view_;
    ChartKind kind_;
    // Fonts and line heights are fixed; measured once.
    QFont title_font_, headline_font_, small_font_;
    Metrics metrics_{};
    qreal headline_ascent_ = 0;
};

class MonitorView final : public QWidget {
    Q_OBJECT
public:
    inline static constexpr int kPadding = 12;

    // The state and its feed outlive the view.
    MonitorView(AppState& state, MonitorKind kind, QWidget* parent = nullptr);
    ~MonitorView() override;

    MonitorKind kind() const { return kind_; }
    const std::vector<ChartBlock*>& blocks() const { return blocks_; }
    const std::deque<ResourceSample>& history() const;
    std::optional<ResourceSample> newest() const;
    bool bits() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void redraw();

    AppState& state_;
    MonitorKind kind_;
    std::vector<ChartBlock*> blocks_;
    AppState::ObserverId state_observer_ = 0;
    ResourceFeed::ObserverId feed_observer_ = 0;
};

// The interface font at a pixel size and weight.
QFont ui_font(int pixel_size, int weight = 400);

}  // namespace korvix
