#pragma once
// Whether a key held with Ctrl and Alt types its text: one rule for the terminal and the text
// fields.
#include <optional>
#include <string_view>

namespace korvix {

// How the toolkit reports AltGr. On Windows it arrives as Ctrl+Alt with the layout's character as
// the key text (AltGr+Q on a German layout is Ctrl+Alt with "@"), and a Ctrl+Alt key that the
// layout has no character for arrives with a stand-in text: the key's unmodified character, exactly
// as MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR) gives it (Ctrl+Alt+N with "N"). Elsewhere AltGr is a
// modifier of its own and its character comes without Ctrl.
enum class AltGrStyle {
    CtrlAlt,
    OwnModifier,
};

#ifdef _WIN32
inline constexpr AltGrStyle kPlatformAltGr = AltGrStyle::CtrlAlt;
#else
inline constexpr AltGrStyle kPlatformAltGr = AltGrStyle::OwnModifier;
#endif

// For a key held with Ctrl and Alt that has printable text: true when that text is a character
// the layout produced, which only AltGr on Windows does. Where the platform tells the key's
// unmodified character, a text equal to it is the toolkit's stand-in; it differs from it in case
// when the layout produced it (a layout's AltGr+E may well be "e"), so the comparison is exact.
bool ctrl_alt_types(std::string_view text, std::optional<char32_t> unmodified_char, AltGrStyle altgr = kPlatformAltGr);

}  // namespace korvix
