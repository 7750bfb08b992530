#pragma once
// The ports that need no UI framework: the store file, the file system and standard error.
#include <filesystem>

#include "state/ports.h"

namespace korvix {

// Saves into the data folder.
class DataDirStoreWriter final : public StoreWriter {
public:
    Result<void> save(const StoreData& data, bool saves_blocked) override;
};

// Saves into a given folder (tests, and runs with an explicit folder).
class FolderStoreWriter final : public StoreWriter {
public:
    explicit FolderStoreWriter(std::filesystem::path dir) : dir_(std::move(dir)) {}
    Result<void> save(const StoreData& data, bool saves_blocked) override;

private:
    std::filesystem::path dir_;
};

class SystemFileProbe final : public FileProbe {
public:
    bool is_directory(const std::string& path) const override;
    bool can_enter(const std::string& path) const override;
    std::optional<std::string> profile_folder() const override;
    std::optional<std::string> process_cwd(uint32_t pid) const override;
};

class StderrSink final : public ErrorSink {
public:
    void line(std::string_view text) override;
};

}  // namespace korvix
