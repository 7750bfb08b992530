/*
 * Builds synthetic terminal output from one Mersenne Twister engine with a fixed seed, so equal
 * arguments give equal bytes on every run. Whole units (a line, or a cursor move with its text)
 * are appended until the length reaches `bytes`, so the result runs over by up to one unit, and a
 * zero count gives an empty string. The kinds differ only in what a unit holds.
 */
#pragma once
// Generated terminal output streams for the core's benchmarks (fixed seed, same bytes on
// every run).
#include <cstdint>
#include <random>
#include <string>

#include "util/utf8.h"

namespace korvix::bench {

// The enumerators' values index a four-entry cache in the throughput benchmark, so their order and
// count matter.
enum class Stream { Plain, Sgr, Unicode, Cursor };

// About `bytes` bytes of output of the given kind, for a screen `cols` wide.
inline std::string generate_stream(Stream kind, size_t bytes, unsigned cols = 200, unsigned rows = 50,
                                   uint32_t seed = 20260101) {
    std::mt19937 rng(seed);
    // Inclusive on both ends; every draw advances the shared engine, so adding a draw anywhere
    // changes all later bytes.
    auto uni = [&](unsigned lo, unsigned hi) { return std::uniform_int_distribution<unsigned>(lo, hi)(rng); };
    std::string out;
    out.reserve(bytes + 1024);
    auto word = [&]() {
        unsigned n = uni(2, 10);
        for (unsigned i = 0; i < n; ++i) out.push_back(static_cast<char>('a' + uni(0, 25)));
    };
    while (out.size() < bytes) {
        switch (kind) {
            case Stream::Plain: {
                unsigned len = uni(20, 150);
                size_t start = out.size();
                // A line grows a word at a time until it reaches `len`: with len 20, it may end at
                // 30 bytes before its CR LF.
                while (out.size() - start < len) {
                    word();
                    out.push_back(' ');
                }
                out += "\r\n";
                break;
            }
            case Stream::Sgr: {
                unsigned words = uni(4, 16);
                for (unsigned w = 0; w < words; ++w) {
                    // Five equally likely prefixes: a 256-colour foreground, a 256-colour
                    // background, a 24-bit foreground, bold or underline, and a reset.
                    switch (uni(0, 4)) {
                        case 0: out += "\x1b[38;5;" + std::to_string(uni(0, 255)) + "m"; break;
                        case 1: out += "\x1b[48;5;" + std::to_string(uni(0, 255)) + "m"; break;
                        case 2:
                            out += "\x1b[38;2;" + std::to_string(uni(0, 255)) + ";" + std::to_string(uni(0, 255)) +
                                   ";" + std::to_string(uni(0, 255)) + "m";
                            break;
                        case 3: out += uni(0, 1) ? "\x1b[1m" : "\x1b[4m"; break;
                        default: out += "\x1b[0m"; break;
                    }
                    word();
                    out.push_back(' ');
                }
                out += "\x1b[0m\r\n";
                break;
            }
            case Stream::Unicode: {
                unsigned items = uni(6, 30);
                for (unsigned i = 0; i < items; ++i) {
                    switch (uni(0, 3)) {
                        case 0:
                            for (unsigned k = uni(1, 6); k > 0; --k) utf8::append(out, uni(0x4E00, 0x9FFF));
                            break;
                        case 1: utf8::append(out, uni(0x1F600, 0x1F64F)); break;
                        case 2:
                            word();
                            out += "e\xcc\x81";  // e + combining acute
                            break;
                        default: out += "\xc3\xa9t\xc3\xa9"; break;
                    }
                    out.push_back(' ');
                }
                out += "\r\n";
                break;
            }
            case Stream::Cursor: {
                out += "\x1b[" + std::to_string(uni(1, rows)) + ";" + std::to_string(uni(1, cols)) + "H";
                word();
                // Three of the eight outcomes add an erase (to line end, of 1 to 20 characters, to
                // line start); the other five add nothing.
                switch (uni(0, 7)) {
                    case 0: out += "\x1b[K"; break;
                    case 1: out += "\x1b[" + std::to_string(uni(1, 20)) + "X"; break;
                    case 2: out += "\x1b[1K"; break;
                    default: break;
                }
                // About one cursor unit in a thousand also clears the whole screen.
                if (uni(0, 999) == 0) out += "\x1b[2J";
                break;
            }
        }
    }
    return out;
}

}  // namespace korvix::bench
