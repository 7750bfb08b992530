// Runs the fuzz harness without libFuzzer, with any compiler: over the given files (a folder
// stands for the files in it), then over generated inputs when asked. It replays a crash file
// found by the fuzzer, and the test suite runs it over the emulator's fixtures.
//   korvix-fuzz-replay [--generated COUNT] [FILE|FOLDER]...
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

void run(const std::string& bytes) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool run_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    run(std::string(std::istreambuf_iterator<char>(in), {}));
    return true;
}

// Inputs built from pieces of control sequences, so that the harness gets past plain text.
std::string generated(std::mt19937& rng) {
    static const std::vector<std::string_view> pieces = {
        "\x1b[", "\x1b]", "\x1b]8;;http://a/", "\x1b]8;id=x;", "\x07", "\x1b\\", "\x1bP", "\x1b(0", "\x1b(B",
        "\x1b[?1049h", "\x1b[?1049l", "\x1b[?2026h", "\x1b[?2026l", "\x1b[2J", "\x1b[3J", "\x1b[K", "\x1b[1K",
        "\x1b[5X", "\x1b[4h", "\x1b[4l", "\x1b[3;5r", "\x1b" "M", "\x1b" "D", "\x1b" "7", "\x1b" "8", "\x1b" "c",
        "\r\n", "\t", "\b", ";", "0", "1", "9", "m", "H", "J", "@", "P", "L", "M", "S", "T", "b",
        "e\xcc\x81", "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\xef\xb8\x8f", "\xe2\x80\x8d", "\xff", "abc", "x",
    };
    std::string out;
    // The harness reads the grid size and history from the first three bytes.
    for (int i = 0; i < 3; ++i) out.push_back(static_cast<char>(rng() & 0xFF));
    const size_t n = 1 + rng() % 300;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = rng();
        if (r % 4 == 0) out.push_back(static_cast<char>(r >> 8));
        else out += pieces[(r >> 8) % pieces.size()];
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    size_t count = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--generated" && i + 1 < argc) {
            const unsigned long n = std::strtoul(argv[++i], nullptr, 10);
            std::mt19937 rng(20240611);
            for (unsigned long k = 0; k < n; ++k, ++count) run(generated(rng));
            continue;
        }
        const std::filesystem::path path(arg);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) {
                    ok = run_file(entry.path()) && ok;
                    ++count;
                }
        } else {
            ok = run_file(path) && ok;
            ++count;
        }
    }
    std::printf("%zu inputs ran without a fault\n", count);
    return ok ? 0 : 1;
}
