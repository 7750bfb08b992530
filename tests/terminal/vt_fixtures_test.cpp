// Recorded byte streams against the screens a reference terminal (tmux 3.3a, 80 x 24) showed
// for the same bytes. tests/data/vt/README.md tells how they were recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "terminal/terminal.h"
#include "terminal/vt/dump.h"
#include "util/fs_path.h"

namespace korvix {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path vt_data() { return path_from_utf8(KORVIX_TEST_DATA) / "vt"; }

std::vector<std::string> fixture_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(vt_data()))
        if (entry.path().extension() == ".in") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Feeds the bytes in chunks of the sizes `next` gives, like the reader thread does.
template <typename Next>
std::string screen_after(const std::string& bytes, Next next) {
    auto events = std::make_shared<TerminalEventQueue>();
    TerminalCore core(80, 24, events, 10000, CursorStyle::Block, false);
    size_t i = 0;
    while (i < bytes.size()) {
        size_t n = std::min(next(), bytes.size() - i);
        core.process_output(std::string_view(bytes).substr(i, n));
        i += n;
    }
    core.flush_sync();
    std::lock_guard lock(core.mutex());
    EXPECT_EQ(core.term().check_invariants(), std::nullopt);
    return vt::dump_screen(core.term());
}

class Recorded : public ::testing::TestWithParam<std::string> {};

TEST_P(Recorded, MatchesReferenceScreen) {
    const fs::path base = vt_data() / GetParam();
    const std::string bytes = read_file(fs::path(base) += ".in");
    const std::string expected = read_file(fs::path(base) += ".screen");
    ASSERT_FALSE(expected.empty()) << "missing " << base << ".screen";
    EXPECT_EQ(screen_after(bytes, [] { return size_t{4096}; }), expected);
    // Split invariance on real program output: byte by byte and random reads.
    EXPECT_EQ(screen_after(bytes, [] { return size_t{1}; }), expected);
    std::mt19937 rng(42);
    EXPECT_EQ(screen_after(bytes, [&] { return size_t{1} + rng() % 300; }), expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Recorded, ::testing::ValuesIn(fixture_names()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace korvix
