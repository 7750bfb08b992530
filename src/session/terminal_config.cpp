/*
 * Maps terminal settings and a palette onto the view configuration. Columns, rows and margins keep
 * their defaults, and the font choice decides the family, falling back to the system monospace
 * family.
 */
#include "session/terminal_config.h"

namespace korvix::session {

std::string trim_blanks(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\v\f";
    auto first = text.find_first_not_of(blanks);
    // An all-blank or empty text gives an empty string.
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(blanks);
    // For "  ab \t", first is 2 and last is 3, giving "ab".
    return std::string(text.substr(first, last - first + 1));
}

TerminalConfig terminal_config_from_settings(const TerminalSettings& settings, const TerminalPalette& palette) {
    TerminalConfig c;
    switch (settings.font) {
        case FontChoice::GeistMono: c.font_family = "Geist Mono"; break;
        case FontChoice::System: c.font_family = system_monospace_family; break;
        case FontChoice::Custom: {
            std::string name = trim_blanks(settings.customFontFamily);
            // A custom font that is blank after trimming falls back to the system family, not to
            // an empty name.
            c.font_family = name.empty() ? std::string(system_monospace_family) : name;
            break;
        }
    }
    c.scrollback = settings.scrollback;
    c.colors = palette;
    c.font_size = settings.fontSize;
    c.line_height = settings.lineHeight;
    c.cursor_blinking = settings.cursorBlink;
    c.cursor_style = settings.cursorStyle;
    c.option_as_meta = settings.optionAsMeta;
    c.copy_on_select = settings.copyOnSelect;
    return c;
}

}  // namespace korvix::session
