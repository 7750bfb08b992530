/*
 * Renders a planned chart with a QPainter. Grid rectangles are filled first, then each shape in
 * plan order: a shape with a fill becomes a filled polygon, any other becomes a stroked polyline.
 * The second overload builds the plan from a history, a chart kind and colours, then draws it the
 * same way. The painter is saved and restored, so the caller's pen, brush and hints survive the
 * call.
 */
#include "ui/monitors/chart_painter.h"

#include <QPainter>
#include <QPolygonF>

#include "ui/kit/qt_color.h"

namespace korvix {

void paint_chart(QPainter& p, const ChartPlan& plan) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor grid = to_qcolor(plan.grid_colour);
    for (const ChartRect& r : plan.grid) p.fillRect(QRectF(r.left, r.top, r.width, r.height), grid);
    QPolygonF polygon;
    for (const ChartShape& shape : plan.shapes) {
        // One polygon buffer is reused for every shape, resized to that shape's point count
        // instead of being built anew.
        polygon.resize(static_cast<qsizetype>(shape.points.size()));
        for (size_t i = 0; i < shape.points.size(); ++i)
            polygon[static_cast<qsizetype>(i)] = QPointF(shape.points[i].x, shape.points[i].y);
        // Polygons go straight to the rasterizer, without building paths first.
        if (shape.fill) {
            // The line drawn over it smooths its top edge; unsmoothed, the fill costs far less.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(Qt::NoPen);
            p.setBrush(to_qcolor(shape.colour));
            p.drawPolygon(polygon);
            p.setRenderHint(QPainter::Antialiasing, true);
        } else {
            // Miter joins limited to 4 keep sharp peaks pointed. Flat caps end the stroke exactly
            // at its first and last points.
            QPen pen(to_qcolor(shape.colour), kStrokeWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            pen.setMiterLimit(4.0);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(polygon);
        }
    }
    p.restore();
}

void paint_chart(QPainter& p, const QRectF& b, const std::deque<ResourceSample>& history, ChartKind kind, Hsla accent,
                 Hsla muted, const std::optional<Hsla>& grid) {
    const ChartRect rect{b.left(), b.top(), b.width(), b.height()};
    paint_chart(p, plan_chart(rect, chart_lines(history, kind, accent, muted), chart_scale(history, kind), grid));
}

}  // namespace korvix
