#pragma once
// The embedded images as bitmaps rasterised at build time, for builds without an SVG renderer.
#include <QImage>
#include <QSize>
#include <string_view>

namespace korvix {

// The asset's shape (its alpha; colours are not kept) filling device_px device pixels: the bitmap
// made for exactly that size when there is one, else the largest one scaled smoothly. A path
// outside the asset table, or a size that is not positive, gives a null image.
QImage raster_asset_shape(std::string_view svg_path, QSize device_px);

}  // namespace korvix
