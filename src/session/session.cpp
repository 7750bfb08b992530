/*
 * Starts one terminal session. It opens a console sized from the settings, builds the shell
 * command with its hook files and environment, and spawns the shell on the console's slave side.
 * It then splits the master into a reader, a writer and a resize hook that shares the master under
 * a mutex. Hook files are written into a private runtime folder only for bash and zsh on POSIX
 * builds. The optional view builder runs last and takes what it needs from the result.
 */
#include "session/session.h"

#include <algorithm>

#include "platform/env.h"
#include "platform/process.h"
#include "platform/runtime.h"
#include "platform/shell.h"
#include "session/child_environment.h"
#include "session/shell_command.h"
#include "util/fs_path.h"

namespace korvix::session {
namespace {

#ifdef _WIN32
constexpr bool posix_shells = false;
#else
constexpr bool posix_shells = true;
#endif

// Writes the hook files that bash and zsh read at start; an empty text when they cannot be
// written (the shell then starts without the folder report).
std::string prepare_integration_folder(const std::string& program_name) {
    // Returns empty on Windows builds and for every shell except bash, zsh and fish, which leaves
    // those shells without a hook in shell_command.
    if (!posix_shells || (program_name != "bash" && program_name != "zsh" && program_name != "fish")) return {};
    auto folder = platform::private_runtime_folder();
    if (!folder) return {};
    // Nothing is written for fish, whose hook travels as an argument; the non-empty folder text
    // only lets shell_command pass its check.
    if (program_name == "bash") {
        if (!platform::write_private_file(*folder, std::string(bash_init_file), bash_init_script())) return {};
    } else if (program_name == "zsh") {
        std::error_code ec;
        auto zdir = *folder / std::string(zsh_folder);
        // The zsh hook needs its own folder because ZDOTDIR points zsh at a folder, not a file. An
        // error from either filesystem call stays in ec and abandons the hook.
        std::filesystem::create_directory(zdir, ec);
        std::filesystem::permissions(zdir, std::filesystem::perms::owner_all, ec);
        if (ec || !platform::write_private_file(zdir, ".zshenv", zsh_env_script())) return {};
    }
    return path_to_utf8(*folder);
}

// The console takes 16-bit cell counts: 0 becomes 1 and 70000 becomes 65535.
uint16_t clamp_cells(uint64_t n) { return static_cast<uint16_t>(std::clamp<uint64_t>(n, 1, 0xFFFF)); }

}  // namespace

platform::CommandSpec shell_start_command(const TerminalSettings& settings, const std::string& start_folder) {
    // A setting that looks like a path falls back to the platform default when its metadata cannot
    // be read.
    const std::string shell = choose_shell(settings.shell, platform::path_metadata_readable, platform::default_shell());
    const auto own_env = platform::own_environment();
    ShellContext context;
    context.suggestions = settings.suggestions;
    // Only presence matters here; an empty PROMPT still keeps cmd's own prompt.
    context.own_env_has_prompt = platform::find_environment_value(own_env, "PROMPT").has_value();
    context.own_zdotdir = platform::find_environment_value(own_env, "ZDOTDIR");
    // Must run before shell_command, which gives bash, zsh and fish a hook only when this folder
    // text is non-empty.
    context.integration_folder = prepare_integration_folder(shell_program_name(shell));
    platform::CommandSpec command = shell_command(shell, context);
    add_child_environment(command, own_env, KORVIX_VERSION, platform::locale_available);
    // The start folder goes in after all the environment edits.
    command.cwd = start_folder;
    return command;
}

Result<ShellStart> start_terminal_session(const TerminalSettings& settings, const TerminalPalette& palette,
                                          const std::string& start_folder, const ViewBuilder& build_view) {
    platform::ignore_write_failure_signals();
    ShellStart start;
    start.config = terminal_config_from_settings(settings, palette);

    // The size is passed rows first, then columns; the resize hook below keeps that order although
    // it receives columns first.
    auto pty = platform::open_pty({clamp_cells(start.config.rows), clamp_cells(start.config.columns)});
    if (!pty) return pty.error();

    platform::CommandSpec command = shell_start_command(settings, start_folder);
    start.program = command.program;
    auto child = pty->slave->spawn(command);
    if (!child) return child.error();
    // Any failure from here on returns the error. The ShellStart holding the already spawned child
    // is then destroyed.
    start.child = std::move(*child);
    // Once the shell is spawned on the slave side, only the master side is kept.
    pty->slave.reset();

    auto reader = pty->master->clone_reader();
    if (!reader) return reader.error();
    start.reader = std::move(*reader);
    auto writer = pty->master->take_writer();
    if (!writer) return writer.error();
    start.writer = std::move(*writer);

    start.master = std::make_shared<SharedMaster>();
    start.master->master = std::move(pty->master);
    // The hook holds a shared_ptr, so the master lives as long as any copy of the hook. The null
    // check covers a master already reset by another holder under the same lock.
    start.resize = [master = start.master](uint64_t columns, uint64_t rows) {
        std::lock_guard lock(master->mutex);
        if (master->master) (void)master->master->resize({clamp_cells(rows), clamp_cells(columns)});
    };

    // Without a builder the caller receives every part untouched.
    if (build_view) {
        if (auto built = build_view(start); !built) return built.error();
    }
    return start;
}

}  // namespace korvix::session
