/*
 * Turns the colour table into per-frame Qt colours, then paints the terminal grid from them.
 * set_font measures the cell and prefills per-style glyph tables, so it must run before any
 * painting, because glyph lookups read faces_. paint_rows paints each requested row in layers: the
 * default band, cell background runs, selection, search matches, hovered link, then glyph runs
 * grouped by colour and style. paint_cursor and paint_marked_text paint over the finished rows.
 * The members cells_ and scratch_ are reused across rows and calls.
 */
#include "terminal/view/render.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "terminal/view/box_drawing.h"

namespace korvix {

namespace {

// Maps a 0..1 channel to 0..255 and clamps anything outside that range. For example, 0.5 gives
// lround(127.5) = 128.
int channel8(float v) {
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 1.0f) return 255;
    return static_cast<int>(std::lround(v * 255.0f));
}

// Multiplies the colour's existing alpha rather than replacing it. Alpha 255 with a = 0.35 gives
// 89.25, stored as 89; alpha 128 with the same factor gives 45.
QRgb with_alpha(QRgb c, float a) { return qRgba(qRed(c), qGreen(c), qBlue(c), channel8(qAlpha(c) / 255.0f * a)); }

// Bit 0 is bold and bit 1 is italic, which is the index order of fonts_ and faces_. Bold italic is
// 3.
int style_of(uint16_t flags) { return ((flags & vt::flag::bold) ? 1 : 0) | ((flags & vt::flag::italic) ? 2 : 0); }

// The covered columns of a range on one line, or nothing.
std::optional<std::pair<size_t, size_t>> cover(vt::GridPoint s, vt::GridPoint e, int32_t line, size_t columns) {
    if (line < s.line || line > e.line || columns == 0) return std::nullopt;
    const size_t from = line == s.line ? s.column : 0;
    const size_t to = std::min(line == e.line ? static_cast<size_t>(e.column) : columns - 1, columns - 1);
    // This happens when the start column lies past the last column, for example column 85 on an
    // 80-column line.
    if (from > to) return std::nullopt;
    return std::make_pair(from, to);
}

}  // namespace

// The alpha goes through channel8, so an out-of-range alpha is clamped instead of wrapping.
QRgb hsla_to_qrgb(Hsla c) {
    const Rgb8 rgb = to_rgb8(c);
    return qRgba(rgb.r, rgb.g, rgb.b, channel8(c.a));
}

FrameColors FrameColors::build(const ColorTable& table, const vt::DynamicColors& dynamic) {
    FrameColors f;
    // All 256 indexed entries come straight from the table. The named entries are resolved with
    // the shell's dynamic colours, and foreground, background and cursor are then read back from
    // them.
    for (size_t i = 0; i < 256; ++i) f.indexed[i] = hsla_to_qrgb(table[i]);
    for (uint16_t n = 0; n < f.named.size(); ++n)
        f.named[n] = hsla_to_qrgb(resolve_color(table, vt::Color::named(n), dynamic));
    f.foreground = f.named[vt::named_foreground];
    f.background = f.named[vt::named_background];
    f.cursor = f.named[vt::named_cursor];
    return f;
}

void GridRenderer::set_font(const QString& family, double pixel_size, double line_height) {
    // Sizes below 1 become 1. For 13.5, whole = lround(13.5) = 14 and text_scale_ = 13.5 / 14 ≈
    // 0.964, so QFont text drawn at 14 px and scaled matches the raw fonts at 13.5.
    const double px = pixel_size > 1.0 ? pixel_size : 1.0;
    const int whole = std::max(1, static_cast<int>(std::lround(px)));
    text_scale_ = px / whole;
    for (int s = 0; s < 4; ++s) {
        QFont f(family);
        f.setStyleHint(QFont::Monospace, QFont::PreferDefault);
        f.setFixedPitch(true);
        f.setPixelSize(whole);
        // The loop index s carries the same bold and italic bits as style_of, so each of the four
        // faces matches the style index the painters pass in.
        f.setWeight((s & 1) ? QFont::Bold : QFont::Normal);
        f.setItalic((s & 2) != 0);
        f.setKerning(false);
        fonts_[static_cast<size_t>(s)] = f;
        Face& face = faces_[static_cast<size_t>(s)];
        face.raw = QRawFont::fromFont(f);
        // QRawFont::fromFont starts at the whole-pixel size; it is resized to the exact size so
        // that glyph runs and metrics agree with the fractional cell.
        if (face.raw.isValid() && face.raw.pixelSize() != px) face.raw.setPixelSize(px);
        // Entry 0 means no glyph. Only printable ASCII 0x20..0x7E is looked up; control codes and
        // 0x7F keep 0. A lookup counts only when one character yields exactly one glyph.
        face.ascii.fill(0);
        face.other.clear();
        for (char32_t c = 0x20; c < 0x7F; ++c) {
            const QChar qc(static_cast<char16_t>(c));
            quint32 index = 0;
            int n = 1;
            if (face.raw.isValid() && face.raw.glyphIndexesForChars(&qc, 1, &index, &n) && n == 1)
                face.ascii[c] = index;
        }
    }
    // The cell from the raw font at the exact size; from the whole-pixel font, scaled, without one.
    const Face& regular = faces_[0];
    float w = 0;
    // A missing "M" glyph, or an invalid raw font, switches to QFontMetricsF on the whole-pixel
    // font. Its values are multiplied by text_scale_ to reach the fractional size.
    if (regular.raw.isValid() && regular.ascii['M'] != 0) {
        w = static_cast<float>(regular.raw.advancesForGlyphIndexes(QList<quint32>{regular.ascii['M']}).value(0).x());
        ascent_ = static_cast<float>(regular.raw.ascent());
        descent_ = static_cast<float>(regular.raw.descent());
    } else {
        const QFontMetricsF m(fonts_[0]);
        w = static_cast<float>(m.horizontalAdvance(QLatin1Char('M')) * text_scale_);
        ascent_ = static_cast<float>(m.ascent() * text_scale_);
        descent_ = static_cast<float>(m.descent() * text_scale_);
    }
    // If no width could be measured, the cell falls back to 0.6 times the pixel size.
    cell_w_ = w > 0 ? w : static_cast<float>(0.6 * px);
    const float lh = line_height > 0 ? static_cast<float>(line_height) : 1.0f;
    // A zero or negative line-height factor counts as 1. With ascent 11, descent 3 and factor 1.2,
    // the cell is 16.8 high and the baseline sits at (16.8 − 14) / 2 + 11 = 12.4, centring the
    // extra space around the text.
    cell_h_ = ascent_ + descent_ > 0 ? (ascent_ + descent_) * lh : static_cast<float>(px) * lh;
    baseline_ = (cell_h_ - ascent_ - descent_) / 2.0f + ascent_;
    // Box-drawing lines: one pixel up to about 20 px type, thicker beyond.
    stroke_ = std::max(1, static_cast<int>(std::lround(px / 14.0)));
}

quint32 GridRenderer::glyph(int style, char32_t ch) {
    Face& face = faces_[static_cast<size_t>(style)];
    // Characters below 128 never touch the map; unfilled entries there are 0, which the caller
    // treats as "draw through Qt's fallback".
    if (ch < 128) return face.ascii[ch];
    auto it = face.other.find(ch);
    if (it != face.other.end()) return it->second;
    quint32 index = 0;
    if (face.raw.isValid()) {
        char16_t units[2] = {0, 0};
        int len = 1;
        // Characters beyond the BMP are split into a surrogate pair. U+1F600 gives 0xF600 after
        // subtracting 0x10000, hence 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (ch >= 0x10000) {
            units[0] = static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10));
            units[1] = static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
            len = 2;
        } else {
            units[0] = static_cast<char16_t>(ch);
        }
        QChar qc[2] = {QChar(units[0]), QChar(units[1])};
        quint32 idx[2] = {0, 0};
        int n = 2;
        // The index is taken only when the one or two UTF-16 units produce exactly one glyph;
        // anything else stays 0.
        if (face.raw.glyphIndexesForChars(qc, len, idx, &n) && n == 1) index = idx[0];
    }
    // Misses are cached as 0 too, so a character the font lacks is looked up only once per style.
    face.other.emplace(ch, index);
    return index;
}

void GridRenderer::draw_text(QPainter& p, int style, const QString& text, QRgb color, float x, float y) {
    p.setFont(fonts_[static_cast<size_t>(style)]);
    p.setPen(QColor::fromRgba(color));
    // At scale 1 the text is drawn directly. Otherwise the origin moves to the baseline first and
    // the scale is applied around it, so the whole-pixel font lands at the fractional size on the
    // right baseline.
    if (text_scale_ == 1) {
        p.drawText(QPointF(x, y + baseline_), text);
        return;
    }
    p.save();
    p.translate(x, y + baseline_);
    p.scale(text_scale_, text_scale_);
    p.drawText(QPointF(0, 0), text);
    p.restore();
}

// A character the font lacks (Qt's fallback finds one that has it), or a base character shaped
// together with its combining marks.
void GridRenderer::draw_cluster(QPainter& p, int style, char32_t base, const std::u32string* marks, QRgb color, float x,
                                float y) {
    // A zero base becomes a space so that combining marks still have something to attach to.
    std::u32string text(1, base == 0 ? U' ' : base);
    if (marks) text += *marks;
    draw_text(p, style, QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())), color, x, y);
}

void GridRenderer::paint_rows(QPainter& p, const vt::Terminal& term, const FrameColors& colors, const GridPlacement& at,
                              const GridOverlay& overlay, size_t first, size_t last, float row_left, float row_right) {
    const size_t columns = term.columns();
    const size_t offset = term.display_offset();
    const float cw = at.cell_width, ch = at.cell_height;
    // The selection tint is the cursor colour at kSelectionAlpha times the cursor's own alpha.
    const QRgb selection_color = with_alpha(colors.cursor, kSelectionAlpha);
    const QRgb default_bg = colors.background;
    p.setRenderHint(QPainter::Antialiasing, false);
    // One CellPaint per column, reused for every row; only the first n entries are written and
    // read for a given row.
    cells_.resize(columns);

    // Glyph runs of one row, by colour and style.
    struct Run {
        QRgb color;
        int style;
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
    };
    std::vector<Run> runs;
    // Linear search, with one Run per distinct colour and style pair in the row. Glyphs sharing a
    // pair are drawn in one drawGlyphRun call.
    auto run_for = [&runs](QRgb color, int style) -> Run& {
        for (Run& r : runs)
            if (r.color == color && r.style == style) return r;
        runs.push_back(Run{color, style, {}, {}});
        return runs.back();
    };

    for (size_t r = first; r < last && r < term.screen_lines(); ++r) {
        // Screen row r shows line r − offset. With display offset 5, row 2 is line −3, a
        // scrollback line read into scratch_; rows at or past the offset come straight from the
        // screen.
        const int32_t line = static_cast<int32_t>(r) - static_cast<int32_t>(offset);
        const vt::Row* row;
        if (line >= 0) {
            row = &term.screen_row(static_cast<size_t>(line));
        } else {
            term.read_line(line, scratch_);
            row = &scratch_;
        }
        const float y = at.y0 + static_cast<float>(r) * ch;
        // Fills snap to whole pixel rows, so neighbouring rows never overlap or leave seams.
        const float row_top = std::round(y), row_bottom = std::round(y + ch);
        // Row band in the default background; the first and last rows also cover the margins.
        const float band_top = r == 0 ? 0.0f : row_top;
        const float band_bottom = row_bottom;
        p.fillRect(QRectF(row_left, band_top, row_right - row_left, band_bottom - band_top),
                   QColor::fromRgba(default_bg));
        // The last screen row also fills 1e4 pixels below itself, covering any bottom margin.
        if (r + 1 == term.screen_lines())
            p.fillRect(QRectF(row_left, band_bottom, row_right - row_left, 1e4), QColor::fromRgba(default_bg));

        // A row may hold fewer cells than the terminal has columns; only the cells present are
        // painted.
        const size_t n = std::min(columns, row->cells.size());
        for (size_t c = 0; c < n; ++c) {
            const vt::Cell& cell = row->cells[c];
            QRgb fg = colors.resolve(cell.fg), bg = colors.resolve(cell.bg);
            // Inverse is applied before dim, so dim always fades the colour that ends up as the
            // text colour.
            if (cell.flags & vt::flag::inverse) std::swap(fg, bg);
            if (cell.flags & vt::flag::dim) fg = with_alpha(fg, 0.6f);
            cells_[c] = {fg, bg};
        }
        // Backgrounds: runs of one colour, skipping the default.
        for (size_t c = 0; c < n;) {
            size_t e = c + 1;
            while (e < n && cells_[e].bg == cells_[c].bg) ++e;
            if (cells_[c].bg != default_bg)
                p.fillRect(QRectF(at.x0 + c * cw, row_top, (e - c) * cw, row_bottom - row_top),
                           QColor::fromRgba(cells_[c].bg));
            c = e;
        }
        // Both from and to are inclusive, so (to − from + 1) columns are filled.
        auto fill_cols = [&](size_t from, size_t to, QRgb color) {
            p.fillRect(QRectF(at.x0 + from * cw, row_top, (to - from + 1) * cw, row_bottom - row_top),
                       QColor::fromRgba(color));
        };
        // The selection and match tints are translucent and are drawn after the cell backgrounds,
        // so they tint those backgrounds instead of hiding them.
        if (overlay.selection)
            if (auto cv = cover(overlay.selection->start, overlay.selection->end, line, columns))
                fill_cols(cv->first, cv->second, selection_color);
        if (overlay.matches && !overlay.matches->empty()) {
            const auto& ms = *overlay.matches;
            // This binary search needs the matches ordered by ascending end line. It finds the
            // first match ending on or after this line, and the loop stops at the first match
            // starting below it.
            auto it = std::lower_bound(ms.begin(), ms.end(), line,
                                       [](const vt::SearchMatch& m, int32_t l) { return m.end.line < l; });
            for (; it != ms.end() && it->start.line <= line; ++it) {
                if (auto cv = cover(it->start, it->end, line, columns)) {
                    // current_match is an index into matches, compared against the iterator's
                    // position.
                    const bool current =
                        overlay.current_match && static_cast<size_t>(it - ms.begin()) == *overlay.current_match;
                    fill_cols(cv->first, cv->second, current ? kCurrentMatchColor : kOtherMatchColor);
                }
            }
        }
        // The hovered link gets a one-pixel line in the foreground colour, two pixels above the
        // row's bottom edge.
        if (overlay.hovered_link)
            if (auto cv = cover(overlay.hovered_link->start, overlay.hovered_link->end, line, columns))
                p.fillRect(QRectF(at.x0 + cv->first * cw, y + ch - 2, (cv->second - cv->first + 1) * cw, 1),
                           QColor::fromRgba(colors.foreground));

        // Glyphs and decorations.
        runs.clear();
        for (size_t c = 0; c < n; ++c) {
            const vt::Cell& cell = row->cells[c];
            // Hidden cells and spacer cells draw nothing, not even decorations.
            if (cell.flags & (vt::flag::hidden | vt::flag::spacers)) continue;
            const float x = at.x0 + c * cw;
            const float w = (cell.flags & vt::flag::wide) ? 2 * cw : cw;
            const QRgb fg = cells_[c].fg;
            // Cell graphics are drawn into a pixel-rounded rectangle spanning the row's snapped
            // top and bottom. A graphic that carries combining marks is drawn as text instead.
            if (is_cell_graphic(cell.ch) && !(cell.flags & vt::flag::has_extras)) {
                // Lines and blocks from the cell's own edges, so that they join their neighbours.
                const int left = static_cast<int>(std::lround(x)), right = static_cast<int>(std::lround(x + w));
                paint_cell_graphic(
                    p, cell.ch,
                    QRect(left, static_cast<int>(row_top), right - left, static_cast<int>(row_bottom - row_top)),
                    stroke_, QColor::fromRgba(fg));
            } else if (cell.flags & vt::flag::has_extras) {
                // The base character and its combining marks are shaped together as one cluster.
                if (const std::u32string* marks = row->extras_at(c))
                    draw_cluster(p, style_of(cell.flags), cell.ch, marks, fg, x, y);
            } else if (cell.ch != U' ' && cell.ch != 0) {
                const int style = style_of(cell.flags);
                const quint32 g = glyph(style, cell.ch);
                // Glyph 0 means the raw font lacks the character. It is drawn at once through
                // draw_cluster, where Qt can pick a fallback font, rather than joining a run.
                if (g != 0) {
                    Run& run = run_for(fg, style);
                    run.glyphs.push_back(g);
                    run.positions.push_back(QPointF(x, y + baseline_));
                } else {
                    draw_cluster(p, style, cell.ch, nullptr, fg, x, y);
                }
            }
            // Every underline style is drawn as the same one-pixel line, two pixels above the row
            // bottom. Strikeout sits at half the cell height.
            if (cell.flags & vt::flag::all_underlines) p.fillRect(QRectF(x, y + ch - 2, w, 1), QColor::fromRgba(fg));
            if (cell.flags & vt::flag::strikeout) p.fillRect(QRectF(x, y + ch / 2, w, 1), QColor::fromRgba(fg));
        }
        for (Run& run : runs) {
            QGlyphRun g;
            g.setRawFont(faces_[static_cast<size_t>(run.style)].raw);
            g.setGlyphIndexes(run.glyphs);
            g.setPositions(run.positions);
            p.setPen(QColor::fromRgba(run.color));
            // Positions were stored in widget coordinates, so each run is drawn from origin (0,
            // 0).
            p.drawGlyphRun(QPointF(0, 0), g);
        }
    }
}

void GridRenderer::paint_cursor(QPainter& p, const vt::Terminal& term, const FrameColors& colors,
                                const GridPlacement& at, CursorStyle style, bool focused) {
    const vt::GridPoint cur = term.cursor();
    // A cursor line outside the screen draws nothing.
    if (cur.line < 0 || static_cast<size_t>(cur.line) >= term.screen_lines()) return;
    // The column is clamped to the last column; with zero columns it becomes 0.
    const size_t col = std::min<size_t>(cur.column, term.columns() ? term.columns() - 1 : 0);
    const vt::Row& row = term.screen_row(static_cast<size_t>(cur.line));
    // A cursor past the end of a short row uses a default cell: one cell wide, no glyph.
    const vt::Cell cell = col < row.cells.size() ? row.cells[col] : vt::Cell{};
    const std::u32string* marks = (cell.flags & vt::flag::has_extras) ? row.extras_at(col) : nullptr;
    const float cw = at.cell_width, ch = at.cell_height;
    const float w = (cell.flags & vt::flag::wide) ? 2 * cw : cw;
    const float x = at.x0 + col * cw, y = at.y0 + cur.line * ch;
    const QColor color = QColor::fromRgba(colors.cursor);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Without focus, every style becomes a one-pixel outline drawn as four separate edges.
    if (!focused) {
        p.fillRect(QRectF(x, y, w, 1), color);
        p.fillRect(QRectF(x, y + ch - 1, w, 1), color);
        p.fillRect(QRectF(x, y, 1, ch), color);
        p.fillRect(QRectF(x + w - 1, y, 1, ch), color);
        return;
    }
    switch (style) {
        case CursorStyle::Bar: p.fillRect(QRectF(x, y, 2, ch), color); break;
        case CursorStyle::Underline: p.fillRect(QRectF(x, y + ch - 2, w, 2), color); break;
        case CursorStyle::Block: {
            // The block is filled in the cursor colour, then the cell's content is redrawn in the
            // background colour so that it reads inverted. The content goes through the same three
            // paths as paint_rows.
            p.fillRect(QRectF(x, y, w, ch), color);
            if (is_cell_graphic(cell.ch) && !marks && !(cell.flags & vt::flag::hidden)) {
                const int left = static_cast<int>(std::lround(x)), top = static_cast<int>(std::lround(y));
                paint_cell_graphic(p, cell.ch,
                                   QRect(left, top, static_cast<int>(std::lround(x + w)) - left,
                                         static_cast<int>(std::lround(y + ch)) - top),
                                   stroke_, QColor::fromRgba(colors.background));
            } else if (marks && !(cell.flags & vt::flag::hidden)) {
                draw_cluster(p, style_of(cell.flags), cell.ch, marks, colors.background, x, y);
            } else if (cell.ch != U' ' && cell.ch != 0 && !(cell.flags & vt::flag::hidden)) {
                const int style = style_of(cell.flags);
                const quint32 g = glyph(style, cell.ch);
                if (g != 0) {
                    QGlyphRun run;
                    run.setRawFont(faces_[static_cast<size_t>(style)].raw);
                    run.setGlyphIndexes({g});
                    run.setPositions({QPointF(x, y + baseline_)});
                    p.setPen(QColor::fromRgba(colors.background));
                    p.drawGlyphRun(QPointF(0, 0), run);
                } else {
                    draw_cluster(p, style, cell.ch, nullptr, colors.background, x, y);
                }
            }
            break;
        }
    }
}

void GridRenderer::paint_marked_text(QPainter& p, const vt::Terminal& term, const FrameColors& colors,
                                     const GridPlacement& at, const QString& text) {
    // An empty composition draws nothing.
    if (text.isEmpty()) return;
    const vt::GridPoint cur = term.cursor();
    const float x = at.x0 + cur.column * at.cell_width, y = at.y0 + cur.line * at.cell_height;
    const QFontMetricsF m(fonts_[0]);
    // The box is the text's advance at the fractional size, and never narrower than one cell.
    const float w = std::max(static_cast<float>(m.horizontalAdvance(text) * text_scale_), at.cell_width);
    const QRectF box(x, y, w, at.cell_height);
    // The opaque background first hides the cell's content; the 22% foreground tint over it marks
    // the composition.
    p.fillRect(box, QColor::fromRgba(colors.background));
    p.fillRect(box, QColor::fromRgba(with_alpha(colors.foreground, 0.22f)));
    draw_text(p, 0, text, colors.foreground, x, y);
    p.fillRect(QRectF(x, y + at.cell_height - 1, w, 1), QColor::fromRgba(colors.foreground));
}

}  // namespace korvix
