#pragma once
// The one installed Theme that views read while they paint.
#include "theme/theme.h"

class QMenuBar;

namespace korvix {

// Replaces the installed theme, gives every menu bar its palette and asks every widget to repaint
// with it.
void install_theme(const Theme& theme);
// Gives a menu bar the installed theme's palette (nothing before a theme is installed).
void apply_theme_palette(QMenuBar& bar);
// The installed theme. Reading it before start-up installed one is a programming error: the
// program stops.
const Theme& current_theme();
bool theme_installed();

// The application's widget style: Fusion for the few stock widgets, with drop-down menus drawn as
// the program's cards (their own background and a border, in the installed theme's colours), so a
// menu stands apart from the terminal text behind it. Installed once; later calls do nothing.
void install_app_style();

}  // namespace korvix
