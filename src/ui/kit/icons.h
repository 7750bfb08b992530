#pragma once
// The fifteen interface icons and their tinted bitmaps.
#include <QColor>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <string_view>

namespace korvix {

enum class Icon : uint8_t {
    Sidebar = 0,
    Plus,
    Minus,
    Gear,
    Dots,
    FolderOpen,
    X,
    Play,
    CaretDown,
    CaretRight,
    Prohibit,
    ArrowSquareOut,
    TerminalWindow,
    SquaresFour,
    ArrowLeft,
};
inline constexpr int kIconCount = 15;

// The asset path the icon is drawn from ("icons/x.svg").
std::string_view icon_path(Icon icon);

// The icon's shape at px x px logical pixels, painted in the colour (the file's own colours are
// never used). Cached; an unknown or broken file gives a transparent image.
QImage icon_image(Icon icon, int px, const QColor& color, qreal device_pixel_ratio = 1.0);

// Any embedded SVG (the brand images too) drawn to fill size (logical pixels) in one colour.
// Cached; a path outside the asset table gives a transparent image.
QImage tinted_asset(std::string_view path, QSize size, const QColor& color, qreal device_pixel_ratio = 1.0);

}  // namespace korvix
