// Runs the emulator's fuzz harness (src/terminal/tools/fuzz_terminal.cpp) without libFuzzer, with any
// compiler: first over the files and folders named on the command line (a corpus, a crashing
// input, the recorded streams of tests/data/vt), then over inputs generated from a fixed seed.
// A broken invariant aborts, so a failing input fails the run.
//
//   fuzz_terminal_replay [--generated=N] [--seed=S] [FILE|FOLDER]...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void run(const std::vector<uint8_t>& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

bool run_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
        return false;
    }
    run(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    return true;
}

// Inputs that look like terminal output often enough to reach deep into the parser: escape
// sequences with parameters, OSC strings, UTF-8, controls, and plain bytes.
std::vector<uint8_t> generate(std::mt19937_64& rng) {
    static constexpr std::string_view pieces[] = {
        "\x1b[",
        "\x1b]",
        "\x1bP",
        "\x1b\\",
        "\x07",
        ";",
        "?",
        ">",
        "1",
        "2",
        "38;2;",
        "48;5;",
        "m",
        "H",
        "J",
        "K",
        "r",
        "h",
        "l",
        "c",
        "n",
        "q",
        "S",
        "T",
        "@",
        "P",
        "X",
        "8;;",
        "http://x/",
        "\xe2\x94\x82",
        "\xcc\x88",
        "\xf0\x9f\x98\x80",
        "\xe4\xb8\xad",
        "\r\n",
        "\t",
        "\b",
        "\x1b(0",
        "\x1b(B",
        "x",
        "hello ",
        "\x1b[?1049h",
        "\x1b[?2026h",
        "\x1b[?2026l",
        "\x1b]7;file://h/tmp\x07",
        "\x1b]10;?\x07",
        "\x1b]4;1;?\x1b\\",
    };
    std::vector<uint8_t> out;
    const size_t header = 3, target = header + rng() % 1500;
    while (out.size() < target) {
        const uint64_t r = rng();
        if (out.size() < header || r % 4 == 0) {
            out.push_back(static_cast<uint8_t>(rng()));
        } else {
            const std::string_view p = pieces[r % std::size(pieces)];
            out.insert(out.end(), p.begin(), p.end());
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long generated = 1000;
    unsigned long long seed = 1;
    size_t files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--generated=", 0) == 0) {
            generated = std::strtoul(arg.c_str() + 12, nullptr, 10);
        } else if (arg.rfind("--seed=", 0) == 0) {
            seed = std::strtoull(arg.c_str() + 7, nullptr, 10);
        } else if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg)) {
                if (!entry.is_regular_file()) continue;
                if (!run_file(entry.path())) return 1;
                ++files;
            }
        } else {
            if (!run_file(arg)) return 1;
            ++files;
        }
    }
    std::mt19937_64 rng(seed);
    for (unsigned long i = 0; i < generated; ++i) run(generate(rng));
    std::printf("%zu files and %lu generated inputs passed\n", files, generated);
    return 0;
}
