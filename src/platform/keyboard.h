#pragma once
// The keyboard layout, where the platform tells more than the toolkit's key events.
#include <cstdint>
#include <optional>

namespace korvix::platform {

// The character the key with this virtual-key code types with no modifier on the current layout:
// on Windows MapVirtualKeyW's unshifted character, which Qt gives as a key's text when the layout
// has no character for the key with the modifiers held. Nothing for a key without one, for a dead
// key (Qt stands in nothing there), and on Linux, where the toolkit has no such stand-in.
std::optional<char32_t> unmodified_key_char(uint32_t virtual_key);

}  // namespace korvix::platform
