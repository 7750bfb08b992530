#include "terminal/view/box_drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace korvix {

namespace {

// The lines of U+2500-U+257F leaving the cell's centre, as four digits: up, right, down, left;
// 0 none, 1 light, 2 heavy, 3 double. "-" marks the characters drawn otherwise (dashes, arcs,
// diagonals).
constexpr const char* kLines[] = {
    "0101", "0202", "1010", "2020", "-",    "-",    "-",    "-",    "-", "-", "-", "-",  // 2500
    "0110", "0210", "0120", "0220",                                                      // 250C
    "0011", "0012", "0021", "0022", "1100", "1200", "2100", "2200",                      // 2510
    "1001", "1002", "2001", "2002", "1110", "1210", "2110", "1120",                      // 2518
    "2120", "2210", "1220", "2220", "1011", "1012", "2011", "1021",                      // 2520
    "2021", "2012", "1022", "2022", "0111", "0112", "0211", "0212",                      // 2528
    "0121", "0122", "0221", "0222", "1101", "1102", "1201", "1202",                      // 2530
    "2101", "2102", "2201", "2202", "1111", "1112", "1211", "1212",                      // 2538
    "2111", "1121", "2121", "2112", "2211", "1122", "1221", "2212",                      // 2540
    "1222", "2122", "2221", "2222", "-",    "-",    "-",    "-",                         // 2548
    "0303", "3030", "0310", "0130", "0330", "0013", "0031", "0033",                      // 2550
    "1300", "3100", "3300", "1003", "3001", "3003", "1310", "3130",                      // 2558
    "3330", "1013", "3031", "3033", "0313", "0131", "0333", "1303",                      // 2560
    "3101", "3303", "1313", "3131", "3333", "-",    "-",    "-",                         // 2568
    "-",    "-",    "-",    "-",    "0001", "1000", "0100", "0010",                      // 2570
    "0002", "2000", "0200", "0020", "0201", "1020", "0102", "2010",                      // 2578
};
static_assert(std::size(kLines) == 128);

enum Weight { None = 0, Light = 1, Heavy = 2, Double = 3 };

struct Canvas {
    QPainter& p;
    QColor color;
    int L, T, R, B;  // the cell, right and bottom exclusive
    int light;

    int width() const { return R - L; }
    int height() const { return B - T; }
    // The left edge of a vertical band of thickness t centred in the cell; the top edge of a
    // horizontal one. Every cell of a column or row puts its bands at the same place.
    int vband(int t) const { return L + (width() - t) / 2; }
    int hband(int t) const { return T + (height() - t) / 2; }
    int thickness(int w) const { return w == Heavy ? 2 * light : w == None ? 0 : light; }
    void fill(int x0, int y0, int x1, int y1) const {
        if (x1 > x0 && y1 > y0) p.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), color);
    }
    void fill(int x0, int y0, int x1, int y1, qreal alpha) const {
        QColor c = color;
        c.setAlphaF(c.alphaF() * alpha);
        if (x1 > x0 && y1 > y0) p.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), c);
    }
};

// Light and heavy lines: each reaches from its edge over the centre band of the lines across it,
// so corners and junctions close.
void light_heavy(const Canvas& c, int up, int right, int down, int left) {
    const int ht = std::max(c.thickness(left), c.thickness(right));
    const int vt = std::max(c.thickness(up), c.thickness(down));
    if (up) {
        const int t = c.thickness(up), x = c.vband(t);
        c.fill(x, c.T, x + t, ht ? c.hband(ht) + ht : c.hband(t) + t);
    }
    if (down) {
        const int t = c.thickness(down), x = c.vband(t);
        c.fill(x, ht ? c.hband(ht) : c.hband(t), x + t, c.B);
    }
    if (left) {
        const int t = c.thickness(left), y = c.hband(t);
        c.fill(c.L, y, vt ? c.vband(vt) + vt : c.vband(t) + t, y + t);
    }
    if (right) {
        const int t = c.thickness(right), y = c.hband(t);
        c.fill(vt ? c.vband(vt) : c.vband(t), y, c.R, y + t);
    }
}

// Double lines, alone or with single ones: the two walls of each double "pipe" turn into the
// walls of the pipes they meet.
void with_doubles(const Canvas& c, int up, int right, int down, int left) {
    const int t = c.light;
    const int xc = c.vband(t), xl = xc - t, xr = xc + t;
    const int yc = c.hband(t), yt = yc - t, yb = yc + t;
    const bool uD = up == Double, dD = down == Double, lD = left == Double, rD = right == Double;
    const bool vD = uD || dD, hD = lD || rD;

    // The left and right walls of a vertical double line.
    if (uD) {
        c.fill(xl, c.T, xl + t, dD && !lD ? c.B : lD ? yt + t : rD ? yb + t : yc + t);
        c.fill(xr, c.T, xr + t, dD && !rD ? c.B : rD ? yt + t : lD ? yb + t : yc + t);
    }
    if (dD) {
        if (!(uD && !lD)) c.fill(xl, lD ? yb : rD ? yt : yc, xl + t, c.B);
        if (!(uD && !rD)) c.fill(xr, rD ? yb : lD ? yt : yc, xr + t, c.B);
    }
    // The upper and lower walls of a horizontal double line.
    if (lD) {
        c.fill(c.L, yt, rD && !uD ? c.R : uD ? xl + t : dD ? xr + t : xc + t, yt + t);
        c.fill(c.L, yb, rD && !dD ? c.R : dD ? xl + t : uD ? xr + t : xc + t, yb + t);
    }
    if (rD) {
        if (!(lD && !uD)) c.fill(uD ? xr : dD ? xl : xc, yt, c.R, yt + t);
        if (!(lD && !dD)) c.fill(dD ? xr : uD ? xl : xc, yb, c.R, yb + t);
    }
    // Single lines reach the far wall of the double line they meet.
    if (up == Light) c.fill(xc, c.T, xc + t, hD ? yb + t : yc + t);
    if (down == Light) c.fill(xc, hD ? yt : yc, xc + t, c.B);
    if (left == Light) c.fill(c.L, yc, vD ? xr + t : xc + t, yc + t);
    if (right == Light) c.fill(vD ? xl : xc, yc, c.R, yc + t);
}

// n dashes along the cell, each starting its slot, so that a row of them keeps its rhythm.
void dashes(const Canvas& c, bool vertical, int n, int weight) {
    const int t = c.thickness(weight);
    const int length = vertical ? c.height() : c.width();
    for (int i = 0; i < n; ++i) {
        const int from = i * length / n, to = (i + 1) * length / n;
        const int dash = std::max(1, (to - from + 1) / 2);
        if (vertical) {
            const int x = c.vband(t);
            c.fill(x, c.T + from, x + t, c.T + from + dash);
        } else {
            const int y = c.hband(t);
            c.fill(c.L + from, y, c.L + from + dash, y + t);
        }
    }
}

// A quarter circle joining the centre lines of two neighbouring edges.
void arc(const Canvas& c, char32_t ch) {
    const int t = c.light;
    const qreal cx = c.vband(t) + t / 2.0, cy = c.hband(t) + t / 2.0;
    const qreal r = std::max<qreal>(1.0, std::min(c.width(), c.height()) / 2.0);
    QPainterPath path;
    switch (ch) {
        case 0x256D:  // down and right
            path.moveTo(c.R, cy);
            path.lineTo(cx + r, cy);
            path.arcTo(QRectF(cx, cy, 2 * r, 2 * r), 90, 90);
            path.lineTo(cx, c.B);
            break;
        case 0x256E:  // down and left
            path.moveTo(c.L, cy);
            path.lineTo(cx - r, cy);
            path.arcTo(QRectF(cx - 2 * r, cy, 2 * r, 2 * r), 90, -90);
            path.lineTo(cx, c.B);
            break;
        case 0x256F:  // up and left
            path.moveTo(c.L, cy);
            path.lineTo(cx - r, cy);
            path.arcTo(QRectF(cx - 2 * r, cy - 2 * r, 2 * r, 2 * r), 270, 90);
            path.lineTo(cx, c.T);
            break;
        default:  // up and right
            path.moveTo(c.R, cy);
            path.lineTo(cx + r, cy);
            path.arcTo(QRectF(cx, cy - 2 * r, 2 * r, 2 * r), 270, -90);
            path.lineTo(cx, c.T);
            break;
    }
    c.p.save();
    c.p.setClipRect(QRect(c.L, c.T, c.width(), c.height()));
    c.p.setRenderHint(QPainter::Antialiasing, true);
    c.p.setBrush(Qt::NoBrush);
    c.p.setPen(QPen(c.color, t, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    c.p.drawPath(path);
    c.p.restore();
}

void diagonals(const Canvas& c, bool rising, bool falling) {
    c.p.save();
    c.p.setClipRect(QRect(c.L, c.T, c.width(), c.height()));
    c.p.setRenderHint(QPainter::Antialiasing, true);
    c.p.setPen(QPen(c.color, c.light, Qt::SolidLine, Qt::SquareCap));
    if (rising) c.p.drawLine(QPointF(c.R, c.T), QPointF(c.L, c.B));
    if (falling) c.p.drawLine(QPointF(c.L, c.T), QPointF(c.R, c.B));
    c.p.restore();
}

// Block elements: eighths, halves, shades and quadrants.
void block(const Canvas& c, char32_t ch) {
    const int w = c.width(), h = c.height();
    auto part = [](int size, int eighths) { return std::max(1, static_cast<int>(std::lround(size * eighths / 8.0))); };
    const int mx = c.L + static_cast<int>(std::lround(w / 2.0)), my = c.T + static_cast<int>(std::lround(h / 2.0));
    if (ch == 0x2580) {
        c.fill(c.L, c.T, c.R, my);
    } else if (ch >= 0x2581 && ch <= 0x2588) {
        c.fill(c.L, c.B - part(h, static_cast<int>(ch - 0x2580)), c.R, c.B);
    } else if (ch >= 0x2589 && ch <= 0x258F) {
        c.fill(c.L, c.T, c.L + part(w, static_cast<int>(0x2590 - ch)), c.B);
    } else if (ch == 0x2590) {
        c.fill(mx, c.T, c.R, c.B);
    } else if (ch >= 0x2591 && ch <= 0x2593) {
        c.fill(c.L, c.T, c.R, c.B, (ch - 0x2590) / 4.0);
    } else if (ch == 0x2594) {
        c.fill(c.L, c.T, c.R, c.T + part(h, 1));
    } else if (ch == 0x2595) {
        c.fill(c.R - part(w, 1), c.T, c.R, c.B);
    } else {
        // Quadrants U+2596-U+259F: upper left, upper right, lower left, lower right.
        static constexpr uint8_t quads[10] = {0b0010, 0b0001, 0b1000, 0b1011, 0b1001,
                                              0b1110, 0b1101, 0b0100, 0b0110, 0b0111};
        const uint8_t q = quads[ch - 0x2596];
        if (q & 0b1000) c.fill(c.L, c.T, mx, my);
        if (q & 0b0100) c.fill(mx, c.T, c.R, my);
        if (q & 0b0010) c.fill(c.L, my, mx, c.B);
        if (q & 0b0001) c.fill(mx, my, c.R, c.B);
    }
}

}  // namespace

void paint_cell_graphic(QPainter& p, char32_t ch, const QRect& cell, int stroke, QColor color) {
    if (!is_cell_graphic(ch) || cell.width() <= 0 || cell.height() <= 0) return;
    const Canvas c{
        p, color, cell.left(), cell.top(), cell.left() + cell.width(), cell.top() + cell.height(), std::max(1, stroke)};
    if (ch >= 0x2580) {
        block(c, ch);
        return;
    }
    const char* lines = kLines[ch - 0x2500];
    if (lines[0] != '-') {
        const int up = lines[0] - '0', right = lines[1] - '0', down = lines[2] - '0', left = lines[3] - '0';
        if (up == Double || right == Double || down == Double || left == Double)
            with_doubles(c, up, right, down, left);
        else
            light_heavy(c, up, right, down, left);
        return;
    }
    switch (ch) {
        case 0x2504: dashes(c, false, 3, Light); break;
        case 0x2505: dashes(c, false, 3, Heavy); break;
        case 0x2506: dashes(c, true, 3, Light); break;
        case 0x2507: dashes(c, true, 3, Heavy); break;
        case 0x2508: dashes(c, false, 4, Light); break;
        case 0x2509: dashes(c, false, 4, Heavy); break;
        case 0x250A: dashes(c, true, 4, Light); break;
        case 0x250B: dashes(c, true, 4, Heavy); break;
        case 0x254C: dashes(c, false, 2, Light); break;
        case 0x254D: dashes(c, false, 2, Heavy); break;
        case 0x254E: dashes(c, true, 2, Light); break;
        case 0x254F: dashes(c, true, 2, Heavy); break;
        case 0x2571: diagonals(c, true, false); break;
        case 0x2572: diagonals(c, false, true); break;
        case 0x2573: diagonals(c, true, true); break;
        default: arc(c, ch); break;  // U+256D-U+2570
    }
}

}  // namespace korvix
