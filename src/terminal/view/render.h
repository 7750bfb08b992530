#pragma once
// Painting of the terminal grid with Qt: the cell measured once per font, shaped glyphs cached
// per character and style, one glyph run per row and colour/style span, and only the rows
// asked for.
#include <QColor>
#include <QFont>
#include <QRawFont>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "terminal/colors.h"
#include "terminal/links.h"
#include "terminal/vt/search.h"
#include "terminal/vt/terminal.h"

class QPainter;

namespace korvix {

// Colours of one frame as Qt values: the table with the shell's dynamic colours applied.
struct FrameColors {
    std::array<QRgb, 256> indexed{};
    std::array<QRgb, vt::dynamic_color_count> named{};
    QRgb foreground = 0, background = 0, cursor = 0;

    static FrameColors build(const ColorTable& table, const vt::DynamicColors& dynamic);
    QRgb resolve(vt::Color c) const {
        if (c.kind == vt::Color::Rgb) return qRgb(c.r, c.g, c.b);
        if (c.kind == vt::Color::Indexed) return indexed[c.index()];
        const uint16_t n = c.named_number();
        return n < named.size() ? named[n] : foreground;
    }
};

QRgb hsla_to_qrgb(Hsla c);

// What lies over the cells and changes without the grid changing.
struct GridOverlay {
    std::optional<vt::SelectionRange> selection;
    const std::vector<vt::SearchMatch>* matches = nullptr;
    std::optional<size_t> current_match;
    std::optional<HoveredLink> hovered_link;
};

// Where and how the grid is drawn.
struct GridPlacement {
    float x0 = 0, y0 = 0;  // the grid's top-left corner
    float cell_width = 0, cell_height = 0;
};

inline constexpr QRgb kCurrentMatchColor = qRgba(0xFF, 0x8C, 0x1A, 170);
inline constexpr QRgb kOtherMatchColor = qRgba(0xFF, 0xD3, 0x3D, 102);
inline constexpr float kSelectionAlpha = 0.35f;

class GridRenderer {
public:
    // Measures the cell ("M" at the size; ascent + descent times the line-height factor). The
    // size is in pixels and may have a fraction: 13.5 paints at 13.5 px.
    void set_font(const QString& family, double pixel_size, double line_height);
    float cell_width() const { return cell_w_; }
    float cell_height() const { return cell_h_; }
    // The regular font at the nearest whole pixel size (Qt's fonts have no other).
    const QFont& font() const { return fonts_[0]; }

    // Paints screen rows [first, last) of the terminal as shown (display offset applied): default
    // background, cell backgrounds, selection, matches, hovered link, glyphs and decorations.
    // The caller holds the emulator lock.
    void paint_rows(QPainter& p, const vt::Terminal& term, const FrameColors& colors, const GridPlacement& at,
                    const GridOverlay& overlay, size_t first, size_t last, float row_left, float row_right);

    // The cursor cell in its style; in a view without the focus, every style is the cell's outline.
    void paint_cursor(QPainter& p, const vt::Terminal& term, const FrameColors& colors, const GridPlacement& at,
                      CursorStyle style, bool focused);
    // An input-method composition at the cursor cell, underlined over a tinted box.
    void paint_marked_text(QPainter& p, const vt::Terminal& term, const FrameColors& colors, const GridPlacement& at,
                           const QString& text);

private:
    struct Face {
        QRawFont raw;
        std::array<quint32, 128> ascii{};
        std::unordered_map<char32_t, quint32> other;
    };
    quint32 glyph(int style, char32_t ch);
    // Text through Qt's shaping and font fallback, its baseline in the row at y.
    void draw_text(QPainter& p, int style, const QString& text, QRgb color, float x, float y);
    void draw_cluster(QPainter& p, int style, char32_t base, const std::u32string* marks, QRgb color, float x, float y);

    // Regular, bold, italic, bold italic. The fonts come in whole pixels and are drawn scaled by
    // text_scale_; the raw fonts, which draw the glyph runs and give the metrics, have the exact size.
    std::array<QFont, 4> fonts_;
    std::array<Face, 4> faces_;
    qreal text_scale_ = 1;
    float cell_w_ = 0, cell_h_ = 0, ascent_ = 0, descent_ = 0;
    float baseline_ = 0;  // below the row top
    int stroke_ = 1;      // width of a light box-drawing line
    // Scratch kept between rows to avoid allocations.
    struct CellPaint {
        QRgb fg, bg;
    };
    std::vector<CellPaint> cells_;
    vt::Row scratch_;
};

}  // namespace korvix
