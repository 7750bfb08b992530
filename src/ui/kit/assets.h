#pragma once
// The program's embedded files: fifteen icons, three brand images and the bundled font.
#include <QByteArray>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace korvix {

// The eighteen paths served: the icons first, in the order of `Icon`, then the brand images.
inline constexpr std::array<std::string_view, 18> kAssetPaths = {
    "icons/sidebar.svg",
    "icons/plus.svg",
    "icons/minus.svg",
    "icons/gear.svg",
    "icons/dots.svg",
    "icons/folder-open.svg",
    "icons/x.svg",
    "icons/play.svg",
    "icons/caret-down.svg",
    "icons/caret-right.svg",
    "icons/prohibit.svg",
    "icons/arrow-square-out.svg",
    "icons/terminal-window.svg",
    "icons/squares-four.svg",
    "icons/arrow-left.svg",
    "brand/wordmark.svg",
    "brand/icon-back.svg",
    "brand/icon-front.svg",
};

class Assets {
public:
    // The bytes of the entry whose path is exactly this text (letter case counts); nothing for
    // any other path.
    static std::optional<QByteArray> load(std::string_view path);
    // Listing is not offered: always empty.
    static std::vector<std::string> list(std::string_view prefix);
    // The eighteen paths served.
    static const std::array<std::string_view, 18>& paths();
};

inline constexpr char kBundledFontFamily[] = "Geist Mono";

// Hands the Regular, Bold and Italic files of the bundled monospace family to the text system.
Result<void> register_bundled_fonts();

}  // namespace korvix
