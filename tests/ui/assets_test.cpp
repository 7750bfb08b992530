/*
 * Checks the embedded asset table and the helpers built on it. Every listed path must load as SVG
 * of the expected shape, and nothing else may load. Icons must map to their files in enum order
 * and render only in the colour asked for, and the brand images must tint and stack as the logo
 * needs. The bundled font family must register with its styles, and the appearance helpers must
 * turn portal and palette values into a light-or-dark answer. Images are judged by counting pixels
 * with non-zero alpha, not by comparing them with reference pictures.
 */
#include "ui/kit/assets.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QRegularExpression>

#include "theme/appearance.h"
#include "ui/kit/icons.h"
#include "ui/system_appearance.h"

namespace korvix {
namespace {

TEST(Assets, ServesEveryTablePathAsSvgWithItsViewBox) {
    // Every path the table lists must load; SCOPED_TRACE tags each failure with the path that
    // caused it.
    for (std::string_view path : Assets::paths()) {
        SCOPED_TRACE(std::string(path));
        const auto bytes = Assets::load(path);
        ASSERT_TRUE(bytes.has_value());
        const QString svg = QString::fromUtf8(*bytes);
        EXPECT_TRUE(svg.startsWith(QStringLiteral("<svg")));
        // A path shorter than six characters gives a shorter substring here, so it falls to the
        // brand branch.
        if (path.substr(0, 6) == "icons/") {
            EXPECT_TRUE(svg.contains(QStringLiteral("viewBox=\"0 0 256 256\"")));
            // One filled path that carries no colour of its own: the drawing code tints it.
            EXPECT_EQ(svg.count(QStringLiteral("<path")), 1);
            // There is no fill attribute and no stroke anywhere, so the only colour on screen is
            // the one the renderer applies.
            EXPECT_FALSE(svg.contains(QStringLiteral("fill=")));
            EXPECT_FALSE(svg.contains(QStringLiteral("stroke")));
        } else {
            // Every non-icon entry shares this viewBox, which is why the brand test below renders
            // them at 268 by 42.
            EXPECT_TRUE(svg.contains(QStringLiteral("viewBox=\"20.70 19.10 268.30 41.80\"")));
        }
    }
}

// Lookups match the table byte for byte. A change of case, a leading slash or resource prefix, a
// dot segment, a doubled slash, trailing space or a missing extension each misses, as does any
// path the table does not list.
TEST(Assets, AnythingButAnExactPathGivesNothing) {
    const char* misses[] = {
        "icons/X.svg",
        "Icons/x.svg",
        "/icons/x.svg",
        ":/icons/x.svg",
        "icons/../icons/x.svg",
        "icons//x.svg",
        "icons/x.svg ",
        "icons/x",
        "",
        "icons/nope.svg",
        "brand/Wordmark.svg",
        "fonts/GeistMono-Regular.ttf",
    };
    for (const char* path : misses) EXPECT_FALSE(Assets::load(path).has_value()) << '"' << path << '"';
    EXPECT_TRUE(Assets::list("icons/").empty());
    EXPECT_TRUE(Assets::list("").empty());
}

TEST(Assets, IconsMapToTheirFilesInOrderAndDrawInTheGivenColour) {
    // The order here must follow the Icon values from 0 up to kIconCount, because entry i is
    // compared with the icon cast from i.
    const char* names[] = {"sidebar",
                           "plus",
                           "minus",
                           "gear",
                           "dots",
                           "folder-open",
                           "x",
                           "play",
                           "caret-down",
                           "caret-right",
                           "prohibit",
                           "arrow-square-out",
                           "terminal-window",
                           "squares-four",
                           "arrow-left"};
    for (int i = 0; i < kIconCount; ++i) {
        const Icon icon = static_cast<Icon>(i);
        EXPECT_EQ(icon_path(icon), std::string("icons/") + names[i] + ".svg");
        // The icon is drawn in pure red, so every pixel with any alpha must keep green and blue at
        // zero; no colour from the file may show through.
        const QImage img = icon_image(icon, 16, QColor(255, 0, 0));
        ASSERT_EQ(img.size(), QSize(16, 16)) << names[i];
        int peak = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QColor c = img.pixelColor(x, y);
                peak = std::max(peak, c.alpha());
                if (c.alpha() > 0) {
                    EXPECT_EQ(c.green(), 0);
                    EXPECT_EQ(c.blue(), 0);
                }
            }
        }
        // A peak alpha of at least 128 rules out an icon that rendered empty or only as faint
        // antialiasing.
        EXPECT_GE(peak, 128) << names[i] << " is missing or too faint at 16 px";
    }
}

TEST(Assets, BrandImagesDrawTintedAndUnknownPathsDrawNothing) {
    auto coverage = [](const QImage& img) {
        int painted = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) painted += img.pixelColor(x, y).alpha() > 0 ? 1 : 0;
        return painted;
    };
    const QSize size(268, 42);
    for (const char* path : {"brand/wordmark.svg", "brand/icon-back.svg", "brand/icon-front.svg"}) {
        const QImage img = tinted_asset(path, size, QColor(0, 0, 255));
        EXPECT_EQ(img.size(), size);
        // More than 200 of the 11,256 pixels in a 268 by 42 image must be painted.
        EXPECT_GT(coverage(img), 200) << path;
    }
    // A path that differs only in case draws nothing at all.
    EXPECT_EQ(coverage(tinted_asset("brand/Wordmark.svg", size, QColor(0, 0, 255))), 0);
    // The front shape sits on the back one; the wordmark keeps clear of both.
    const QImage back = tinted_asset("brand/icon-back.svg", size, Qt::white);
    const QImage front = tinted_asset("brand/icon-front.svg", size, Qt::white);
    const QImage word = tinted_asset("brand/wordmark.svg", size, Qt::white);
    // These count front pixels that fall outside the back shape and wordmark pixels that land on
    // it; both totals must stay zero.
    int front_off_back = 0, word_on_back = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const bool on_back = back.pixelColor(x, y).alpha() > 0;
            front_off_back += front.pixelColor(x, y).alpha() > 0 && !on_back;
            word_on_back += word.pixelColor(x, y).alpha() > 0 && on_back;
        }
    }
    EXPECT_EQ(front_off_back, 0);
    EXPECT_EQ(word_on_back, 0);
}

TEST(Assets, BundledFontRegistersAllThreeStyles) {
    const auto result = register_bundled_fonts();
    // The result must be ok before the family lookups below mean anything; on failure its error
    // text is printed.
    ASSERT_TRUE(result.ok()) << result.error().text();
    EXPECT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(kBundledFontFamily)));
    const QStringList styles = QFontDatabase::styles(QString::fromLatin1(kBundledFontFamily));
    for (const char* style : {"Regular", "Bold", "Italic"}) {
        EXPECT_TRUE(styles.contains(QString::fromLatin1(style))) << style << " in " << styles.join(", ").toStdString();
    }
    EXPECT_TRUE(QFontDatabase::isFixedPitch(QString::fromLatin1(kBundledFontFamily)));
}

TEST(SystemAppearance, PortalValuesAndPaletteFallback) {
    // Portal value 1 reads as dark and 2 as light; 0 and any unknown value give no answer.
    EXPECT_EQ(color_scheme_is_light(1), std::optional<bool>(false));
    EXPECT_EQ(color_scheme_is_light(2), std::optional<bool>(true));
    EXPECT_EQ(color_scheme_is_light(0), std::nullopt);
    EXPECT_EQ(color_scheme_is_light(7), std::nullopt);
    // The palette fallback splits at 128: a lightness of 127 counts as dark, 128 as light.
    EXPECT_FALSE(window_lightness_is_light(0));
    EXPECT_FALSE(window_lightness_is_light(127));
    EXPECT_TRUE(window_lightness_is_light(128));
    // Offscreen there is no portal answer to rely on; asking must still come back with a verdict.
    (void)system_is_light();
}

}  // namespace
}  // namespace korvix
