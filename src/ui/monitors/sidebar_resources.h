#pragma once
// The resources panel at the foot of a main window's sidebar: a header with the "Processes" and
// summary pop-out buttons, then one row per enabled metric (label, value, a small chart of the
// history, and a button that pops the metric out, shown while the row is pointed at).
// Long-lived: sync() brings it up to date and changes only what changed.
#include <QWidget>
#include <array>
#include <deque>
#include <functional>

#include "model/settings.h"
#include "resources/charts.h"
#include "resources/sample.h"

namespace korvix {

class Part;
struct WindowViewModel;

struct SidebarResourcesInput {
    std::deque<ResourceSample> samples;  // oldest first
    SidebarMetrics show;
    bool bits = false;
    bool operator==(const SidebarResourcesInput&) const = default;
};

SidebarResourcesInput sidebar_resources_input(const WindowViewModel& vm);

// One metric row; paints its label, value and chart, and holds the pop-out button.
class ResourceRow;

class SidebarResourcesPanel final : public QWidget {
    Q_OBJECT
public:
    using OpenPopout = std::function<void(MonitorKind)>;

    explicit SidebarResourcesPanel(OpenPopout open_popout, QWidget* parent = nullptr);

    void sync(const SidebarResourcesInput& input);
    const SidebarResourcesInput& input() const { return input_; }
    // The row of a metric ("CPU", "RAM", "Disk", "Net" in that order).
    Part* row(size_t i) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OpenPopout open_;
    SidebarResourcesInput input_;
    bool synced_ = false;
    std::array<ResourceRow*, 4> rows_{};
};

}  // namespace korvix
