/*
 * Builds each main window's menu bar from one fixed model, created once on first use and shared by
 * all windows. Each entry becomes the calling window's own action, so a menu item runs that
 * window's command. The bar is cleared and themed first, so building the same bar again replaces
 * its menus rather than adding a second set.
 */
#include "ui/menus.h"

#include <QMenu>
#include <QMenuBar>

#include "ui/kit/theme_global.h"

namespace korvix {

const std::vector<MenuModel>& menu_bar_model() {
    static const std::vector<MenuModel> model = [] {
        // A default entry has no action, which build_menu_bar turns into a separator.
        const MenuEntry sep{};
        auto item = [](Action a) { return MenuEntry{a}; };
        return std::vector<MenuModel>{
            {"korvix", {item(Action::OpenSettings), sep, item(Action::Quit)}},
            {"Shell",
             {item(Action::NewTerminal), item(Action::CloseTerminal), sep, item(Action::NewWorkspace),
              item(Action::NewWindow)}},
            {"Resources",
             {item(Action::PopOutSummary), sep, item(Action::PopOutCpu), item(Action::PopOutCpuRam),
              item(Action::PopOutRam), item(Action::PopOutDisk), item(Action::PopOutNet), sep,
              item(Action::PopOutProcesses)}},
            {"View", {item(Action::ToggleSidebar)}},
        };
    }();
    return model;
}

void build_menu_bar(QMenuBar& bar, const WindowActions& actions) {
    bar.clear();
    apply_theme_palette(bar);
    for (const MenuModel& menu : menu_bar_model()) {
        // No "&" mnemonics: Alt+letter belongs to the terminal.
        QMenu* m = bar.addMenu(QString::fromStdString(menu.title));
        m->setObjectName(QString::fromStdString("menu-" + menu.title));
        // A menu is a window of its own; it takes the main window's themed palette all the same.
        m->setAttribute(Qt::WA_WindowPropagation);
        // Entries keep the model's order; an entry with an action adds the window's action, and
        // one without adds a separator line.
        for (const MenuEntry& e : menu.entries) {
            if (e.action)
                m->addAction(actions.get(*e.action));
            else
                m->addSeparator();
        }
    }
}

}  // namespace korvix
