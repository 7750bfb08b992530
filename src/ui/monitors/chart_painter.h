#pragma once
// Draws a resource chart planned by the plain core: grid lines as 1 px rectangles, then each line's
// filled area and its stroke.
#include <QRectF>
#include <deque>
#include <optional>

#include "resources/charts.h"

class QPainter;

namespace korvix {

void paint_chart(QPainter& p, const ChartPlan& plan);

// The chart of a kind over a history in a rectangle: the primary series in the accent colour over
// its fill, a second one muted, grid lines when a grid colour is given, the kind's scale.
void paint_chart(QPainter& p, const QRectF& bounds, const std::deque<ResourceSample>& history, ChartKind kind,
                 Hsla accent, Hsla muted, const std::optional<Hsla>& grid);

}  // namespace korvix
