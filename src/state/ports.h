#pragma once
// Everything that leaves the application state goes through these small interfaces, handed to it
// at construction. The program plugs in the UI framework's services; tests plug in fakes.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/settings.h"
#include "model/store.h"
#include "resources/feed.h"
#include "state/update_status.h"
#include "theme/theme.h"
#include "util/result.h"
#include "util/tasks.h"

namespace korvix {

// ---- Theme and resource feed (the feed itself: resources/feed.h) ----

class ThemeInstaller {
public:
    virtual ~ThemeInstaller() = default;
    // Chooses the theme for the mode (asking the system appearance for "system"), installs it as
    // the global theme and returns it.
    virtual Theme install(ThemeMode mode) = 0;
    // The theme installed now.
    virtual Theme current() const = 0;
};

using ResourceFeedFactory = std::function<std::shared_ptr<ResourceFeed>(uint32_t interval_ms)>;

// ---- Terminals ----

// One running terminal: its view and its shell process. Destroying it drops the view.
class TerminalSession {
public:
    virtual ~TerminalSession() = default;
    // Asks the shell process to end; failures are ignored.
    virtual void kill() = 0;
    // The working folder the shell last reported, never cleared once set.
    virtual std::optional<std::string> reported_cwd() const = 0;
    virtual std::optional<uint32_t> process_id() const = 0;
    // The title the shell last set; empty when none.
    virtual std::string title() const = 0;
    // Takes the settings in force (font, cursor, scrollback, option-as-meta, copy-on-select).
    virtual void apply_config(const TerminalSettings& settings, const Theme& theme) = 0;
};

class TerminalLauncher {
public:
    virtual ~TerminalLauncher() = default;
    // Starts the shell of a pane in the folder. on_exit may be called (on the UI thread, outside any
    // state operation) once the shell has ended.
    virtual Result<std::unique_ptr<TerminalSession>> start(const TerminalSettings& settings, const Theme& theme,
                                                           const std::string& folder, const std::string& pane_id,
                                                           std::function<void()> on_exit) = 0;
};

// ---- Files, store and error output ----

class FileProbe {
public:
    virtual ~FileProbe() = default;
    // Links followed; a path that cannot be examined is not a folder.
    virtual bool is_directory(const std::string& path) const = 0;
    // Whether a shell could start in the folder (it may exist and still refuse this user).
    virtual bool can_enter(const std::string& path) const = 0;
    virtual std::optional<std::string> profile_folder() const = 0;
    // The working folder of a process, when the platform can tell. Called from background jobs.
    virtual std::optional<std::string> process_cwd(uint32_t pid) const = 0;
};

class StoreWriter {
public:
    virtual ~StoreWriter() = default;
    virtual Result<void> save(const StoreData& data, bool saves_blocked) = 0;
};

class ErrorSink {
public:
    virtual ~ErrorSink() = default;
    // One line; the sink adds the line end.
    virtual void line(std::string_view text) = 0;
};

// ---- Updater (the network side runs behind it) ----

class Updater {
public:
    virtual ~Updater() = default;
    // Starts the feed check in the background; the outcome comes back through the state's
    // update-status operations.
    virtual void start_check(bool manual) = 0;
    // Whether this copy was installed by the program's setup.
    virtual bool installed_copy() const = 0;
    // Starts the download, its check and the setup in the background.
    virtual void start_install(const UpdateInfo& update) = 0;
    virtual void open_download_page() = 0;
};

// The services the state is built with. None is owned; all outlive the state.
struct AppPorts {
    Scheduler* scheduler = nullptr;
    JobRunner* jobs = nullptr;
    TerminalLauncher* launcher = nullptr;
    StoreWriter* store_writer = nullptr;
    FileProbe* files = nullptr;
    ErrorSink* errors = nullptr;
    ThemeInstaller* theme = nullptr;
    ResourceFeedFactory make_resource_feed;
    Updater* updater = nullptr;
};

}  // namespace korvix
