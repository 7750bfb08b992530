#pragma once
// The stock widgets that remain (scroll bars, menus) in the theme's colours.
#include <QPalette>

#include "theme/theme.h"

namespace korvix {

// The base palette with the theme's window, text, button and highlight colours.
QPalette themed_palette(const Theme& theme, QPalette base);

}  // namespace korvix
