#pragma once
// The terminal's small context menu: Copy, Paste, Select All, Clear, in the terminal's own
// colours (the find bar's overlay colours).
#include <QColor>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

namespace korvix {

enum class ContextMenuItem : uint8_t;
class PanelText;

class TerminalContextMenu final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 170;
    // How far the panel's corner is kept from the view's right and bottom edges.
    static constexpr int kReachX = 184;
    static constexpr int kReachY = 140;

    // Items run on the left button going down.
    TerminalContextMenu(std::function<void(ContextMenuItem)> on_item, QWidget* parent);
    // fg and bg: the terminal's default foreground and background.
    void set_colors(QColor fg, QColor bg);
    void set_copy_enabled(bool on);
    bool copy_enabled() const { return copy_enabled_; }
    // The panel's corner for a press at `at` inside a view of that size.
    static QPoint placement(QPointF at, QSizeF view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void restyle();
    std::function<void(ContextMenuItem)> on_item_;
    std::array<PanelText*, 4> rows_{};
    QColor fg_, bg_, panel_background_, panel_border_;
    bool copy_enabled_ = false;
};

}  // namespace korvix
