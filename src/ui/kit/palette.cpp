/*
 * Fills a QPalette from a Theme. The window and button roles get a panel colour mixed from
 * background and text with factor 0.07, and base gets the plain background. Highlight uses the
 * accent colours, and the disabled text roles use the muted colour.
 */
#include "ui/kit/palette.h"

#include "ui/kit/qt_color.h"

namespace korvix {

QPalette themed_palette(const Theme& t, QPalette pal) {
    const QColor bg = to_qcolor(t.background), text = to_qcolor(t.text);
    // This is the same blend as floating_background, so stock panels and floating cards share one
    // colour.
    const QColor panel = to_qcolor(mix_colors(t.background, t.text, 0.07f));
    pal.setColor(QPalette::Window, panel);
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Base, bg);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Button, panel);
    pal.setColor(QPalette::ButtonText, text);
    pal.setColor(QPalette::Highlight, to_qcolor(t.accent));
    pal.setColor(QPalette::HighlightedText, to_qcolor(t.accent_text));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, to_qcolor(t.muted));
    pal.setColor(QPalette::Disabled, QPalette::Text, to_qcolor(t.muted));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, to_qcolor(t.muted));
    return pal;
}

}  // namespace korvix
