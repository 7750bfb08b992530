#pragma once
// The panes area's header bar (sidebar button, title, "Parked", layout button, new terminal) and
// the layout picker card.
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/panes/panes_parts.h"
#include "viewmodel/panes_view.h"

class QHBoxLayout;

namespace korvix {

class AppState;
class IconPart;

class PanesHeader final : public RuledPart {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    PanesHeader(AppState& state, QWidget* parent = nullptr);
    void sync(const PanesHeaderModel& model);
    // What the picker card hangs from.
    QWidget* picker_anchor() const { return anchor_; }

private:
    AppState& state_;
    PanesHeaderModel model_;
    bool synced_ = false;
    QHBoxLayout* row_ = nullptr;
    Part* show_sidebar_ = nullptr;
    Part* title_ = nullptr;
    Part* parked_ = nullptr;
    QWidget* right_ = nullptr;
    QWidget* anchor_ = nullptr;
    Part* layout_button_ = nullptr;
    Part* layout_label_ = nullptr;
};

// The miniature of a layout: filled cells and dashed empty ones.
class LayoutPreview final : public QWidget {
    Q_OBJECT
public:
    explicit LayoutPreview(const LayoutOption& option, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SplitGeometry geometry_;
};

// The card of layout options, built inside a host widget (the window's floating layer).
// Choosing an option sets the workspace's layout.
class LayoutPicker {
public:
    static constexpr int kWidth = 300;
    static constexpr int kOptionWidth = 136;

    LayoutPicker(AppState& state, QWidget* host);
    ~LayoutPicker();
    LayoutPicker(const LayoutPicker&) = delete;
    LayoutPicker& operator=(const LayoutPicker&) = delete;

    FloatingPart* card() const { return card_; }
    // The workspace the options act on and its current layout (drawn with an accent border).
    void sync(const std::string& workspace_id, LayoutMode current);

private:
    AppState& state_;
    QPointer<FloatingPart> card_;
    std::shared_ptr<std::string> workspace_id_ = std::make_shared<std::string>();
    std::array<Part*, 8> options_{};
    std::optional<LayoutMode> current_;
};

}  // namespace korvix
