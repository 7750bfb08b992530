#include <windows.h>

#include "platform/keyboard.h"

namespace korvix::platform {

std::optional<char32_t> unmodified_key_char(uint32_t virtual_key) {
    if (virtual_key == 0 || virtual_key > 0xFF) return std::nullopt;
    // The low word is the character; the top bit marks a dead key.
    const UINT answer = MapVirtualKeyW(virtual_key, MAPVK_VK_TO_CHAR);
    const auto c = static_cast<char32_t>(answer & 0xFFFF);
    if ((answer & 0x80000000u) || c == 0 || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return c;
}

}  // namespace korvix::platform
