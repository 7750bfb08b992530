// The platform-free part of the file helpers: following a chain of links.
#include <system_error>

#include "platform/files.h"
#include "util/fs_path.h"

namespace korvix::platform {
namespace fs = std::filesystem;

namespace {

// As many links as Linux follows in one path before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

}  // namespace

Result<fs::path> replace_target(const fs::path& path) {
    fs::path at = path;
    for (int hops = 0;; ++hops) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(at, ec);
        if (!fs::is_symlink(st)) {
            if (st.type() == fs::file_type::not_found) break;  // a link that leads nowhere yet
            if (ec) return Error(ec.message()).context("could not examine " + path_to_utf8(at));
            // Only a regular file is replaced through its links.
            if (at != path && !fs::is_regular_file(st)) return path;
            break;
        }
        if (hops == kMaxLinks)
            return Error("too many levels of symbolic links").context("could not follow " + path_to_utf8(path));
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) return Error(ec.message()).context("could not follow " + path_to_utf8(at));
        // Joined, not normalised: ".." must mean what the system makes of it, past linked folders too.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at;
}

}  // namespace korvix::platform
