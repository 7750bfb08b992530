#pragma once
// A layout that wraps its items onto further lines, for controls that must stay whole in a narrow
// window.
#include <QLayout>
#include <vector>

namespace korvix {

// Lays its items out left to right, each centred in its line, and starts a new line where the next
// item would not fit at its minimum width. Spare room in a line widens its items up to their size
// hints, in order; an item alone in a line narrower than its minimum gets the line's width. The
// size hint is everything in one line; the minimum width is none, since an item can be narrowed.
class FlowLayout final : public QLayout {
public:
    FlowLayout(QWidget* parent, int spacing);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    // The width the items take when laid out within width (the widest line, margins included).
    int used_width(int width) const;

private:
    // Lays the items out within rect (placing them when apply); returns the height and the width used.
    QSize arrange(const QRect& rect, bool apply) const;
    std::vector<QLayoutItem*> items_;
    int spacing_;
};

}  // namespace korvix
