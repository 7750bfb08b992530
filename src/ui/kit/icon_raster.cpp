/*
 * Finds bitmaps made at build time in the Qt resources for an asset path, preferring one at
 * exactly the requested device size and otherwise scaling the master bitmap. The path must be in
 * the asset table and end in .svg, and its stem without the extension names the resource folder.
 */
#include "ui/kit/icon_raster.h"

#include <QFile>
#include <QString>
#include <algorithm>

#include "ui/kit/assets.h"

namespace korvix {

// The build writes "icons/x.svg" at 18 x 18 device pixels as ":/raster/icons/x/18x18.png", and
// the largest bitmap of each image as ":/raster/icons/x/master.png".
QImage raster_asset_shape(std::string_view svg_path, QSize device_px) {
    if (device_px.width() <= 0 || device_px.height() <= 0) return {};
    if (std::find(kAssetPaths.begin(), kAssetPaths.end(), svg_path) == kAssetPaths.end()) return {};
    if (!svg_path.ends_with(".svg")) return {};
    const QString stem = QString::fromUtf8(svg_path.data(), static_cast<qsizetype>(svg_path.size() - 4));
    const QString base = QStringLiteral(":/raster/") + stem + QLatin1Char('/');

    const QString exact = base + QStringLiteral("%1x%2.png").arg(device_px.width()).arg(device_px.height());
    QImage img;
    // The exact-size file is used only when it loads and really has the requested size; otherwise
    // the master bitmap is scaled.
    if (QFile::exists(exact) && img.load(exact) && img.size() == device_px) {
        return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (!img.load(base + QStringLiteral("master.png"))) return {};
    return img.scaled(device_px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace korvix
