#pragma once
// The cursor's shape, one type from the setting to the painting: the settings record stores it,
// the emulator keeps the configured one and the one a program asks for, the view paints it.
// Here, below both, so that the emulator needs nothing of the program's records.
#include <cstdint>

namespace korvix {

// Numbered as the store's value set: bar 0, block 1, underline 2.
enum class CursorStyle : uint8_t { Bar = 0, Block = 1, Underline = 2 };

}  // namespace korvix
