#pragma once
// A strict JSON reader that keeps every object member in order (duplicates included), and a
// writer with the store's exact layout and number text. Both are locale-independent.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace korvix::json {

struct Position {
    uint32_t line = 1;
    uint32_t column = 1;
};

struct Value {
    enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    bool integer = false;   // number token without fraction or exponent
    bool negative = false;  // number token with a minus sign
    bool fits_u64 = false;  // integer token that fits an unsigned 64-bit value
    uint64_t uinteger = 0;  // its value when it fits
    std::string string;
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members;
    Position begin;  // first character of the value
    Position end;    // just past its last character

    const char* kind_name() const;
};

// Strict JSON: white space is space, tab, line feed and carriage return only; nothing but white
// space may follow the root value; no byte-order mark; the text must be valid UTF-8.
Result<Value> parse(std::string_view text);

// "at line L, column C", the tail of every positioned error text.
std::string where(Position p);

// Number text: shortest round trip; plain notation for decimal exponents -5..15 (integral values
// end in ".0"), exponent notation otherwise (1e+16, 1.5e-6); non-finite values as null.
std::string format_number(double v);

// Pretty writer: two-space indentation, one member or element per line, {} and [] for empty
// containers, line feeds only, no final line end. Strings are written as valid UTF-8 whatever
// bytes they hold.
class Writer {
public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name);
    void string(std::string_view s);
    void number(double v);
    void uinteger(uint64_t v);
    void boolean(bool v);
    void null();

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    struct Frame {
        bool array;
        size_t count;
    };
    void before_value();
    void newline_indent(size_t depth);
    void open(char c, bool array);
    void close(char c);
    void quoted(std::string_view s);

    std::vector<Frame> stack_;
    std::string out_;
    bool after_key_ = false;
};

}  // namespace korvix::json
