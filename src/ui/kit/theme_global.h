#pragma once
// The one installed Theme that views read while they paint.
#include "theme/theme.h"

namespace korvix {

// Replaces the installed theme and asks every widget to repaint with it.
void install_theme(const Theme& theme);
// The installed theme. Reading it before start-up installed one is a programming error: the
// program stops.
const Theme& current_theme();
bool theme_installed();

}  // namespace korvix
