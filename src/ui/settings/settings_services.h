#pragma once
// What the settings page asks of the desktop: a folder prompt, its fixed links, the store file in
// the file manager. Tests replace each with a recorder.
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace korvix {

struct SettingsServices {
    // Asks for one folder without blocking; the answer (none when cancelled) arrives later on the
    // UI thread, and never after `parent` is gone.
    std::function<void(QWidget* parent, const QString& prompt, std::function<void(std::optional<std::string>)> answer)>
        choose_folder;
    // Opens one of the page's fixed web or mail links.
    std::function<void(std::string_view url)> open_link;
    // Shows the store file in the file manager (its folder while there is no file yet).
    std::function<void()> show_store;
};

// The desktop's: a non-blocking folder dialog, links through the checked opener, the file manager.
SettingsServices system_settings_services(std::filesystem::path store_file);

// Fills every empty member with the desktop's.
SettingsServices complete_settings_services(SettingsServices services, const std::filesystem::path& store_file);

// Shows the file selected in its folder, or the folder, only for an absolute path that exists at
// the moment of the call. Whether the desktop was asked.
bool reveal_store_file(const std::string& store_path);

}  // namespace korvix
