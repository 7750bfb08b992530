#include "ui/monitors/chart_painter.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/kit/qt_color.h"

namespace korvix {

void paint_chart(QPainter& p, const ChartPlan& plan) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor grid = to_qcolor(plan.grid_colour);
    for (const ChartRect& r : plan.grid) p.fillRect(QRectF(r.left, r.top, r.width, r.height), grid);
    for (const ChartShape& shape : plan.shapes) {
        QPainterPath path;
        path.moveTo(shape.points.front().x, shape.points.front().y);
        for (size_t i = 1; i < shape.points.size(); ++i) path.lineTo(shape.points[i].x, shape.points[i].y);
        if (shape.fill) {
            path.closeSubpath();
            p.fillPath(path, to_qcolor(shape.colour));
        } else {
            QPen pen(to_qcolor(shape.colour), kStrokeWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            pen.setMiterLimit(4.0);
            pen.setCapStyle(Qt::FlatCap);
            p.strokePath(path, pen);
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
