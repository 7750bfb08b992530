#pragma once
// VT500-style escape-sequence parser: classifies a byte stream (UTF-8) into
// print / execute / CSI / ESC / OSC / DCS events. It gives no meaning to any sequence.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvix::vt {

// CSI parameters. Colon-separated sub-parameters are kept in the same flat list with a
// marker, so "38:2::1:2:3" and "38;2;1;2;3" can both be read.
class Params {
public:
    static constexpr size_t max_count = 32;
    static constexpr uint16_t max_value = 65535;

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The value at i, or `def` when the parameter is missing or 0-and-omitted.
    uint16_t at(size_t i, uint16_t def = 0) const {
        if (i >= count_ || !(present_ & (uint64_t{1} << i))) return def;
        return values_[i];
    }
    // Like at(), but an explicit 0 also becomes `def` (the "0 means 1" rule of cursor moves).
    uint16_t at_nz(size_t i, uint16_t def) const {
        uint16_t v = at(i, def);
        return v == 0 ? def : v;
    }
    bool present(size_t i) const { return i < count_ && (present_ & (uint64_t{1} << i)); }
    // True when parameter i was introduced by ':' (a sub-parameter of the one before).
    bool is_sub(size_t i) const { return i < count_ && (sub_ & (uint64_t{1} << i)); }

    void clear() {
        count_ = 0;
        present_ = 0;
        sub_ = 0;
        overflow_ = false;
        started_ = false;
        current_ = 0;
        next_is_sub_ = false;
        current_present_ = false;
    }
    void push_digit(uint8_t d) {
        started_ = true;
        current_present_ = true;
        current_ = current_ * 10 + d;
        if (current_ > max_value) current_ = max_value;
    }
    void separator(bool colon) {
        // The slot before the separator exists even when it holds no digits.
        started_ = true;
        finish();
        started_ = true;  // the separator opens the next slot
        next_is_sub_ = colon;
    }
    // Consumes digits and ';' from p; returns how many bytes it took.
    size_t scan(const uint8_t* p, size_t len) {
        size_t i = 0;
        uint32_t cur = current_;
        bool present = current_present_;
        bool started = started_;
        for (; i < len; ++i) {
            const uint8_t b = p[i];
            if (static_cast<uint8_t>(b - '0') < 10) {
                cur = cur * 10 + (b - '0');
                if (cur > max_value) cur = max_value;
                present = started = true;
            } else if (b == ';') {
                current_ = cur;
                current_present_ = present;
                started_ = true;
                finish();
                cur = 0;
                present = false;
                started = true;
            } else {
                break;
            }
        }
        current_ = cur;
        current_present_ = present;
        started_ = started;
        return i;
    }
    void finish() {
        if (!started_) return;
        if (count_ < max_count) {
            values_[count_] = static_cast<uint16_t>(current_);
            if (current_present_) present_ |= uint64_t{1} << count_;
            if (next_is_sub_) sub_ |= uint64_t{1} << count_;
            ++count_;
        } else {
            overflow_ = true;
        }
        started_ = false;
        current_ = 0;
        current_present_ = false;
        next_is_sub_ = false;
    }

private:
    uint16_t values_[max_count] = {};
    uint64_t present_ = 0;
    uint64_t sub_ = 0;
    uint8_t count_ = 0;
    bool started_ = false;  // a parameter slot is open
    bool overflow_ = false;
    uint32_t current_ = 0;
    bool next_is_sub_ = false;
    bool current_present_ = false;
};

// Receives the parser's events.
class Handler {
public:
    virtual ~Handler() = default;
    // A run of printable ASCII bytes (0x20..0x7E).
    virtual void print_ascii(const char* s, size_t n) = 0;
    virtual void print(char32_t cp) = 0;
    // A run of printable characters (ASCII and decoded UTF-8 mixed).
    virtual void print_run(const char32_t* s, size_t n) {
        for (size_t i = 0; i < n; ++i) print(s[i]);
    }
    virtual void execute(uint8_t c) = 0;
    // private_marker is one of ? > < = or 0.
    virtual void csi_dispatch(const Params& p, std::string_view intermediates, char private_marker, char final) = 0;
    virtual void esc_dispatch(std::string_view intermediates, char final) = 0;
    // bel: the string ended with BEL (replies use the same terminator).
    virtual void osc_dispatch(std::string_view payload, bool bel) = 0;
    // After a CSI dispatch the parser asks whether it should stop and return control to
    // its caller (synchronized updates divert the rest of the bytes).
    virtual bool pause_requested() const { return false; }
};

class Parser {
public:
    // Upper bound of an OSC payload; a longer one is dropped whole.
    static constexpr size_t osc_max = 1u << 20;

    // Feeds bytes; returns how many were consumed (all, unless the handler asked to pause).
    size_t advance(Handler& h, const char* data, size_t len);
    size_t advance(Handler& h, std::string_view s) { return advance(h, s.data(), s.size()); }

private:
    enum class State : uint8_t {
        Ground,
        Escape,
        EscapeIntermediate,
        CsiEntry,
        CsiParam,
        CsiIntermediate,
        CsiIgnore,
        DcsEntry,
        DcsParam,
        DcsIntermediate,
        DcsPassthrough,
        DcsIgnore,
        OscString,
        SosPmApcString,
    };

    void to_escape();
    void collect(uint8_t b);
    void byte(Handler& h, uint8_t b);
    void utf8_byte(Handler& h, uint8_t b);
    void osc_end(Handler& h, bool bel);

    State state_ = State::Ground;
    Params params_;
    char intermediates_[4] = {};
    uint8_t n_intermediates_ = 0;
    bool intermediates_overflow_ = false;
    char private_ = 0;
    std::string osc_;
    bool osc_overflow_ = false;
    // UTF-8 decoder state, kept across calls.
    uint8_t utf8_need_ = 0;
    uint8_t utf8_lo_ = 0x80, utf8_hi_ = 0xBF;
    char32_t utf8_cp_ = 0;
};

}  // namespace korvix::vt
