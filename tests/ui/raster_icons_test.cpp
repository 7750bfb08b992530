// The bitmaps the Windows build embeds instead of the SVG images must draw what QtSvg draws here.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ui/kit/assets.h"
#include "ui/kit/icon_raster.h"
#include "ui/kit/icons.h"

namespace korvix {
namespace {

// The sizes the build rasterises (logical pixels) and the display scales (percent).
constexpr int kIconPx[] = {KORVIX_ICON_PX};
constexpr int kBrandPx[] = {KORVIX_BRAND_PX};
constexpr int kScalePercent[] = {KORVIX_SCALE_PERCENT};

struct AlphaDiff {
    int max = 0;
    double mean = 0;
    int painted = 0;  // pixels the SVG covers at least half
};

// Compares the SVG drawn through the program's own path with the bitmap at the same device size.
AlphaDiff compare(std::string_view path, QSize logical, qreal dpr) {
    const QImage svg = tinted_asset(path, logical, Qt::black, dpr);
    const QImage raster = raster_asset_shape(path, svg.size());
    EXPECT_EQ(raster.size(), svg.size()) << path;
    AlphaDiff d;
    if (raster.size() != svg.size()) return d;
    long sum = 0;
    for (int y = 0; y < svg.height(); ++y) {
        for (int x = 0; x < svg.width(); ++x) {
            const int a = qAlpha(svg.pixel(x, y)), b = qAlpha(raster.pixel(x, y));
            d.max = std::max(d.max, std::abs(a - b));
            sum += std::abs(a - b);
            d.painted += a >= 128;
        }
    }
    d.mean = static_cast<double>(sum) / (svg.width() * svg.height());
    return d;
}

std::string device_name(std::string_view path, int w, int h) {
    std::string stem(path.substr(0, path.size() - 4));
    return ":/raster/" + stem + "/" + std::to_string(w) + "x" + std::to_string(h) + ".png";
}

TEST(RasterIcons, EveryImageHasABitmapForEachPaintedSizeAndScaleThatMatchesTheSvg) {
    for (size_t i = 0; i < kAssetPaths.size(); ++i) {
        const std::string_view path = kAssetPaths[i];
        const bool icon = i < static_cast<size_t>(kIconCount);
        for (int pc : kScalePercent) {
            const qreal dpr = pc / 100.0;
            const int n = icon ? static_cast<int>(std::size(kIconPx)) : 1;
            for (int k = 0; k < n; ++k) {
                const QSize logical = icon ? QSize(kIconPx[k], kIconPx[k]) : QSize(kBrandPx[0], kBrandPx[1]);
                const int w = static_cast<int>(std::ceil(logical.width() * dpr));
                const int h = static_cast<int>(std::ceil(logical.height() * dpr));
                const std::string name = device_name(path, w, h);
                EXPECT_TRUE(QFile::exists(QString::fromStdString(name))) << name;
                const AlphaDiff d = compare(path, logical, dpr);
                // Two renderers smooth edges differently (the wordmark's thin strokes most, up to
                // about half an alpha step on a few pixels); the shapes themselves must agree.
                EXPECT_LE(d.mean, 4.0) << name;
                EXPECT_LE(d.max, 140) << name;
                EXPECT_GT(d.painted, 0) << name;
            }
        }
    }
}

TEST(RasterIcons, OtherSizesScaleTheLargeBitmapAndUnknownPathsGiveNothing) {
    // 23 px at 100 %: no bitmap of its own.
    const QSize logical(23, 23);
    ASSERT_FALSE(QFile::exists(QString::fromStdString(device_name("icons/gear.svg", 23, 23))));
    for (std::string_view path : {std::string_view("icons/gear.svg"), std::string_view("icons/x.svg")}) {
        const AlphaDiff d = compare(path, logical, 1.0);
        EXPECT_LE(d.mean, 5.0) << path;
        EXPECT_GT(d.painted, 0) << path;
    }
    EXPECT_TRUE(raster_asset_shape("icons/Gear.svg", QSize(16, 16)).isNull());
    EXPECT_TRUE(raster_asset_shape("icons/../icons/gear.svg", QSize(16, 16)).isNull());
    EXPECT_TRUE(raster_asset_shape("icons/gear.svg", QSize(0, 16)).isNull());
}

}  // namespace
}  // namespace korvix
