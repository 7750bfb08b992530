/*
 * Builds choice pills as Part widgets and switches them between their on and off looks. A pill's
 * state and its weight while on live as dynamic properties ("on", "onWeight") on the widget
 * itself. So set_pill_on and pill_on need only the Part, and set_pill_on can return early when
 * nothing changes.
 */
#include "ui/kit/pills.h"

#include <QVariant>

namespace korvix {

Part* choice_pill(const ElementId& id, const QString& label, int height, std::function<void()> on_click,
                  QWidget* parent) {
    return choice_pill(id, label, PillLook{height}, std::move(on_click), parent);
}

Part* choice_pill(const ElementId& id, const QString& label, const PillLook& look, std::function<void()> on_click,
                  QWidget* parent) {
    auto* pill = new Part(parent);
    pill->set_id(id);
    pill->set_text(label);
    pill->set_font(12);
    pill->set_text_centered(true);
    pill->set_padding(look.side_padding, 0, look.side_padding, 0);
    pill->set_radius(kControlRadius);
    pill->setFixedHeight(look.height);
    pill->setProperty("onWeight", look.on_weight);
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pill->set_on_click(std::move(on_click));
    // With "on" invalid, the call to set_pill_on below applies the off look instead of returning
    // early.
    pill->setProperty("on", QVariant());  // neither yet, so the first set applies
    set_pill_on(pill, false);
    return pill;
}

void set_pill_on(Part* pill, bool on) {
    const QVariant now = pill->property("on");
    // A pill already in the requested state is left untouched.
    if (now.isValid() && now.toBool() == on) return;
    pill->setProperty("on", on);
    // A Part not made by choice_pill has no onWeight and uses normal weight.
    const int on_weight = pill->property("onWeight").isValid() ? pill->property("onWeight").toInt() : QFont::Normal;
    if (on) {
        pill->set_background(&Theme::hover);
        pill->set_text_color(&Theme::text);
        pill->set_font(12, on_weight);
        // No hover highlight while on, because the background already has the hover colour.
        pill->set_hover(Part::HoverKind::None);
    } else {
        pill->set_background(ThemeColor());
        pill->set_text_color(&Theme::muted);
        pill->set_font(12);
        pill->set_hover(Part::HoverKind::Background, &Theme::hover);
    }
}

// A pill without the property gives an invalid QVariant, which reads as off.
bool pill_on(const Part* pill) { return pill->property("on").toBool(); }

}  // namespace korvix
