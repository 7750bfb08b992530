#include "platform/keyboard.h"

namespace korvix::platform {

std::optional<char32_t> unmodified_key_char(uint32_t) { return std::nullopt; }

}  // namespace korvix::platform
