#pragma once
// The store record: everything the program keeps between runs, and its JSON text.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/settings.h"
#include "model/workspace.h"
#include "util/result.h"

namespace korvix {

struct WindowBounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool maximized = false;

    bool operator==(const WindowBounds&) const = default;
    bool finite() const;
};

struct PersistedWorkspaces {
    std::vector<Workspace> workspaces;
    std::map<std::string, std::string> activeByWindow;  // window id -> workspace id

    bool operator==(const PersistedWorkspaces&) const = default;
};

struct StoreData {
    Settings settings;
    std::optional<PersistedWorkspaces> workspaces;
    std::map<std::string, WindowBounds> widgetBounds;  // monitor kind name -> pop-out rectangle
    std::map<std::string, std::string> paneCwds;       // pane id -> last working folder
    std::map<std::string, WindowBounds> windowBounds;  // main window id -> rectangle

    bool operator==(const StoreData&) const = default;

    // The whole document, two-space indented, no final line feed. Never fails.
    std::string serialize() const;
    // Reads a document by the store's strict rules; the settings are not normalised here.
    static Result<StoreData> deserialize(std::string_view text);
};

}  // namespace korvix
