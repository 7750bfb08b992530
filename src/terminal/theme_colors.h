#pragma once
// A terminal's colours under the program's theme: the dark or light set of ANSI colours with
// the theme's background and accent as the terminal's background and cursor.
#include "session/terminal_config.h"
#include "terminal/colors.h"
#include "theme/theme.h"

namespace korvix {

// The 16 ANSI colours and the default foreground, background and cursor of the dark or light set.
session::TerminalPalette terminal_palette(bool dark);
// The set that goes with the theme (only its dark flag counts).
session::TerminalPalette terminal_palette_for_theme(const Theme& theme);

// The default table with the palette written over it: entries 0-15 and 256-271 from the ANSI
// colours, 272-274 the foreground, background and cursor. The cube and greys stay.
ColorTable color_table_from_palette(const session::TerminalPalette& palette);
ColorTable terminal_colors_for_theme(const Theme& theme);

}  // namespace korvix
