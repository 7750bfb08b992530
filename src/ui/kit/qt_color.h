#pragma once
// Program colours (HSLA) as Qt colours, through the program's one HSLA conversion.
#include <QColor>

#include "util/color.h"

namespace korvix {

inline QColor to_qcolor(Hsla c) {
    auto unit = [](float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };  // NaN gives 0
    const RgbF rgb = hsla_to_rgb(c);
    return QColor::fromRgbF(unit(rgb.r), unit(rgb.g), unit(rgb.b), unit(c.a));
}

}  // namespace korvix
