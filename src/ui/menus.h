#pragma once
// The menu bar: one model, built into the own menu bar of every main window (Linux has no
// global menu bar).
#include <optional>
#include <string>
#include <vector>

#include "ui/kit/actions.h"

class QMenuBar;

namespace korvix {

struct MenuEntry {
    std::optional<Action> action;  // none: a separator
};

struct MenuModel {
    std::string title;
    std::vector<MenuEntry> entries;
};

// The four menus, left to right, items top to bottom.
const std::vector<MenuModel>& menu_bar_model();

// Fills the bar with the model's menus, using the window's actions.
void build_menu_bar(QMenuBar& bar, const WindowActions& actions);

}  // namespace korvix
