// replace_file where a file-size limit (`ulimit -f`, RLIMIT_FSIZE) stops the write, in a child
// process of its own, since the limit and the signal dispositions are the whole process's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"

namespace korvix::platform {
namespace {

namespace fs = std::filesystem;

// Makes open(O_TMPFILE) fail with EOPNOTSUPP in this process, as it does on a file system without
// unnamed files (NFS), so that replace_file takes the path of files named from the start. False
// where the system offers no such filter.
bool refuse_unnamed_files() {
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
    constexpr unsigned arch = AUDIT_ARCH_X86_64;
#else
    constexpr unsigned arch = AUDIT_ARCH_AARCH64;
#endif
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        // The flags' low half (little-endian): O_TMPFILE's own bit, without O_DIRECTORY.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    return false;
#endif
}

enum class TemporaryFile { Unnamed, Named };

void PrintTo(TemporaryFile t, std::ostream* os) { *os << (t == TemporaryFile::Unnamed ? "unnamed" : "named"); }

class FileSizeLimit : public ::testing::TestWithParam<TemporaryFile> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("korvix-files-" + std::to_string(::getpid()) + "-" +
                (GetParam() == TemporaryFile::Unnamed ? std::string("unnamed") : std::string("named")));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path dir_;
};

// How the child ended, besides 0 (the replace failed, its error on the pipe).
constexpr int kReplaced = 1;
constexpr int kNoFilter = 2;
constexpr int kChildFailed = 3;

// A save past the limit must fail like any other failed save: the program goes on, the error
// names the cause, the old file stays as it was and no part of the new one is left behind.
TEST_P(FileSizeLimit, AWritePastItFailsTheReplaceAndKeepsTheOldFile) {
    if (GetParam() == TemporaryFile::Unnamed) {
        const int fd = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) GTEST_SKIP() << dir_ << " refuses unnamed files; the named case covers this";
        ::close(fd);
    }
    const fs::path target = dir_ / "store.json";
    const std::string old_text = "{\"workspaces\": []}\n";
    std::ofstream(target, std::ios::binary) << old_text;
    constexpr rlim_t limit = 4096;
    const std::string new_text(3 * limit, 'x');

    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        if (GetParam() == TemporaryFile::Named && !refuse_unnamed_files()) ::_exit(kNoFilter);
        ignore_write_failure_signals();
        const rlimit rl{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(kChildFailed);
        const Result<void> r = replace_file(target, new_text);
        if (r) ::_exit(kReplaced);
        const std::string text = r.error().text();
        const ssize_t put = ::write(report[1], text.data(), text.size());
        ::_exit(put == static_cast<ssize_t>(text.size()) ? 0 : kChildFailed);
    }
    ::close(report[1]);
    std::string error;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n > 0) {
            error.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(report[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    ASSERT_FALSE(WIFSIGNALED(status)) << "the save ended the process with signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoFilter) GTEST_SKIP() << "no seccomp filter here to refuse unnamed files";
    ASSERT_NE(WEXITSTATUS(status), kReplaced) << "a file past the limit was written";
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child could not set the limit or report";
    EXPECT_NE(error.find(dir_.string()), std::string::npos) << error;
    EXPECT_TRUE(error.ends_with(": File too large")) << error;
    EXPECT_EQ(read(target), old_text);
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path());
    EXPECT_EQ(names, std::vector<fs::path>{target}) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(TemporaryFiles, FileSizeLimit, ::testing::Values(TemporaryFile::Unnamed, TemporaryFile::Named),
                         [](const ::testing::TestParamInfo<TemporaryFile>& info) {
                             return info.param == TemporaryFile::Unnamed ? "Unnamed" : "Named";
                         });

}  // namespace
}  // namespace korvix::platform
