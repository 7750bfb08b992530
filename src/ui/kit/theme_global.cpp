#include "ui/kit/theme_global.h"

#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "ui/kit/palette.h"
#include "ui/kit/qt_color.h"

namespace korvix {
namespace {
std::optional<Theme>& slot() {
    static std::optional<Theme> installed;
    return installed;
}
}  // namespace

void install_theme(const Theme& theme) {
    slot() = theme;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* bar = qobject_cast<QMenuBar*>(w)) apply_theme_palette(*bar);
            w->update();
        }
    }
}

void apply_theme_palette(QMenuBar& bar) {
    if (!theme_installed()) return;
    // The bar's own palette: it changes with the theme at once, whatever a desktop gives menu
    // bars and whenever its window refreshes; its drop-down menus inherit it.
    bar.setPalette(themed_palette(current_theme(), bar.palette()));
}

const Theme& current_theme() {
    if (!slot()) {
        std::fputs("korvix: the theme was read before one was installed\n", stderr);
        std::abort();
    }
    return *slot();
}

bool theme_installed() { return slot().has_value(); }

namespace {

class AppStyle final : public QProxyStyle {
public:
    AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if ((element == PE_PanelMenu || element == PE_FrameMenu) && theme_installed()) {
            const Theme& t = current_theme();
            painter->save();
            // The card's colours: a surface between the background and the text, and a border that
            // is translucent over it.
            if (element == PE_PanelMenu)
                painter->fillRect(option->rect, to_qcolor(mix_colors(t.background, t.text, 0.07f)));
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(QPen(to_qcolor(t.border_strong), 0));  // cosmetic: one device pixel
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->restore();
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // Alt belongs to the shell (Alt+B, Alt+.): a lone Alt, or a menu closed with Escape, would
        // otherwise hand the keyboard to the menu bar, and the next typed line would choose menu
        // items. Menus open with the mouse and still work with the arrows while open.
        if (hint == SH_MenuBar_AltKeyNavigation) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

void install_app_style() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (QApplication::style() && QApplication::style()->property("korvixStyle").toBool()) return;
    auto* style = new AppStyle;
    style->setProperty("korvixStyle", true);
    QApplication::setStyle(style);
}

}  // namespace korvix
