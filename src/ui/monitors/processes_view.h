#pragma once
// The root view of the processes pop-out: the machine's processes, refreshed every 2 s from a
// sampler of its own, with a name filter, sorting by processor use or memory, and grouping by
// name. Read-only: rows have no actions.
#include <QScrollArea>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "resources/feed.h"
#include "resources/process_list.h"
#include "state/app_state.h"

namespace korvix {

class Part;
class TextInput;

// The painted table body: 24 px rows of name, id or count, processor use and memory.
class ProcessRowsWidget final : public QWidget {
    Q_OBJECT
public:
    inline static constexpr int kRowHeight = 24;
    explicit ProcessRowsWidget(QWidget* parent = nullptr);
    void set_rows(std::vector<ProcessListRow> rows);
    const std::vector<ProcessListRow>& rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<ProcessListRow> rows_;
};

class ProcessesView final : public QWidget {
    Q_OBJECT
public:
    inline static constexpr int kCpuWidth = 56, kIdWidth = 56, kMemoryWidth = 76, kSidePadding = 12;

    // The state outlives the view; the scheduler and the job runner too.
    ProcessesView(AppState& state, std::unique_ptr<ResourceSampler> sampler, Scheduler& scheduler, JobRunner& jobs,
                  QWidget* parent = nullptr);
    ~ProcessesView() override;

    // A new snapshot, every process, highest processor use first.
    void set_rows(std::vector<ProcessRow> rows, size_t processors);
    void set_sort(bool by_memory);
    void toggle_group();
    // The filter field's text after each edit.
    void set_filter(std::string text);

    bool sort_by_memory() const { return sort_by_memory_; }
    bool group_by_name() const { return group_by_name_; }
    const std::string& filter() const { return filter_; }
    const std::vector<ProcessRow>& snapshot() const { return rows_; }
    const std::vector<ProcessListRow>& shown() const { return body_->rows(); }
    QString caption() const;
    TextInput* filter_input() const { return filter_input_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    AppState& state_;
    std::vector<ProcessRow> rows_;
    size_t processors_ = 1;
    std::string filter_;
    bool sort_by_memory_ = false;
    bool group_by_name_ = true;
    Part* title_ = nullptr;
    Part* caption_ = nullptr;
    Part* by_cpu_ = nullptr;
    Part* by_mem_ = nullptr;
    Part* group_ = nullptr;
    QWidget* filter_slot_ = nullptr;
    TextInput* filter_input_ = nullptr;
    QWidget* headings_ = nullptr;
    QScrollArea* list_ = nullptr;
    ProcessRowsWidget* body_ = nullptr;
    AppState::ObserverId state_observer_ = 0;
    // Last: it may call back into the view until it ends.
    std::unique_ptr<ProcessSnapshots> snapshots_;
};

}  // namespace korvix
