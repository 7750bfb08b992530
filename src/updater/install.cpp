/*
 * Downloads an update's setup file into a fresh folder under the temporary folder, checks its
 * SHA-512 digest and starts it detached, but only for a copy that its setup installed. FileSink
 * receives the HTTP body from http_get: begin() creates the file, chunk() writes, hashes, counts
 * and publishes the percent, and finish() closes the file and compares digests. download_update
 * must call ensure_created() before finish(), because an empty body never calls begin(). The
 * sink's destructor deletes the file unless finish() matched, so every early return leaves no
 * unverified file behind.
 */
#include "updater/install.h"

#include <memory>
#include <system_error>

#include "platform/detached.h"
#include "platform/new_file.h"
#include "platform/paths.h"
#include "updater/digest.h"
#include "updater/feed.h"
#include "updater/http.h"

namespace korvix::updater {
namespace {

Result<int64_t> unix_nanoseconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A negative duration since the epoch would put a negative number into the folder name, so it
    // is refused here.
    if (since.count() < 0) return Error("the system clock is set before 1970");
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

Result<std::filesystem::path> own_program(const InstallOptions& options) {
    // The hook in the options lets a caller supply the program path in place of the platform's
    // answer.
    return options.own_program ? options.own_program() : platform::own_executable();
}

// Streams the body into a new file, hashing exactly the bytes written.
class FileSink final : public BodySink {
public:
    FileSink(const UpdateInfo& info, ProgressCell& progress, const InstallOptions& options)
        : info_(info), progress_(progress), options_(options) {}

    // Runs on every exit from download_update, including failed http_get calls and digest
    // mismatches.
    ~FileSink() override { discard(); }

    Result<void> begin(int64_t length) override {
        length_ = length;
        return create();
    }

    Result<void> chunk(std::string_view bytes) override {
        // curl hands over at most its buffer size per call; keep to one 64 KiB step regardless.
        while (!bytes.empty()) {
            const std::string_view step = bytes.substr(0, kDownloadBufferBytes);
            // A write error stops at once; bytes already written stay counted and hashed, but the
            // destructor removes the file.
            if (Result<void> r = file_->write(step); !r) return r;
            sha_.update(step);
            count_ += step.size();
            bytes.remove_prefix(step.size());
        }
        // A length of 0 or the initial -1 means the size is unknown, and the progress cell is then
        // left unchanged.
        if (length_ > 0) {
            // For example, 32768 of 65536 bytes gives 50; a server that sends more than it
            // announced is held at 100.
            const uint64_t percent = std::min<uint64_t>(count_ * 100 / static_cast<uint64_t>(length_), 100);
            progress_.store(static_cast<uint8_t>(percent), std::memory_order_relaxed);
        }
        return {};
    }

    // An empty body never reaches begin(): the file is made all the same.
    Result<void> ensure_created() { return file_ ? Result<void>() : create(); }

    // Closes the file and compares digests; the path when they match. A mismatch deletes the file.
    Result<std::filesystem::path> finish() {
        // Requires file_ to be set, which download_update guarantees by calling ensure_created()
        // first.
        if (Result<void> r = file_->close(); !r) return r.error();
        // Returning before keep_ is set lets the destructor delete the mismatched file.
        if (sha_.finish_base64() != info_.sha512) return Error(std::string(kChecksumMismatch));
        keep_ = true;
        return path_;
    }

private:
    Result<void> create() {
        auto ns = unix_nanoseconds();
        if (!ns) return ns.error();
        std::filesystem::path temp;
        if (options_.temp_folder) {
            temp = *options_.temp_folder;
        } else {
            auto t = platform::temp_folder();
            if (!t) return t.error();
            temp = *t;
        }
        // The process id together with the current time in nanoseconds makes the name differ
        // between runs and between processes.
        const std::filesystem::path folder = temp / download_folder_name(platform::current_process_id(), *ns);
        if (Result<void> r = platform::create_new_private_folder(folder); !r) return r;
        // The extension is taken from the update's URL.
        std::filesystem::path path = folder / ("update." + download_extension(info_.url));
        auto file = platform::create_new_file(path);
        if (!file) return file.error();
        // file_ and path_ are only set once the file exists, so discard() never removes a path it
        // did not create.
        file_ = std::move(*file);
        path_ = std::move(path);
        return {};
    }

    // The file is never started after a failure; do not leave it behind either. The folder stays.
    void discard() {
        // A kept file or a sink that never created a file has nothing to remove.
        if (keep_ || !file_) return;
        (void)file_->close();
        std::error_code ec;
        // The error code form keeps remove from throwing inside a destructor.
        std::filesystem::remove(path_, ec);
    }

    const UpdateInfo& info_;
    ProgressCell& progress_;
    const InstallOptions& options_;
    int64_t length_ = -1;
    uint64_t count_ = 0;
    Sha512 sha_;
    std::unique_ptr<platform::NewFile> file_;
    std::filesystem::path path_;
    bool keep_ = false;
};

}  // namespace

std::string download_folder_name(uint64_t pid, int64_t unix_ns) {
    return "korvix-update-" + std::to_string(pid) + "-" + std::to_string(unix_ns);
}

Result<std::filesystem::path> download_update(const UpdateInfo& info, ProgressCell& progress,
                                              const InstallOptions& options, const std::atomic<bool>* cancelled) {
    HttpOptions http;
    http.rule = AddressRule::Download;
    http.stall_limit = options.stall_limit;
    http.body_limit = options.download_limit;
    http.cancelled = cancelled;
    FileSink sink(info, progress, options);
    if (auto failure = http_get(info.url, http, sink)) {
        // Errors from the body stage are passed on as they are; all other failures get the
        // download context added.
        if (failure->stage == HttpFailure::Stage::Body) return failure->error;
        return failure->error.context("could not download the update");
    }
    if (Result<void> r = sink.ensure_created(); !r) return r.error();
    return sink.finish();
}

bool installed_by_setup(const std::filesystem::path& program) {
    // A bare file name has no folder to look in, so it is not treated as installed.
    if (!program.has_parent_path()) return false;
    std::error_code ec;
    const auto status = std::filesystem::status(program.parent_path() / std::string(kUninstallerName), ec);
    // Any status error, including a missing uninstaller, counts as not installed.
    return !ec && std::filesystem::is_regular_file(status);
}

bool running_copy_installed_by_setup(const InstallOptions& options) {
    auto self = own_program(options);
    return self && installed_by_setup(*self);
}

Result<void> start_setup(const std::filesystem::path& setup, const std::filesystem::path& own) {
    // The check is repeated here against the running program, just before the setup is launched.
    if (!installed_by_setup(own)) return Error(std::string(kNotInstalledBySetup));
    if (Result<void> r = platform::start_detached(setup, {"/S", "/UPDATE"}); !r)
        return r.error().context("could not start the setup");
    return {};
}

Result<void> install_update(const UpdateInfo& info, ProgressCell& progress, const InstallOptions& options,
                            const std::atomic<bool>* cancelled) {
    auto file = download_update(info, progress, options, cancelled);
    if (!file) return file.error();
    // A cancel that arrives after the download has finished still stops the setup from starting;
    // the verified file is kept.
    if (cancelled && cancelled->load()) return Error("cancelled");
    auto own = own_program(options);
    if (!own) return own.error();
    return start_setup(*file, *own);
}

}  // namespace korvix::updater
