#pragma once
// The store file in the data folder: loading (with the one-time import of the older edition's
// file and setting a damaged store aside) and saving through a temporary file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "model/store.h"
#include "util/result.h"

namespace korvix {

inline constexpr const char* kStoreFileName = "korvix-native.json";
// Each save writes a temporary file of its own beside the store: this name, "." and 16 hex digits.
inline constexpr const char* kStoreTempName = "korvix-native.json.tmp";
inline constexpr const char* kStoreBrokenName = "korvix-native.json.broken";
inline constexpr const char* kLegacyStoreName = "korvix.json";
// Far above any real store; a larger file is treated as damaged, never read into memory.
inline constexpr uint64_t kStoreSizeLimit = uint64_t{256} << 20;

// The roaming data folder joined with "korvix", else "./korvix".
std::filesystem::path data_dir();

// Reads and parses one file; the settings come back normalised.
Result<StoreData> read_store_file(const std::filesystem::path& path);

enum class LoadOutcome {
    Loaded,  // the store read and parsed
    // The store was damaged and moved (or copied) to the set-aside name; the note says so in one
    // line for standard error, naming both files and the reason.
    SetAside,
    Imported,  // no store; the older edition's file was read
    Defaults,  // nothing usable was found
    // The store's name leads to something that is not a regular file (a folder, a FIFO, a device),
    // or through links that cannot be followed (a loop): nothing was read or moved, and the note
    // says so in one line for standard error.
    Unreadable,
};

struct LoadedStore {
    StoreData data;
    LoadOutcome outcome = LoadOutcome::Defaults;
    std::string note;
    // A damaged store that could be neither moved nor copied aside still has the store's name:
    // saving would destroy the user's only copy, so every save of this run is refused.
    bool saves_blocked = false;
};

// Never fails: every failure ends in one of the outcomes above. Writes nothing but the set-aside.
// The note quotes the files' names and texts (a parse error quotes the store's own strings), so
// it may hold any character: whoever shows it escapes what it must.
LoadedStore load_store();
LoadedStore load_store_in(const std::filesystem::path& dir);

// Writes the whole record: folder, a new temporary file flushed to disk, rename over the store,
// folder sync.
Result<void> save_store_in(const std::filesystem::path& dir, const StoreData& data);
// The same into data_dir(), refused while the load left saves blocked.
Result<void> save_store(const StoreData& data, bool saves_blocked = false);

}  // namespace korvix
