// The platform-free part of the file helpers: following a chain of links, and the names of
// temporary files.
#include <atomic>
#include <chrono>
#include <random>
#include <system_error>

#include "platform/files.h"
#include "platform/files_temporary.h"
#include "util/fs_path.h"

namespace korvix::platform {
namespace fs = std::filesystem;

namespace {

// As many links as Linux follows in one path before it gives up with ELOOP.
constexpr int kMaxLinks = 40;
constexpr size_t kSuffixDigits = 16;

using Native = fs::path::string_type;

Native temporary_stem(const fs::path& path) {
    fs::path stem = path.filename();
    stem += ".tmp";
    return stem.native();
}

bool is_hex_digit(fs::path::value_type c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

uint64_t random_suffix() {
    // Unpredictable where the system offers it; the count and the clock keep two calls apart
    // anyway. Exclusive creation, not the name, is what keeps a planted file out.
    static std::atomic<uint64_t> calls{0};
    uint64_t bits =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull +
        calls.fetch_add(1);
    try {
        std::random_device device;
        bits ^= (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception&) {
    }
    return bits;
}

}  // namespace

Result<fs::path> replace_target(const fs::path& path) {
    fs::path at = path;
    for (int hops = 0;; ++hops) {
        auto step = examine_name(at);
        if (!step) return step.error().context("could not examine " + path_to_utf8(at));
        if (step->kind == LinkStep::Kind::Missing) break;  // a link that leads nowhere yet
        if (step->kind == LinkStep::Kind::Regular) break;
        if (step->kind == LinkStep::Kind::Folder && at == path) break;  // the rename refuses it
        if (step->kind != LinkStep::Kind::Link) {
            // A FIFO, a device, a link to /dev/null that keeps the store from being written: what
            // someone set up stays as it is, and nothing replaces it or the link that leads there.
            return Error("not a regular file", ErrorKind::NotRegular)
                .context(at == path ? path_to_utf8(path) : path_to_utf8(path) + " leads to " + path_to_utf8(at));
        }
        if (hops == kMaxLinks)
            return Error("too many levels of symbolic links").context("could not follow " + path_to_utf8(path));
        // Joined, not normalised: ".." must mean what the system makes of it, past linked folders too.
        at = step->target.is_absolute() ? step->target : at.parent_path() / step->target;
    }
    return at;
}

bool is_temporary_name(const fs::path& name, const fs::path& path) {
    const Native stem = temporary_stem(path);
    const Native& n = name.native();
    if (n == stem) return true;  // the one name earlier editions used
    if (n.size() != stem.size() + 1 + kSuffixDigits || n.compare(0, stem.size(), stem) != 0 || n[stem.size()] != '.')
        return false;
    for (size_t i = stem.size() + 1; i < n.size(); ++i)
        if (!is_hex_digit(n[i])) return false;
    return true;
}

fs::path temporary_name(const fs::path& path) {
    static constexpr char kDigits[] = "0123456789abcdef";
    uint64_t bits = random_suffix();
    Native name = temporary_stem(path);
    name += '.';
    for (size_t i = 0; i < kSuffixDigits; ++i, bits >>= 4)
        name += static_cast<fs::path::value_type>(kDigits[bits & 15]);
    return path.parent_path() / fs::path(name);
}

void remove_temporary_leftovers(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (!is_temporary_name(p.filename(), path)) continue;
        // A save never makes a folder; one with this name is someone else's, and blocks nothing.
        std::error_code st_ec;
        if (fs::is_directory(fs::symlink_status(p, st_ec)) || st_ec) continue;
        fs::remove(p, st_ec);
    }
}

}  // namespace korvix::platform
