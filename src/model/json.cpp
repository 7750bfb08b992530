/*
 * Reads JSON text into a Value tree and writes values back in one fixed pretty layout. parse first
 * checks the whole text is valid UTF-8. A recursive-descent Parser then walks it with one byte
 * cursor, tracking line and column and keeping only the first failure; each Value records where it
 * begins and ends. format_number turns a double into the shortest text that reads back to it.
 * Writer appends tokens to one string while a stack of open containers decides commas, line breaks
 * and indentation.
 */
#include "model/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "util/utf8.h"

namespace korvix::json {

// Each name carries its article, ready to read inside a sentence.
const char* Value::kind_name() const {
    switch (kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return "a boolean";
        case Kind::Number: return "a number";
        case Kind::String: return "a string";
        case Kind::Array: return "an array";
        case Kind::Object: return "an object";
    }
    return "a value";
}

std::string where(Position p) { return "at line " + std::to_string(p.line) + ", column " + std::to_string(p.column); }

namespace {

// Deep nesting is never a store or a feed; it only exhausts the stack.
constexpr int kMaxDepth = 256;

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    Result<Value> run() {
        skip_ws();
        Value root;
        if (!value(root, 0)) return Error(error_);
        skip_ws();
        if (i_ != s_.size()) return Error("trailing characters " + where(pos()));
        return root;
    }

private:
    std::string_view s_;
    size_t i_ = 0;
    uint32_t line_ = 1;
    // Columns count bytes from here, so a multibyte character moves the column by more than one.
    size_t line_start_ = 0;
    std::string error_;

    Position pos() const { return {line_, static_cast<uint32_t>(i_ - line_start_ + 1)}; }

    // Only the first failure is kept, at the position where it was detected. Returning false lets
    // each caller write return fail(...) and unwind without overwriting it.
    bool fail(std::string msg) {
        if (error_.empty()) error_ = msg + " " + where(pos());
        return false;
    }

    void skip_ws() {
        while (i_ < s_.size()) {
            const char c = s_[i_];
            // Line feeds are counted only here: raw control bytes are rejected inside strings, so
            // no line break is consumed elsewhere.
            if (c == '\n') {
                ++i_;
                ++line_;
                line_start_ = i_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++i_;
            } else {
                break;
            }
        }
    }

    bool literal(std::string_view word) {
        // substr stops at the end of the text, so a cut-off word such as tru fails as a mismatch.
        if (s_.substr(i_, word.size()) != word) return fail("expected value");
        i_ += word.size();
        return true;
    }

    bool value(Value& v, int depth) {
        v.begin = pos();
        if (i_ >= s_.size()) return fail("EOF while parsing a value");
        bool ok;
        switch (s_[i_]) {
            case '{': ok = object(v, depth); break;
            case '[': ok = array(v, depth); break;
            case '"':
                v.kind = Value::Kind::String;
                ok = string(v.string);
                break;
            case 't':
                v.kind = Value::Kind::Bool;
                v.boolean = true;
                ok = literal("true");
                break;
            case 'f':
                v.kind = Value::Kind::Bool;
                v.boolean = false;
                ok = literal("false");
                break;
            case 'n':
                v.kind = Value::Kind::Null;
                ok = literal("null");
                break;
            default:
                if (s_[i_] == '-' || (s_[i_] >= '0' && s_[i_] <= '9')) {
                    ok = number(v);
                } else {
                    ok = fail("expected value");
                }
        }
        v.end = pos();
        return ok;
    }

    bool object(Value& v, int depth) {
        // The root is at depth 0, so at most 256 levels of objects and arrays nest.
        if (depth >= kMaxDepth) return fail("nesting too deep");
        v.kind = Value::Kind::Object;
        ++i_;
        skip_ws();
        if (i_ < s_.size() && s_[i_] == '}') {
            ++i_;
            return true;
        }
        for (;;) {
            skip_ws();
            if (i_ >= s_.size()) return fail("EOF while parsing an object");
            // The empty object returned above, so a closing brace where a key belongs can only
            // follow a comma.
            if (s_[i_] != '"') return fail(s_[i_] == '}' ? "trailing comma" : "key must be a string");
            std::string key;
            if (!string(key)) return false;
            skip_ws();
            if (i_ >= s_.size() || s_[i_] != ':') return fail("expected `:`");
            ++i_;
            skip_ws();
            // Members are appended in text order and never merged, so a repeated key appears
            // twice.
            v.members.emplace_back(std::move(key), Value{});
            if (!value(v.members.back().second, depth + 1)) return false;
            skip_ws();
            if (i_ >= s_.size()) return fail("EOF while parsing an object");
            if (s_[i_] == ',') {
                ++i_;
                continue;
            }
            if (s_[i_] == '}') {
                ++i_;
                return true;
            }
            return fail("expected `,` or `}`");
        }
    }

    bool array(Value& v, int depth) {
        if (depth >= kMaxDepth) return fail("nesting too deep");
        v.kind = Value::Kind::Array;
        ++i_;
        skip_ws();
        if (i_ < s_.size() && s_[i_] == ']') {
            ++i_;
            return true;
        }
        for (;;) {
            skip_ws();
            if (i_ < s_.size() && s_[i_] == ']') return fail("trailing comma");
            v.items.emplace_back();
            if (!value(v.items.back(), depth + 1)) return false;
            skip_ws();
            if (i_ >= s_.size()) return fail("EOF while parsing an array");
            if (s_[i_] == ',') {
                ++i_;
                continue;
            }
            if (s_[i_] == ']') {
                ++i_;
                return true;
            }
            return fail("expected `,` or `]`");
        }
    }

    bool hex4(uint32_t& out) {
        if (i_ + 4 > s_.size()) return fail("EOF while parsing a string");
        out = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return fail("invalid escape");
        }
        return true;
    }

    bool string(std::string& out) {
        ++i_;  // opening quote
        for (;;) {
            // Copy plain runs at once; the text was checked for valid UTF-8 before parsing.
            const size_t start = i_;
            // Bytes from 0x80 up pass thanks to the unsigned cast. A run stops at a quote, a
            // backslash or a control byte below 0x20.
            while (i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\\' && static_cast<unsigned char>(s_[i_]) >= 0x20)
                ++i_;
            out.append(s_.substr(start, i_ - start));
            if (i_ >= s_.size()) return fail("EOF while parsing a string");
            const char c = s_[i_];
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c != '\\') return fail("control character in string");
            ++i_;
            if (i_ >= s_.size()) return fail("EOF while parsing a string");
            const char e = s_[i_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone trailing surrogate");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        uint32_t lo = 0;
                        if (s_.substr(i_, 2) != "\\u") return fail("lone leading surrogate");
                        i_ += 2;
                        if (!hex4(lo)) return false;
                        if (lo < 0xDC00 || lo > 0xDFFF) return fail("lone leading surrogate");
                        // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x10000 +
                        // 0xF400 + 0x200 = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    }
                    utf8::append(out, static_cast<char32_t>(cp));
                    break;
                }
                default: return fail("invalid escape");
            }
        }
    }

    bool digits() {
        const size_t start = i_;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        return i_ > start;
    }

    bool number(Value& v) {
        v.kind = Value::Kind::Number;
        const size_t start = i_;
        if (s_[i_] == '-') {
            v.negative = true;
            ++i_;
        }
        if (i_ >= s_.size() || s_[i_] < '0' || s_[i_] > '9') return fail("invalid number");
        // A zero integer part must stand alone: 0 and 0.5 pass, 01 fails.
        if (s_[i_] == '0') {
            ++i_;
            if (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') return fail("invalid number: leading zero");
        } else {
            digits();
        }
        const size_t int_end = i_;
        bool frac = false, exp = false;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (!digits()) return fail("invalid number");
            frac = true;
        }
        long long exponent = 0;
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            bool exp_negative = false;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) exp_negative = s_[i_++] == '-';
            const size_t exp_start = i_;
            if (!digits()) return fail("invalid number");
            // Accumulation stops once the value reaches 100000, far past any double's range, so a
            // long run of exponent digits cannot overflow. The cursor has already passed all of
            // them.
            for (size_t k = exp_start; k < i_ && exponent < 100000; ++k) exponent = exponent * 10 + (s_[k] - '0');
            if (exp_negative) exponent = -exponent;
            exp = true;
        }
        // integer describes the text, not the value: 1.0 and 1e2 are not integers.
        v.integer = !frac && !exp;
        const std::string_view token = s_.substr(start, i_ - start);
        const auto res = std::from_chars(token.data(), token.data() + token.size(), v.number);
        // from_chars reports result_out_of_range for magnitudes both too large and too small, and
        // stores no value, so this branch works out which case holds.
        if (res.ec == std::errc::result_out_of_range) {
            // Decimal exponent of the first significant digit decides overflow or underflow.
            const std::string_view mant =
                s_.substr(start + (v.negative ? 1 : 0), int_end - start - (v.negative ? 1 : 0));
            long long e10;
            size_t nz = mant.find_first_not_of('0');
            if (nz != std::string_view::npos) {
                // For 12e400, mant is 12 with its first nonzero at 0, so e10 = 2 - 0 - 1 + 400 =
                // 401, which fails. For 5e-400, e10 = -400, which reads as zero.
                e10 = static_cast<long long>(mant.size() - nz) - 1 + exponent;
            } else {
                const size_t dot = int_end + 1;
                const std::string_view fr =
                    frac ? s_.substr(dot, s_.find_first_not_of("0123456789", dot) - dot) : std::string_view{};
                const size_t fnz = fr.find_first_not_of('0');
                // With a zero integer part the fraction decides: 0.001e-400 has its first nonzero
                // fraction digit at index 2, so e10 = -2 - 1 - 400 = -403, and -1e-400 reads as
                // -0.0.
                e10 = (fnz == std::string_view::npos ? 0 : -static_cast<long long>(fnz) - 1) + exponent;
            }
            if (e10 > 0) return fail("number out of range");
            v.number = v.negative ? -0.0 : 0.0;
        } else if (res.ec != std::errc()) {
            return fail("invalid number");
        }
        // A token with a minus sign, -0 included, is never an unsigned number.
        if (v.integer && !v.negative) {
            // A whole number above 18446744073709551615 leaves fits_u64 false but keeps its double
            // value.
            const auto r = std::from_chars(token.data(), token.data() + token.size(), v.uinteger);
            v.fits_u64 = r.ec == std::errc();
        }
        return true;
    }
};

}  // namespace

Result<Value> parse(std::string_view text) {
    // Checking first lets the string reader copy byte runs without decoding them. A leading
    // byte-order mark is valid UTF-8 but fails as an expected value.
    if (!utf8::valid(text)) return Error("invalid UTF-8");
    return Parser(text).run();
}

std::string format_number(double v) {
    if (!std::isfinite(v)) return "null";
    // Zero is handled before to_chars so that -0.0 keeps its sign.
    if (v == 0.0) return std::signbit(v) ? "-0.0" : "0.0";
    char buf[64];
    // Scientific format without a precision gives the shortest digits that read back to the same
    // double.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    // sci is "[-]d[.ddd]e±XX": gather the digits and the exponent.
    std::string out;
    size_t k = 0;
    if (sci[k] == '-') {
        out += '-';
        ++k;
    }
    std::string digits;
    for (; k < sci.size() && sci[k] != 'e'; ++k)
        if (sci[k] != '.') digits += sci[k];
    // atoi reads the exponent's sign too: e+02 gives 2 and e-04 gives -4.
    int e = std::atoi(std::string(sci.substr(k + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (e >= -5 && e <= 15) {
        if (e >= 0) {
            const size_t int_len = static_cast<size_t>(e) + 1;
            // 123.5 arrives as 1.235e+02: digits 1235, e = 2, int_len 3, giving 123.5. 100 arrives
            // as 1e+02 and pads to 100.0.
            if (digits.size() <= int_len) {
                out += digits;
                out.append(int_len - digits.size(), '0');
                out += ".0";
            } else {
                out.append(digits, 0, int_len);
                out += '.';
                out.append(digits, int_len);
            }
        } else {
            // 0.00015 arrives as 1.5e-04: e = -4 puts three zeros after "0.", giving 0.00015.
            out += "0.";
            out.append(static_cast<size_t>(-e - 1), '0');
            out += digits;
        }
    } else {
        // Outside the plain range, 1.5e-06 becomes 1.5e-6, with no padding on the exponent.
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += e < 0 ? '-' : '+';
        out += std::to_string(e < 0 ? -e : e);
    }
    return out;
}

void Writer::newline_indent(size_t depth) {
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

// A value right after a key stays on the key's line, and the root gets nothing before it. Any
// other entry gets a comma unless it is its container's first, then a line break and two spaces
// per open container. Only keys are counted in an object.
void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (stack_.empty()) return;
    Frame& f = stack_.back();
    if (f.count++) out_ += ',';
    newline_indent(stack_.size());
}

void Writer::open(char c, bool array) {
    before_value();
    out_ += c;
    stack_.push_back({array, 0});
}

// Must match an earlier open. The frame is popped first, so the closing bracket is indented like
// its opener's line; an empty container closes at once as {} or []. begin_object, key("a"),
// number(1), end_object give "{\n  \"a\": 1.0\n}".
void Writer::close(char c) {
    const bool empty = stack_.back().count == 0;
    stack_.pop_back();
    if (!empty) newline_indent(stack_.size());
    out_ += c;
}

void Writer::begin_object() { open('{', false); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('[', true); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view name) {
    before_value();
    quoted(name);
    out_ += ": ";
    // Makes the next value skip its comma and line break.
    after_key_ = true;
}

void Writer::string(std::string_view s) {
    before_value();
    quoted(s);
}

void Writer::number(double v) {
    before_value();
    out_ += format_number(v);
}

void Writer::uinteger(uint64_t v) {
    before_value();
    out_ += std::to_string(v);
}

void Writer::boolean(bool v) {
    before_value();
    out_ += v ? "true" : "false";
}

void Writer::null() {
    before_value();
    out_ += "null";
}

void Writer::quoted(std::string_view raw) {
    static constexpr char hex[] = "0123456789abcdef";
    // A text that is not valid UTF-8 would make the file unreadable: repair it here.
    const std::string fixed = utf8::valid(raw) ? std::string() : utf8::sanitize(raw);
    const std::string_view s = fixed.empty() ? raw : std::string_view(fixed);
    out_ += '"';
    for (const char c : s) {
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\b': out_ += "\\b"; break;
            case '\t': out_ += "\\t"; break;
            case '\n': out_ += "\\n"; break;
            case '\f': out_ += "\\f"; break;
            case '\r': out_ += "\\r"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out_ += "\\u00";
                    out_ += hex[(c >> 4) & 0xF];
                    out_ += hex[c & 0xF];
                } else {
                    out_ += c;
                }
        }
    }
    out_ += '"';
}

}  // namespace korvix::json
