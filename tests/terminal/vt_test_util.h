/*
 * Wires a Terminal, a Processor and a Recorder together so tests can feed bytes through the
 * processor into the terminal and read back rows, cells, events and replies. The recorder is the
 * terminal's event listener, and replies are switched on, so both are captured.
 */
#pragma once
// Small harness for emulator tests: feed bytes, read rows.
#include <string>
#include <string_view>
#include <vector>

#include "terminal/vt/dump.h"
#include "terminal/vt/processor.h"
#include "terminal/vt/terminal.h"

namespace korvix::vt::testing {

struct Recorder final : EventListener {
    std::vector<EmulatorEvent> events;
    void send_event(const EmulatorEvent& e) override { events.push_back(e); }
};

struct Emu {
    Terminal term;
    Processor proc;
    Recorder rec;

    explicit Emu(size_t cols = 10, size_t rows = 4, size_t history = 100) : term(cols, rows, history) {
        term.set_event_listener(&rec);
        term.set_replies_enabled(true);
    }
    Emu& feed(std::string_view bytes) {
        proc.advance(term, bytes);
        return *this;
    }
    std::string row(int32_t line) const { return row_text(term, line); }
    // Screen rows joined with '|', trailing empty rows dropped.
    std::string screen() const {
        std::vector<std::string> rows;
        // Only the visible screen_lines rows are read; history is left out.
        for (size_t r = 0; r < term.screen_lines(); ++r) rows.push_back(row(static_cast<int32_t>(r)));
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        std::string out;
        for (size_t i = 0; i < rows.size(); ++i) {
            // A separator goes before every row but the first, so rows "ab", "", "c", "" give
            // "ab||c".
            if (i) out += '|';
            out += rows[i];
        }
        return out;
    }
    std::string replies() { return term.take_replies(); }
    Cell cell(int32_t line, uint32_t col) const { return term.cell(GridPoint{line, col}); }
};

}  // namespace korvix::vt::testing
