/*
 * Maps icons to asset paths and makes tinted bitmaps of any asset. Depending on
 * KORVIX_RASTER_ICONS, the asset is drawn either from the build-time bitmaps or through Qt's SVG
 * renderer, and then every drawn pixel is repainted in one colour. Results are kept in one
 * function-static hash keyed by path, logical size, device pixel ratio in hundredths and colour.
 */
#include "ui/kit/icons.h"

#include <QHash>
#include <QPainter>
#ifdef KORVIX_RASTER_ICONS
#include "ui/kit/icon_raster.h"
#else
#include <QSvgRenderer>
#endif
#include <array>
#include <cmath>
#include <tuple>

#include "ui/kit/assets.h"

namespace korvix {
namespace {

// The asset table holds the icons first, in the order of Icon.
static_assert(kAssetPaths[static_cast<size_t>(Icon::Sidebar)] == "icons/sidebar.svg" &&
              kAssetPaths[static_cast<size_t>(Icon::ArrowLeft)] == "icons/arrow-left.svg" &&
              static_cast<size_t>(Icon::ArrowLeft) + 1 == kIconCount && kAssetPaths[kIconCount].starts_with("brand/"));

struct Key {
    QString path;
    int w, h, dpr_percent;
    QRgb rgba;
    bool operator==(const Key& o) const {
        return std::tie(path, w, h, dpr_percent, rgba) == std::tie(o.path, o.w, o.h, o.dpr_percent, o.rgba);
    }
};
size_t qHash(const Key& k, size_t seed = 0) { return ::qHashMulti(seed, k.path, k.w, k.h, k.dpr_percent, k.rgba); }

}  // namespace

std::string_view icon_path(Icon icon) {
    const auto i = static_cast<size_t>(icon);
    // A cast can yield a value outside the enum, so anything past the icon range maps to an empty
    // path.
    return i < static_cast<size_t>(kIconCount) ? kAssetPaths[i] : std::string_view{};
}

QImage icon_image(Icon icon, int px, const QColor& color, qreal dpr) {
    return tinted_asset(icon_path(icon), QSize(px, px), color, dpr);
}

QImage tinted_asset(std::string_view path, QSize size, const QColor& color, qreal dpr) {
    // Sizes from 1 to 4096 and ratios in (0, 8] are accepted; writing !(dpr > 0.0) also rejects
    // NaN.
    if (size.width() <= 0 || size.height() <= 0 || size.width() > 4096 || size.height() > 4096 || !(dpr > 0.0) ||
        dpr > 8.0) {
        return {};
    }
    static QHash<Key, QImage> cache;
    const Key key{QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())), size.width(), size.height(),
                  static_cast<int>(std::lround(dpr * 100.0)), color.rgba()};
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;

    // The device size is rounded up: 18 px at a ratio of 1.25 gives ceil(22.5) = 23 device pixels.
    QImage img(static_cast<int>(std::ceil(size.width() * dpr)), static_cast<int>(std::ceil(size.height() * dpr)),
               QImage::Format_ARGB32_Premultiplied);
    // The transparent start means a failed load returns an empty image, and SourceIn below colours
    // only the pixels that were drawn.
    img.fill(Qt::transparent);
#ifdef KORVIX_RASTER_ICONS
    // No SVG renderer in this build: the images were rasterised when it was built.
    if (const QImage shape = raster_asset_shape(path, img.size()); !shape.isNull()) {
        QPainter p(&img);
        p.drawImage(0, 0, shape);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), color);
    }
#else
    if (const auto bytes = Assets::load(path)) {
        QSvgRenderer svg(*bytes);
        if (svg.isValid()) {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            svg.render(&p, QRectF(0, 0, img.width(), img.height()));
            // Keep only the shape and paint it in the requested colour.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(img.rect(), color);
        }
    }
#endif
    img.setDevicePixelRatio(dpr);
    // Past 512 entries the whole cache is dropped rather than evicting single entries, which caps
    // its growth when many sizes or colours are asked for.
    if (cache.size() > 512) cache.clear();
    cache.insert(key, img);
    return img;
}

}  // namespace korvix
