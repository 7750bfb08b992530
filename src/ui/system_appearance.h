#pragma once
// The desktop's light/dark appearance. Qt 6.4 has no colour-scheme API, so ask the desktop (the
// portal on Linux, the personalisation setting on Windows) and fall back to the palette's window colour.
#include <optional>

#include "model/settings.h"
#include "theme/theme.h"

namespace korvix {

// The desktop's preference: true light, false dark; nothing when there is no portal (or setting),
// no answer within the timeout, or no preference.
std::optional<bool> desktop_prefers_light(int timeout_ms = 250);
// Judged from the application palette's window colour.
bool palette_is_light();
// The desktop's answer when it has one, else the palette's.
bool system_is_light();

}  // namespace korvix
