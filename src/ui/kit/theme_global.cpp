#include "ui/kit/theme_global.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <optional>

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
        for (QWidget* w : QApplication::allWidgets()) w->update();
    }
}

const Theme& current_theme() {
    if (!slot()) {
        std::fputs("korvix: the theme was read before one was installed\n", stderr);
        std::abort();
    }
    return *slot();
}

bool theme_installed() { return slot().has_value(); }

}  // namespace korvix
