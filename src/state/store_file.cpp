#include "state/store_file.h"

#include <system_error>

#include "platform/files.h"
#include "platform/folders.h"
#include "util/fs_path.h"
#include "util/utf8.h"

namespace korvix {
namespace fs = std::filesystem;

fs::path data_dir() {
    const auto roaming = platform::roaming_data_folder();
    return (roaming ? *roaming : fs::path(".")) / "korvix";
}

namespace {

bool present(const fs::path& p) {
    std::error_code ec;
    const auto st = fs::status(p, ec);
    return !ec && fs::exists(st);
}

// The cause given for a path that is not a regular file (a FIFO, a device, a folder).
constexpr const char* kNotRegular = "not a regular file";

Result<std::string> read_all(const fs::path& path) {
    platform::FileRead r = platform::read_regular_file(path, kStoreSizeLimit);
    const std::string what = "could not read " + path_to_utf8(path);
    switch (r.status) {
        case platform::FileRead::Status::Read: return std::move(r.bytes);
        case platform::FileRead::Status::NotRegular: return Error(kNotRegular, ErrorKind::NotRegular).context(what);
        case platform::FileRead::Status::TooLarge: return Error("larger than 256 MiB").context(what);
        case platform::FileRead::Status::Failed: break;
    }
    return Error(r.error).context(what);
}

// The reason alone: the outer message only repeats the path.
std::string reason(const Error& e) {
    std::string out;
    for (const std::string& cause : e.causes()) out += (out.empty() ? "" : ": ") + cause;
    return out.empty() ? e.text() : out;
}

// Why the store's name cannot be followed; for a link, where it leads, as the save's line says.
std::string target_reason(const fs::path& store, const Error& e) {
    const std::string lead = path_to_utf8(store) + " leads to ";
    if (e.kind() == ErrorKind::NotRegular && e.message().rfind(lead, 0) == 0)
        return "it leads to " + e.message().substr(lead.size()) + ": " + reason(e);
    return reason(e);
}

std::string unreadable_note(const fs::path& path, const std::string& why = kNotRegular) {
    return "could not load " + path_to_utf8(path) + ": " + why + "; starting from the defaults and leaving it in place";
}

// A damaged store is moved aside; when it cannot be moved, its bytes are copied aside.
bool set_aside(const fs::path& store, const fs::path& broken) {
    std::error_code ec;
    // The set-aside name may already hold these very bytes: the store is a link that leads there,
    // or another hard link of that file. Moving the store's name over it would put the link in
    // place of the file and lose them; taking the store's name away is all there is to do. (A
    // link at the set-aside name that leads to the regular store is replaced by the move below.)
    if (fs::equivalent(store, broken, ec)) {
        const auto at_broken = platform::examine_name(broken);
        if (platform::is_symbolic_link(store) || (at_broken && at_broken->kind == platform::LinkStep::Kind::Regular))
            return fs::remove(store, ec) && !ec;
    }
    ec.clear();
    fs::rename(store, broken, ec);
    if (!ec) return true;
    ec.clear();
    if (fs::is_regular_file(store, ec)) {
        // The copy makes a file of its own: a link at the set-aside name is not written through.
        std::error_code link_ec;
        if (platform::is_symbolic_link(broken)) fs::remove(broken, link_ec);
        fs::copy_file(store, broken, fs::copy_options::overwrite_existing, ec);
        return !ec;
    }
    return false;
}

}  // namespace

Result<StoreData> read_store_file(const fs::path& path) {
    auto text = read_all(path);
    if (!text) return text.error();
    auto data = StoreData::deserialize(*text);
    if (!data) return data.error().context("could not parse " + path_to_utf8(path));
    data->settings = Settings::normalize(data->settings);
    return data;
}

LoadedStore load_store() { return load_store_in(data_dir()); }

LoadedStore load_store_in(const fs::path& dir) {
    LoadedStore out;
    const fs::path store = dir / kStoreFileName;
    // The name may be a link, or a chain of them, that cannot be followed (a loop) or that leads
    // to something other than a regular file: that is no missing store, and every save fails on it.
    const auto target = platform::replace_target(store);
    if (!target) {
        out.outcome = LoadOutcome::Unreadable;
        out.note = unreadable_note(store, target_reason(store, target.error()));
        return out;
    }
    // A link that leads nowhere yet is no store: the first save makes its file.
    const auto end = platform::examine_name(*target);
    if (end && end->kind != platform::LinkStep::Kind::Missing) {
        auto data = read_store_file(store);
        if (data) {
            out.data = std::move(data).value();
            out.outcome = LoadOutcome::Loaded;
            out.note = "loaded " + path_to_utf8(store);
            return out;
        }
        if (data.error().kind() == ErrorKind::NotRegular) {
            // A FIFO or a device is not a damaged store: there is nothing to keep, and moving it
            // would disturb whatever put it there.
            out.outcome = LoadOutcome::Unreadable;
            out.note = unreadable_note(store);
            return out;
        }
        out.outcome = LoadOutcome::SetAside;
        const fs::path broken = dir / kStoreBrokenName;
        const std::string head = "could not load " + path_to_utf8(store) + ": " + reason(data.error());
        if (set_aside(store, broken)) {
            out.note = head + "; starting from the defaults and setting it aside as " + path_to_utf8(broken);
        } else {
            out.saves_blocked = true;
            out.note = head + "; starting from the defaults; it could not be set aside as " + path_to_utf8(broken) +
                       ", so nothing is saved";
        }
        return out;
    }
    const fs::path legacy = dir / kLegacyStoreName;
    if (present(legacy)) {
        auto data = read_store_file(legacy);
        if (data) {
            out.data = std::move(data).value();
            out.outcome = LoadOutcome::Imported;
            out.note = "imported " + path_to_utf8(legacy);
            return out;
        }
        if (data.error().kind() == ErrorKind::NotRegular) {
            out.outcome = LoadOutcome::Unreadable;
            out.note = unreadable_note(legacy);
            return out;
        }
        out.note = data.error().text();
        return out;
    }
    out.note = "no store in " + path_to_utf8(dir);
    return out;
}

Result<void> save_store_in(const fs::path& dir, const StoreData& data) {
    if (auto r = platform::create_folders(dir); !r)
        return r.error().context("could not create the folder " + path_to_utf8(dir));
    const std::string text = data.serialize();
    // A store that is a link (into a dotfiles repository, say) stays one: the file at its end is
    // replaced, through a temporary file beside it, so the rename stays within one folder.
    const auto target = platform::replace_target(dir / kStoreFileName);
    if (!target) return target.error();
    const fs::path folder = target->parent_path();
    if (!folder.empty() && folder != dir) {
        // A link that leads nowhere yet: its file is made where it points, its folder too.
        if (auto r = platform::create_folders(folder); !r)
            return r.error().context("could not create the folder " + path_to_utf8(folder));
    }
    return platform::replace_file(*target, text);
}

Result<void> save_store(const StoreData& data, bool saves_blocked) {
    if (saves_blocked) return Error("the damaged store could not be set aside");
    return save_store_in(data_dir(), data);
}

}  // namespace korvix
