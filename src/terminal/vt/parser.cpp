/*
 * Runs the byte-level state machine behind Parser::advance. advance takes fast paths in Ground
 * (printable ASCII eight bytes at a time, runs of well-formed UTF-8, ESC [) and one inside CSI
 * parameters; every other byte goes to byte(), which applies the per-state transitions and calls
 * the Handler. All state stays in the Parser between calls, so a sequence or UTF-8 character split
 * across two advance calls is finished by the next one. utf8_byte keeps a partial character in
 * utf8_need_/utf8_cp_ with the allowed range of its next byte in utf8_lo_/utf8_hi_. advance stops
 * early only when the handler's pause_requested() is true after a step that left the parser in
 * Ground.
 */
#include "terminal/vt/parser.h"

#include <cstring>
#include <iterator>

namespace korvix::vt {

// Every ESC lands here, so a sequence cut short by a new ESC leaves no intermediates or overflow
// flag behind for the next one.
void Parser::to_escape() {
    state_ = State::Escape;
    n_intermediates_ = 0;
    intermediates_overflow_ = false;
}

// Up to sizeof intermediates_ (four) bytes are kept; a fifth only sets intermediates_overflow_,
// which makes EscapeIntermediate and CsiIntermediate drop the whole sequence at its final byte
// instead of dispatching it.
void Parser::collect(uint8_t b) {
    if (n_intermediates_ < sizeof intermediates_)
        intermediates_[n_intermediates_++] = static_cast<char>(b);
    else
        intermediates_overflow_ = true;
}

// A payload that passed osc_max is never dispatched; in both cases the buffer and flag are reset
// so the next string starts empty.
void Parser::osc_end(Handler& h, bool bel) {
    if (!osc_overflow_) h.osc_dispatch(osc_, bel);
    osc_.clear();
    osc_overflow_ = false;
    state_ = State::Ground;
}

// Decodes one byte of 0x80 or more. A lead byte records how many continuation bytes follow and, in
// utf8_lo_/utf8_hi_, the range the next one must fall in; for example C3 A9 gives utf8_cp_ = (0x03
// << 6) | 0x29 = 0xE9.
void Parser::utf8_byte(Handler& h, uint8_t b) {
    for (;;) {
        if (utf8_need_ == 0) {
            if (b >= 0xC2 && b <= 0xDF) {
                utf8_need_ = 1;
                utf8_cp_ = b & 0x1F;
                utf8_lo_ = 0x80;
                utf8_hi_ = 0xBF;
            } else if (b >= 0xE0 && b <= 0xEF) {
                utf8_need_ = 2;
                utf8_cp_ = b & 0x0F;
                // E0 must be followed by A0..BF, since E0 80..9F would be an overlong form of a
                // code point below U+0800; ED is capped at 9F so the surrogates U+D800..DFFF never
                // decode.
                utf8_lo_ = b == 0xE0 ? 0xA0 : 0x80;
                utf8_hi_ = b == 0xED ? 0x9F : 0xBF;
            } else if (b >= 0xF0 && b <= 0xF4) {
                utf8_need_ = 3;
                utf8_cp_ = b & 0x07;
                // F0 needs 90..BF to exclude overlong forms below U+10000, and F4 is capped at 8F
                // so nothing above U+10FFFF decodes.
                utf8_lo_ = b == 0xF0 ? 0x90 : 0x80;
                utf8_hi_ = b == 0xF4 ? 0x8F : 0xBF;
            } else {
                // Stray continuation bytes (0x80..0xBF), C0, C1 and F5..FF start nothing and each
                // print one U+FFFD.
                h.print(0xFFFD);
            }
            return;
        }
        if (b >= utf8_lo_ && b <= utf8_hi_) {
            utf8_cp_ = (utf8_cp_ << 6) | (b & 0x3F);
            // Only the first continuation byte has a narrowed range; later ones accept the whole
            // 80..BF.
            utf8_lo_ = 0x80;
            utf8_hi_ = 0xBF;
            if (--utf8_need_ == 0) {
                // Decoded C1 controls are not printed.
                if (utf8_cp_ >= 0x80 && utf8_cp_ <= 0x9F) return;
                h.print(utf8_cp_);
            }
            return;
        }
        // A broken sequence: one replacement for the maximal subpart, then look at b afresh.
        utf8_need_ = 0;
        // The loop then runs again with utf8_need_ reset, so a lead byte that broke the previous
        // character starts a new one: E2 82 C3 A9 prints U+FFFD, then U+00E9.
        h.print(0xFFFD);
        if (b < 0x80) return;  // the caller handles ASCII and controls
    }
}

// Each turn of the loop either consumes a run through a fast path, or feeds one byte to byte().
// Bytes past the returned count are not consumed; that happens only when a pause was requested.
size_t Parser::advance(Handler& h, const char* data, size_t len) {
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    size_t i = 0;
    while (i < len) {
        // The fast paths start only between characters: a UTF-8 character left incomplete by the
        // previous call goes through byte() so utf8_byte can finish it.
        if (state_ == State::Ground && utf8_need_ == 0) {
            // Fast path: a run of printable ASCII, eight bytes at a time while it lasts.
            size_t j = i;
            // ones has 0x01 in every byte and highs has 0x80, so these masks test all eight bytes
            // at once; eight bytes of "hello, w" are all in 0x20..0x7E and move j on by 8.
            constexpr uint64_t ones = ~uint64_t{0} / 255, highs = ones * 128;
            while (j + 8 <= len) {
                uint64_t x;
                std::memcpy(&x, p + j, 8);
                const uint64_t below = (x - ones * 0x20) & ~x & highs;           // a byte < 0x20
                const uint64_t above = ((x + ones * (127 - 0x7E)) | x) & highs;  // a byte > 0x7E
                // A word with any hit is not split here; the byte loop below stops on the exact
                // offending byte.
                if (below | above) break;
                j += 8;
            }
            while (j < len && p[j] >= 0x20 && p[j] < 0x7F) ++j;
            // j == i means the first byte is not printable ASCII, so the other paths are tried.
            if (j > i) {
                h.print_ascii(data + i, j - i);
                i = j;
                continue;
            }
            // Fast path: a run of printable text with well-formed multi-byte characters in it,
            // handed over in one call.
            if (p[i] >= 0xC2 && p[i] <= 0xF4) {
                // Decodes up to 256 characters into a stack buffer, taking printable ASCII in
                // between too. The run ends at a control byte, an invalid sequence or a character
                // cut off by the end of data; those bytes are left to byte() and utf8_byte, which
                // keep state across calls.
                char32_t run[256];
                size_t k = 0;
                size_t j2 = i;
                while (j2 < len && k < std::size(run)) {
                    const uint8_t b0 = p[j2];
                    if (b0 < 0x80) {
                        if (b0 < 0x20 || b0 == 0x7F) break;
                        run[k++] = b0;
                        ++j2;
                        continue;
                    }
                    if (b0 >= 0xE0 && b0 <= 0xEF) {
                        // Three bytes (most of the BMP): no overlong form, no surrogate.
                        if (j2 + 3 > len) break;
                        const uint8_t b1 = p[j2 + 1], b2 = p[j2 + 2];
                        if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) break;
                        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F)) break;
                        // E2 94 80, for example, gives (0x2 << 12) | (0x14 << 6) | 0x00 = U+2500.
                        run[k++] = (char32_t{b0 & 0x0Fu} << 12) | (char32_t{b1 & 0x3Fu} << 6) | (b2 & 0x3Fu);
                        j2 += 3;
                        continue;
                    }
                    if (b0 >= 0xC2 && b0 <= 0xDF) {
                        if (j2 + 2 > len) break;
                        const uint8_t b1 = p[j2 + 1];
                        if ((b1 & 0xC0) != 0x80) break;
                        const char32_t cp = (char32_t{b0 & 0x1Fu} << 6) | (b1 & 0x3Fu);
                        j2 += 2;
                        // Leads C2..DF decode to U+0080..U+07FF, so cp <= 0x9F marks exactly the
                        // C1 range; those bytes are consumed with nothing stored.
                        if (cp <= 0x9F) continue;  // decoded C1 controls are not printed
                        run[k++] = cp;
                        continue;
                    }
                    if (b0 >= 0xF0 && b0 <= 0xF4) {
                        if (j2 + 4 > len) break;
                        const uint8_t b1 = p[j2 + 1], b2 = p[j2 + 2], b3 = p[j2 + 3];
                        // The same second-byte limits that utf8_byte uses for F0 and F4.
                        const uint8_t lo = b0 == 0xF0 ? 0x90 : 0x80;
                        const uint8_t hi = b0 == 0xF4 ? 0x8F : 0xBF;
                        if (b1 < lo || b1 > hi || (b2 & 0xC0) != 0x80 || (b3 & 0xC0) != 0x80) break;
                        run[k++] = (char32_t{b0 & 0x07u} << 18) | (char32_t{b1 & 0x3Fu} << 12) |
                                   (char32_t{b2 & 0x3Fu} << 6) | (b3 & 0x3Fu);
                        j2 += 4;
                        continue;
                    }
                    // Continuation bytes and F5..FF, which none of the checks above accept as a
                    // lead, end the run.
                    break;
                }
                if (j2 > i) {
                    // k can be 0 when the run held only C1 controls; they are consumed without a
                    // call.
                    if (k > 0) h.print_run(run, k);
                    i = j2;
                    continue;
                }
            }
            // Fast path: ESC [ starts a control sequence.
            if (p[i] == 0x1B && i + 1 < len && p[i + 1] == '[') {
                // ESC [ within one buffer skips the Escape state, so the resets that path would
                // make are repeated here. A lone ESC at the end of the data goes through byte()
                // instead.
                params_.clear();
                private_ = 0;
                n_intermediates_ = 0;
                intermediates_overflow_ = false;
                state_ = State::CsiEntry;
                i += 2;
                continue;
            }
        } else if (state_ == State::CsiParam || state_ == State::CsiEntry) {
            // Fast path: parameter digits and separators, then the final byte.
            const size_t n = params_.scan(p + i, len - i);
            if (n > 0) {
                state_ = State::CsiParam;
                i += n;
            }
            // The data ran out inside the parameters; the state stays CsiParam for the next call.
            if (i == len) break;
            const uint8_t f = p[i];
            // A final byte with no intermediates collected is dispatched here with an empty
            // intermediates view; any other byte falls through to byte().
            if (f >= 0x40 && f < 0x7F && n_intermediates_ == 0) {
                ++i;
                params_.finish();
                state_ = State::Ground;
                h.csi_dispatch(params_, {}, private_, static_cast<char>(f));
                // Returning right after the final byte leaves every later byte unparsed, for the
                // caller to divert.
                if (h.pause_requested()) return i;
                continue;
            }
        }
        uint8_t b = p[i++];
        // An ASCII byte in the middle of a UTF-8 character ends it with one U+FFFD before the byte
        // itself is handled, e.g. C3 followed by ESC.
        if (state_ == State::Ground && utf8_need_ != 0 && b < 0x80) {
            utf8_need_ = 0;
            h.print(0xFFFD);
        }
        byte(h, b);
        // A pause is honoured only when this byte left the parser in Ground.
        if (state_ == State::Ground && h.pause_requested()) return i;
    }
    return len;
}

// CAN, SUB and ESC are checked first because they act in every state.
void Parser::byte(Handler& h, uint8_t b) {
    // Transitions from anywhere.
    if (b == 0x18 || b == 0x1A) {  // CAN, SUB abort the sequence
        // SUB in text shows as U+FFFD; CAN there does nothing visible. Either one drops a pending
        // OSC payload without dispatching it.
        if (state_ == State::Ground && b == 0x1A) h.print(0xFFFD);
        osc_.clear();
        osc_overflow_ = false;
        state_ = State::Ground;
        return;
    }
    if (b == 0x1B) {
        if (state_ == State::OscString) {
            // ESC ends the string (ESC \ is the usual terminator); the ESC starts a new sequence.
            osc_end(h, false);
        }
        to_escape();
        return;
    }

    switch (state_) {
        case State::Ground:
            if (b < 0x20) {
                h.execute(b);
            } else if (b >= 0x80) {
                utf8_byte(h, b);
            } else if (b < 0x7F) {
                const char c = static_cast<char>(b);
                h.print_ascii(&c, 1);
            }
            return;  // 0x7F is ignored

        case State::Escape:
            // C0 controls execute here without ending the sequence in progress; the same holds in
            // the other escape and CSI states.
            if (b < 0x20) {
                h.execute(b);
            } else if (b < 0x30) {
                collect(b);
                state_ = State::EscapeIntermediate;
            } else if (b == '[') {
                params_.clear();
                private_ = 0;
                n_intermediates_ = 0;
                state_ = State::CsiEntry;
            } else if (b == ']') {
                osc_.clear();
                osc_overflow_ = false;
                state_ = State::OscString;
            } else if (b == 'P') {
                params_.clear();
                state_ = State::DcsEntry;
            } else if (b == 'X' || b == '^' || b == '_') {
                state_ = State::SosPmApcString;
            } else if (b < 0x7F) {
                state_ = State::Ground;
                h.esc_dispatch({}, static_cast<char>(b));
            } else if (b >= 0x80) {
                // A byte of 0x80 or more abandons the escape without dispatch; 0x7F matches no
                // branch and is ignored.
                state_ = State::Ground;
            }
            return;

        case State::EscapeIntermediate:
            if (b < 0x20) {
                h.execute(b);
            } else if (b < 0x30) {
                collect(b);
            } else if (b < 0x7F) {
                state_ = State::Ground;
                if (!intermediates_overflow_)
                    h.esc_dispatch(std::string_view(intermediates_, n_intermediates_), static_cast<char>(b));
            } else if (b >= 0x80) {
                state_ = State::Ground;
            }
            return;

        case State::CsiEntry:
        case State::CsiParam:
            if (b < 0x20) {
                h.execute(b);
            } else if (b >= '0' && b <= '9') {
                // Digits accumulate in the open slot and saturate at Params::max_value, so 99999
                // reads as 65535.
                params_.push_digit(b - '0');
                state_ = State::CsiParam;
            } else if (b == ';' || b == ':') {
                // Empty slots count: "1;;3" gives three parameters, and the second one is absent,
                // so at(1, def) returns def.
                params_.separator(b == ':');
                state_ = State::CsiParam;
            } else if (b >= 0x3C && b <= 0x3F) {
                // A private marker (< = > ?) counts only as the first byte after ESC [; one that
                // comes after a digit or separator makes the whole sequence ignored.
                if (state_ == State::CsiEntry) {
                    private_ = static_cast<char>(b);
                    state_ = State::CsiParam;
                } else {
                    state_ = State::CsiIgnore;
                }
            } else if (b < 0x30) {
                // b is 0x20..0x2F here, because C0 bytes and 0x30..0x3F are handled above.
                collect(b);
                state_ = State::CsiIntermediate;
            } else if (b < 0x7F) {
                // finish() closes the last slot, so the trailing 5 of ESC [ 5 A is stored before
                // dispatch.
                params_.finish();
                state_ = State::Ground;
                h.csi_dispatch(params_, std::string_view(intermediates_, n_intermediates_), private_,
                               static_cast<char>(b));
            } else if (b >= 0x80) {
                state_ = State::CsiIgnore;
            }
            return;

        case State::CsiIntermediate:
            if (b < 0x20) {
                h.execute(b);
            } else if (b < 0x30) {
                collect(b);
            } else if (b < 0x40) {
                // A parameter byte after an intermediate is invalid, so the rest of the sequence
                // up to its final byte is ignored.
                state_ = State::CsiIgnore;
            } else if (b < 0x7F) {
                params_.finish();
                state_ = State::Ground;
                if (!intermediates_overflow_)
                    h.csi_dispatch(params_, std::string_view(intermediates_, n_intermediates_), private_,
                                   static_cast<char>(b));
            } else if (b >= 0x80) {
                state_ = State::CsiIgnore;
            }
            return;

        case State::CsiIgnore:
            // Controls still execute; any final byte 0x40..0x7E ends the ignored sequence
            // silently.
            if (b < 0x20)
                h.execute(b);
            else if (b >= 0x40 && b < 0x7F)
                state_ = State::Ground;
            return;

        case State::DcsEntry:
        case State::DcsParam:
        case State::DcsIntermediate:
            // Device control strings are consumed and ignored.
            if (b >= 0x40 && b < 0x7F)
                state_ = State::DcsPassthrough;
            else if (b >= 0x20 && b < 0x40)
                state_ = State::DcsParam;
            return;
        case State::DcsPassthrough:
        case State::DcsIgnore:
        case State::SosPmApcString: return;  // ended by ESC (ST), CAN or SUB above

        case State::OscString:
            // BEL ends the string with bel = true, so a reply can use the same terminator.
            if (b == 0x07) {
                osc_end(h, true);
            } else if (b >= 0x20) {
                // Other C0 bytes are dropped from the payload; bytes of 0x80 or more are kept as
                // they are, so UTF-8 text passes through undecoded.
                if (osc_overflow_) return;
                // Past osc_max (1 MiB) the payload is freed and every further byte ignored until
                // the terminator, whose osc_end then skips the dispatch.
                if (osc_.size() >= osc_max) {
                    osc_overflow_ = true;
                    osc_.clear();
                    osc_.shrink_to_fit();
                    return;
                }
                osc_.push_back(static_cast<char>(b));
            }
            return;
    }
}

}  // namespace korvix::vt
