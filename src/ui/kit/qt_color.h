#pragma once
// Program colours (HSLA) as Qt colours and back, through the program's one HSLA conversion.
#include <QColor>

#include "util/color.h"

namespace korvix {

inline QColor to_qcolor(Hsla c) {
    auto unit = [](float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };  // NaN gives 0
    const RgbF rgb = hsla_to_rgb(c);
    return QColor::fromRgbF(unit(rgb.r), unit(rgb.g), unit(rgb.b), unit(c.a));
}

inline Hsla to_hsla(const QColor& c) {
    Hsla h =
        rgb_to_hsla(RgbF{static_cast<float>(c.redF()), static_cast<float>(c.greenF()), static_cast<float>(c.blueF())});
    h.a = static_cast<float>(c.alphaF());
    return h;
}

}  // namespace korvix
