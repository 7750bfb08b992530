/*
 * Implements the wrapping layout. The layout keeps its items in a vector it owns, and one routine,
 * arrange, both measures and places them. heightForWidth and used_width run arrange on a
 * zero-height rectangle without placing anything, and setGeometry runs it again with placement on.
 * sizeHint measures everything as a single line, and minimumSize gives only a height. Hidden
 * (empty) items are skipped everywhere, so they take neither room nor spacing.
 */
#include "ui/kit/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace korvix {
namespace {

// The height an item takes at a width.
int item_height(const QLayoutItem* item, int width) {
    // Items without height-for-width keep their hinted height at any width they get.
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

}  // namespace

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {}

FlowLayout::~FlowLayout() {
    // Items still held are deleted here; takeAt removes an item from the vector first, so a taken
    // item is never deleted twice.
    for (QLayoutItem* item : items_) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    // Qt walks a layout by calling itemAt with rising indexes until it gets null, so an index out
    // of range must give nullptr.
    return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false).height(); }

int FlowLayout::used_width(int width) const { return arrange(QRect(0, 0, width, 0), false).width(); }

QSize FlowLayout::sizeHint() const {
    int w = 0, h = 0, shown = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // Spacing goes only between shown items: hints of 40 and 60 with spacing 4 give 40 + 4 +
        // 60 = 104.
        w += hint.width() + (shown++ ? spacing_ : 0);
        h = std::max(h, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(w, h) + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
    int h = 0;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) h = std::max(h, item->minimumSize().height());
    const QMargins m = contentsMargins();
    // The width is only the margins, so the layout can be squeezed to any width and wraps instead;
    // the height is that of the tallest single item.
    return {m.left() + m.right(), h + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    // A rectangle narrower than its margins gives a room of 0, never negative, so the clamps below
    // keep a valid range.
    const int room = std::max(0, area.width());
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) shown.push_back(item);

    int y = area.y(), used = 0;
    size_t first = 0;
    while (first < shown.size()) {
        // The line: as many items as fit at their minimum widths, at least one.
        size_t end = first;
        int line_min = 0;
        while (end < shown.size()) {
            const int w = shown[end]->minimumSize().width() + (end > first ? spacing_ : 0);
            // The first item of a line is always taken, even when it alone exceeds the room, so
            // each pass advances and an oversized item cannot stall the loop.
            if (end > first && line_min + w > room) break;
            line_min += w;
            ++end;
        }
        // Widths: the minimum, then the spare room up to the hint, in order; never past the line.
        std::vector<int> widths;
        int spare = room - line_min;
        for (size_t i = first; i < end; ++i) {
            const int min_w = std::min(shown[i]->minimumSize().width(), room);
            // Spare room goes to items in order until it runs out. With room 200, spacing 4 and
            // minimums 50 and 60, line_min is 114 and spare is 86. A first hint of 90 grows the
            // first item by 40, leaving 46, and a second hint of 70 grows the second by 10, giving
            // widths 90 and 70.
            const int grow = std::clamp(shown[i]->sizeHint().width() - min_w, 0, std::max(spare, 0));
            spare -= grow;
            widths.push_back(min_w + grow);
        }
        int line_h = 0, line_w = 0;
        std::vector<int> heights;
        for (size_t i = first; i < end; ++i) {
            const int w = widths[i - first];
            heights.push_back(item_height(shown[i], w));
            line_h = std::max(line_h, heights.back());
            line_w += w + (i > first ? spacing_ : 0);
        }
        if (apply) {
            int x = area.x();
            for (size_t i = first; i < end; ++i) {
                const int w = widths[i - first], h = heights[i - first];
                shown[i]->setGeometry(QRect(x, y + (line_h - h) / 2, w, h));
                x += w + spacing_;
            }
        }
        used = std::max(used, line_w);
        // No spacing follows the last line, so the height ends exactly at the bottom of the lowest
        // item.
        y += line_h + (end < shown.size() ? spacing_ : 0);
        first = end;
    }
    // The width is the widest line and the height is the distance covered from the area's top,
    // each with the margins added back.
    return {used + m.left() + m.right(), y - area.y() + m.top() + m.bottom()};
}

}  // namespace korvix
