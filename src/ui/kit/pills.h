#pragma once
// Choice pills: a row of small text buttons of which one (or a toggle on its own) is "on". On:
// the hover background and the text colour; off: muted text, the hover background while pointed at.
#include <QFont>
#include <QString>
#include <functional>

#include "ui/kit/parts.h"

namespace korvix {

// How a pill is sized and how it marks "on".
struct PillLook {
    int height = 24;
    qreal side_padding = 8;         // px, left and right
    int on_weight = QFont::Normal;  // the label's weight while on
};

// A pill of the given height, 12 px text, 0.5 rem side padding, 0.375 rem corners.
Part* choice_pill(const ElementId& id, const QString& label, int height, std::function<void()> on_click,
                  QWidget* parent = nullptr);
// The same with its own padding and weight while on.
Part* choice_pill(const ElementId& id, const QString& label, const PillLook& look, std::function<void()> on_click,
                  QWidget* parent = nullptr);
// Compares before it changes anything, so a sync may call it every time.
void set_pill_on(Part* pill, bool on);
bool pill_on(const Part* pill);

}  // namespace korvix
