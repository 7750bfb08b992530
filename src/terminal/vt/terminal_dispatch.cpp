// Dispatch of escape and control sequences: ESC, CSI with the modes and SGR.
#include "terminal/vt/terminal.h"

#include <algorithm>
#include <string>

#include "terminal/vt/width.h"

namespace korvix::vt {

// Dispatches ESC sequences. CSI b repeats the last printed character only while
// last_printed_valid_ holds, so any escape sequence in between cancels a later repeat.
void Terminal::esc_dispatch(std::string_view inter, char final) {
    last_printed_valid_ = false;
    if (inter.empty()) {
        switch (final) {
            case '7': save_cursor(); break;
            case '8': restore_cursor(); break;
            case 'D': linefeed(); break;
            // ESC E is an index followed by a return to column 0; ESC D is the index alone.
            case 'E':
                linefeed();
                cur_.col = 0;
                break;
            case 'M': reverse_index(); break;
            case 'H':
                // Sets a tab stop at the cursor column, but only when that column is below cols_.
                if (cur_.col < cols_) tabs_[cur_.col] = true;
                break;
            case 'c': full_reset(); break;
            case '=': modes_.app_keypad = true; break;
            case '>': modes_.app_keypad = false; break;
            default: break;
        }
        return;
    }
    if (inter.size() == 1) {
        char i = inter[0];
        // Designates G0 to G3: '(' fills slot 0, ')' slot 1, '*' slot 2 and '+' slot 3. Final '0'
        // selects DEC graphics and every other final selects ASCII, so ESC ( B and ESC ( A both
        // give ASCII.
        if (i == '(' || i == ')' || i == '*' || i == '+') {
            cur_.charsets[i == '('   ? 0
                          : i == ')' ? 1
                          : i == '*' ? 2
                                     : 3] = final == '0' ? Charset::DecGraphics : Charset::Ascii;
        } else if (i == '#' && final == '8') {
            // DECALN: fill the screen with E.
            top_ = 0;
            // DECALN also resets the scroll region to the full screen. raw() is enough because
            // every row gets the same content, so ring order does not matter.
            bottom_ = static_cast<uint32_t>(rows_ - 1);
            for (auto& r : screen().raw()) {
                r.reset(cols_, Cell{});
                for (auto& c : r.cells) c.ch = U'E';
                r.touch(cols_);
            }
            // The old selection would point at text that is gone, so it is dropped along with
            // homing the cursor and repainting everything.
            selection_.reset();
            goto_abs(0, 0);
            damage_all();
        }
    }
}

// ---------------------------------------------------------------- CSI

int Terminal::mode_value(uint16_t mode, bool priv) const {
    // Builds the DECRQM status value: 1 means set, 2 means reset and 0 means the mode is not
    // recognised. Only ANSI modes 4 and 20 are known, and 47, 1047 and 1049 all report whether the
    // alternate screen is active.
    auto v = [](bool b) { return b ? 1 : 2; };
    if (!priv) {
        if (mode == 4) return v(modes_.insert);
        if (mode == 20) return v(modes_.newline);
        return 0;
    }
    switch (mode) {
        case 1: return v(modes_.app_cursor);
        case 5: return v(modes_.reverse_video);
        case 6: return v(modes_.origin);
        case 7: return v(modes_.autowrap);
        case 12: return v(modes_.cursor_blink);
        case 25: return v(modes_.show_cursor);
        case 47:
        case 1047:
        case 1049: return v(alt_active_);
        case 1000: return v(modes_.mouse_click);
        case 1002: return v(modes_.mouse_drag);
        case 1003: return v(modes_.mouse_motion);
        case 1004: return v(modes_.focus_events);
        case 1005: return v(modes_.utf8_mouse);
        case 1006: return v(modes_.sgr_mouse);
        case 1007: return v(modes_.alt_scroll);
        case 1015: return v(modes_.urxvt_mouse);
        case 2004: return v(modes_.bracketed_paste);
        case 2026: return v(modes_.sync_update);
        default: return 0;
    }
}

// Applies every parameter in turn. A zero prefix means ANSI modes (only 4 and 20), '?' means DEC
// private modes, and any other prefix is ignored.
void Terminal::set_mode(const Params& p, char priv, bool on) {
    for (size_t i = 0; i < p.size(); ++i) {
        uint16_t m = p.at(i);
        if (priv == 0) {
            if (m == 4)
                modes_.insert = on;
            else if (m == 20)
                modes_.newline = on;
            continue;
        }
        if (priv != '?') continue;
        switch (m) {
            case 1: modes_.app_cursor = on; break;
            case 5:
                // Reverse video changes every cell's look, so the whole screen is repainted, but
                // only when the value actually changes.
                if (modes_.reverse_video != on) damage_all();
                modes_.reverse_video = on;
                break;
            case 6:
                modes_.origin = on;
                // Either way the cursor homes through move_to. Because move_to honours origin
                // mode, the cursor lands at the top of the scroll region when origin mode is
                // switched on.
                move_to(0, 0);
                break;
            case 7:
                modes_.autowrap = on;
                // Without this, a wrap left pending from before would still fire on the next
                // character, even though autowrap is now off.
                if (!on) cur_.pending_wrap = false;
                break;
            case 12: modes_.cursor_blink = on; break;
            case 25: modes_.show_cursor = on; break;
            // Mode 47 switches screens without saving the cursor or clearing. 1047 clears when it
            // is reset. 1049 saves the cursor and clears when it is set.
            case 47: set_alt_screen(on, false, false); break;
            case 1047: set_alt_screen(on, false, !on); break;
            // 1048 only saves the cursor on set and restores it on reset; it never changes screen.
            case 1048: on ? save_cursor() : restore_cursor(); break;
            case 1049: set_alt_screen(on, true, on); break;
            case 1000:
            case 1002:
            case 1003:
                // One tracking mode at a time, as xterm keeps it.
                if (on) {
                    // For example, ?1002h sets drag tracking and clears click and motion tracking.
                    // Resetting any of the three turns off all of them.
                    modes_.mouse_click = m == 1000;
                    modes_.mouse_drag = m == 1002;
                    modes_.mouse_motion = m == 1003;
                } else {
                    modes_.mouse_click = modes_.mouse_drag = modes_.mouse_motion = false;
                }
                break;
            case 1004: modes_.focus_events = on; break;
            case 1005: modes_.utf8_mouse = on; break;
            case 1006: modes_.sgr_mouse = on; break;
            case 1007: modes_.alt_scroll = on; break;
            case 1015: modes_.urxvt_mouse = on; break;
            case 2004: modes_.bracketed_paste = on; break;
            case 2026:
                modes_.sync_update = on;
                // Turning 2026 off only clears the mode. pause_ stays set until the owner calls
                // clear_pause.
                if (on) pause_ = true;  // the processor holds the following bytes back
                break;
            default: break;
        }
    }
}

// An empty SGR behaves like SGR 0. Otherwise each value v is read together with its colon
// sub-parameters. consumed says how far to advance, and the extended-colour lambda changes it for
// the semicolon forms.
void Terminal::sgr(const Params& p) {
    Attrs& a = cur_.attrs;
    if (p.empty()) {
        a.fg = default_fg;
        a.bg = default_bg;
        a.flags = 0;
        return;
    }
    size_t i = 0;
    const size_t n = p.size();
    while (i < n) {
        const uint16_t v = p.at(i);
        size_t nsub = 0;
        while (p.is_sub(i + 1 + nsub)) ++nsub;
        size_t consumed = 1 + nsub;
        // Parses 38, 48 or 58 colours. The colon form takes 5:n, or 2:r:g:b, or 2:cs:r:g:b where a
        // fifth sub-parameter means a colour-space id comes first. For example, 38:2::10:20:30 has
        // nsub 5 and reads from i+3. Components above 255 leave the colour unchanged but are still
        // consumed.
        auto extended = [&](Color& target, bool apply) {
            std::optional<Color> c;
            if (nsub > 0) {
                uint16_t kind = p.at(i + 1);
                if (kind == 5 && nsub >= 2 && p.at(i + 2) <= 255) {
                    c = Color::indexed(static_cast<uint8_t>(p.at(i + 2)));
                } else if (kind == 2 && nsub >= 4) {
                    size_t base = nsub >= 5 ? i + 3 : i + 2;  // optional colour space id
                    uint16_t r = p.at(base), g = p.at(base + 1), b = p.at(base + 2);
                    if (r <= 255 && g <= 255 && b <= 255)
                        c = Color::rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
                }
            } else {
                // Semicolon form: 38;5;n consumes 3, 38;2;r;g;b consumes 5, any other kind
                // consumes 2, and a lone 38 consumes 1, all capped at the parameters left. For
                // example, 38;5;300;1 skips three values, keeps the colour and then sets bold.
                if (i + 1 >= n) {
                    consumed = 1;
                } else {
                    uint16_t kind = p.at(i + 1);
                    if (kind == 5) {
                        consumed = std::min<size_t>(3, n - i);
                        if (i + 2 < n && p.at(i + 2) <= 255) c = Color::indexed(static_cast<uint8_t>(p.at(i + 2)));
                    } else if (kind == 2) {
                        consumed = std::min<size_t>(5, n - i);
                        if (i + 4 < n) {
                            uint16_t r = p.at(i + 2), g = p.at(i + 3), b = p.at(i + 4);
                            if (r <= 255 && g <= 255 && b <= 255)
                                c = Color::rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                               static_cast<uint8_t>(b));
                        }
                    } else {
                        consumed = 2;
                    }
                }
            }
            if (c && apply) target = *c;
        };
        switch (v) {
            case 0:
                a.fg = default_fg;
                a.bg = default_bg;
                a.flags = 0;
                break;
            case 1: a.flags |= flag::bold; break;
            case 2: a.flags |= flag::dim; break;
            case 3: a.flags |= flag::italic; break;
            case 4: {
                a.flags &= static_cast<uint16_t>(~flag::all_underlines);
                // A bare 4 means single underline. With a sub-parameter, 4:0 removes underlines
                // and 4:3 gives undercurl. Kinds 6 and above leave every underline cleared.
                uint16_t kind = nsub > 0 ? p.at(i + 1) : 1;
                static constexpr uint16_t kinds[] = {0,
                                                     flag::underline,
                                                     flag::double_underline,
                                                     flag::undercurl,
                                                     flag::dotted_underline,
                                                     flag::dashed_underline};
                if (kind < 6) a.flags |= kinds[kind];
                break;
            }
            case 7: a.flags |= flag::inverse; break;
            case 8: a.flags |= flag::hidden; break;
            case 9: a.flags |= flag::strikeout; break;
            // Here 21 means double underline, replacing whatever underline was set.
            case 21:
                a.flags &= static_cast<uint16_t>(~flag::all_underlines);
                a.flags |= flag::double_underline;
                break;
            // Bold and dim share the reset code 22, so both are cleared together.
            case 22: a.flags &= static_cast<uint16_t>(~(flag::bold | flag::dim)); break;
            case 23: a.flags &= static_cast<uint16_t>(~flag::italic); break;
            case 24: a.flags &= static_cast<uint16_t>(~flag::all_underlines); break;
            case 27: a.flags &= static_cast<uint16_t>(~flag::inverse); break;
            case 28: a.flags &= static_cast<uint16_t>(~flag::hidden); break;
            case 29: a.flags &= static_cast<uint16_t>(~flag::strikeout); break;
            case 38: extended(a.fg, true); break;
            case 39: a.fg = default_fg; break;
            case 48: extended(a.bg, true); break;
            case 49: a.bg = default_bg; break;
            // Underline colour is parsed only so that its parameters are skipped correctly; the
            // colour itself is thrown away.
            case 58: {
                Color ignored;
                extended(ignored, false);
                break;
            }
            default:
                // 30-37 and 40-47 give named colours 0-7, and 90-97 and 100-107 give 8-15. For
                // example, 94 becomes foreground named(12).
                if (v >= 30 && v <= 37)
                    a.fg = Color::named(v - 30);
                else if (v >= 40 && v <= 47)
                    a.bg = Color::named(v - 40);
                else if (v >= 90 && v <= 97)
                    a.fg = Color::named(v - 90 + 8);
                else if (v >= 100 && v <= 107)
                    a.bg = Color::named(v - 100 + 8);
                break;  // 5, 6, 53, 55, 59 and unknown values are ignored
        }
        i += consumed;
    }
}

// Checks run in a fixed order: intermediates first, then the '>', '<' and '=' prefixes, then '?',
// then plain finals. So CSI ? J reaches the erase code only through the goto.
void Terminal::csi_dispatch(const Params& p, std::string_view inter, char priv, char final) {
    // Only a plain CSI b keeps the repeat source valid, so several REPs in a row all repeat the
    // same character.
    if (final != 'b' || priv || !inter.empty()) last_printed_valid_ = false;
    const uint32_t rows = static_cast<uint32_t>(rows_), cols = static_cast<uint32_t>(cols_);
    if (!inter.empty()) {
        // DECSCUSR: 0 returns to the configured default. 1-2 give a block, 3-4 an underline and
        // 5-6 a bar, with the flag true for the odd values, which the sequence defines as
        // blinking. For example, 4 gives a steady underline. Values above 6 are ignored.
        if (inter == " " && final == 'q' && priv == 0) {
            uint16_t n = p.at(0);
            if (n == 0) {
                program_cursor_.reset();
            } else if (n <= 6) {
                const CursorStyle style = n <= 2   ? CursorStyle::Block
                                          : n <= 4 ? CursorStyle::Underline
                                                   : CursorStyle::Bar;
                program_cursor_ = CursorAppearance{style, (n % 2) == 1};
            }
        } else if (inter == "$" && final == 'p') {
            // Answers DECRQM with the same prefix that was asked. For example, CSI ? 2004 $ p with
            // bracketed paste on replies ESC [ ? 2004 ; 1 $ y.
            uint16_t m = p.at(0);
            std::string r = "\x1b[";
            if (priv == '?') r += '?';
            r += std::to_string(m) + ";" + std::to_string(mode_value(m, priv == '?')) + "$y";
            reply(r);
        } else if (inter == "!" && final == 'p') {
            soft_reset();
        }
        return;
    }
    if (priv == '>' || priv == '<' || priv == '=') {
        // Only the secondary device-attributes query with parameter 0 gets an answer, and that
        // answer is fixed.
        if (priv == '>' && final == 'c' && p.at(0) == 0) reply("\x1b[>0;10;1c");
        return;  // keyboard protocol and modifier queries are not answered
    }
    if (priv == '?') {
        switch (final) {
            case 'h': set_mode(p, priv, true); break;
            case 'l': set_mode(p, priv, false); break;
            // The selective-erase forms are handled exactly like ED and EL by jumping to the
            // shared labels below.
            case 'J': goto erase_display;
            case 'K': goto erase_line;
            case 'n':
                if (p.at(0) == 6) {
                    // In origin mode the row is reported relative to the top margin. For example,
                    // top_ 4 and cursor row 6 report row 3.
                    uint32_t r = cur_.row + 1 - (modes_.origin ? top_ : 0);
                    reply("\x1b[?" + std::to_string(r) + ";" + std::to_string(cur_.col + 1) + "R");
                }
                break;
            default: break;
        }
        return;
    }

    switch (final) {
        case '@': insert_chars(p.at_nz(0, 1)); break;
        case 'A': {
            uint32_t n = p.at_nz(0, 1);
            // CUU stops at the top margin when the cursor is at or below it, and otherwise at row
            // 0. For example, top_ 5, row 7 and n 4 give 7 >= 9 false, so row 5.
            uint32_t limit = cur_.row >= top_ ? top_ : 0;
            goto_abs(cur_.row >= limit + n ? cur_.row - n : limit, cur_.col);
            break;
        }
        case 'B':
        case 'e': {
            uint32_t n = p.at_nz(0, 1);
            // CUD mirrors CUU: it stops at bottom_ from inside or above the region, and at the
            // last row when the cursor is below it.
            uint32_t limit = cur_.row <= bottom_ ? bottom_ : rows - 1;
            goto_abs(std::min(cur_.row + n, limit), cur_.col);
            break;
        }
        case 'C':
        // CUF stops at the last column.
        case 'a': goto_abs(cur_.row, std::min(cur_.col + p.at_nz(0, 1), cols - 1)); break;
        case 'D': {
            uint32_t n = p.at_nz(0, 1);
            // CUB stops at column 0 instead of wrapping to the previous line.
            goto_abs(cur_.row, cur_.col >= n ? cur_.col - n : 0);
            break;
        }
        case 'E':
        case 'F': {
            uint32_t n = p.at_nz(0, 1);
            // CNL and CPL use the same margin limits as CUD and CUU and also go to column 0.
            if (final == 'E') {
                uint32_t limit = cur_.row <= bottom_ ? bottom_ : rows - 1;
                goto_abs(std::min(cur_.row + n, limit), 0);
            } else {
                uint32_t limit = cur_.row >= top_ ? top_ : 0;
                goto_abs(cur_.row >= limit + n ? cur_.row - n : limit, 0);
            }
            break;
        }
        case 'G':
        // CHA takes a 1-based column and goto_abs takes a 0-based one.
        case '`': goto_abs(cur_.row, p.at_nz(0, 1) - 1u); break;
        case 'H':
        // CUP and HVP go through move_to, so the row is relative to the scroll region in origin
        // mode. The int64 arguments let a 1-based value become 0-based without unsigned wrap.
        case 'f': move_to(static_cast<int64_t>(p.at_nz(0, 1)) - 1, static_cast<int64_t>(p.at_nz(1, 1)) - 1); break;
        case 'I':
            // CHT runs the TAB control once per step. The count is capped at the column count,
            // which bounds the loop for huge counts.
            for (uint32_t n = std::min<uint32_t>(p.at_nz(0, 1), cols); n > 0; --n) execute(0x09);
            break;
        case 'J':
        erase_display:
            // Erasing cancels a pending wrap. ED 1 includes the cursor cell, hence cur_.col + 1 on
            // the half-open range. ED 3 clears only the history and leaves the screen alone.
            cur_.pending_wrap = false;
            switch (p.at(0)) {
                case 0:
                    erase_cells(cur_.row, cur_.col, cols);
                    erase_rows(cur_.row + 1, rows);
                    break;
                case 1:
                    erase_rows(0, cur_.row);
                    erase_cells(cur_.row, 0, cur_.col + 1);
                    break;
                case 2: erase_rows(0, rows); break;
                case 3: clear_history(); break;
                default: break;
            }
            break;
        case 'K':
        erase_line:
            cur_.pending_wrap = false;
            switch (p.at(0)) {
                case 0: erase_cells(cur_.row, cur_.col, cols); break;
                // EL 1 erases up to and including the cursor cell.
                case 1: erase_cells(cur_.row, 0, cur_.col + 1); break;
                case 2: erase_cells(cur_.row, 0, cols); break;
                default: break;
            }
            break;
        case 'L':
            // IL only acts when the cursor is inside the scroll region. It shifts rows
            // cursor..bottom_ down and leaves the cursor at column 0.
            if (cur_.row >= top_ && cur_.row <= bottom_) {
                scroll_down(cur_.row, bottom_, p.at_nz(0, 1));
                goto_abs(cur_.row, 0);
            }
            break;
        case 'M':
            if (cur_.row >= top_ && cur_.row <= bottom_) {
                scroll_up(cur_.row, bottom_, p.at_nz(0, 1), false);  // deleted lines never reach the history
                goto_abs(cur_.row, 0);
            }
            break;
        case 'P': delete_chars(p.at_nz(0, 1)); break;
        // SU scrolls the whole region, and unlike DL its lines may enter the history.
        case 'S': scroll_up(top_, bottom_, p.at_nz(0, 1)); break;
        case 'T':
            // CSI T with more than one parameter is left alone.
            if (p.size() <= 1) scroll_down(top_, bottom_, p.at_nz(0, 1));
            break;
        case 'X':
            // ECH erases n cells starting at the cursor without moving it.
            erase_cells(cur_.row, cur_.col, cur_.col + p.at_nz(0, 1));
            cur_.pending_wrap = false;
            break;
        case 'Z': {
            // CBT moves to the previous tab stop, at most cols times, and stops at column 0. For
            // example, stops at 8 and 16 with the cursor at 10 end at 8.
            for (uint32_t n = std::min<uint32_t>(p.at_nz(0, 1), cols); n > 0 && cur_.col > 0; --n) {
                uint32_t c2 = cur_.col - 1;
                while (c2 > 0 && !tabs_[c2]) --c2;
                cur_.col = c2;
            }
            cur_.pending_wrap = false;
            break;
        }
        case 'b':
            // REP prints the last character again, at most a screen's worth of cells. Characters
            // whose width is zero or less are not printed.
            if (last_printed_valid_) {
                int w = char_width(last_printed_);
                size_t n = std::min<size_t>(p.at_nz(0, 1), cols_ * rows_);
                for (size_t k = 0; k < n; ++k) {
                    if (w > 0) put_char(last_printed_, w);
                }
            }
            break;
        case 'c':
            // The primary device-attributes reply is fixed.
            if (p.at(0) == 0) reply("\x1b[?62;22c");
            break;
        // VPA keeps the column, and through move_to honours origin mode.
        case 'd': move_to(static_cast<int64_t>(p.at_nz(0, 1)) - 1, cur_.col); break;
        case 'g':
            // TBC 0 clears the stop at the cursor and TBC 3 clears every stop.
            if (p.at(0) == 0 && cur_.col < cols)
                tabs_[cur_.col] = false;
            else if (p.at(0) == 3)
                std::fill(tabs_.begin(), tabs_.end(), false);
            break;
        case 'h': set_mode(p, 0, true); break;
        case 'l': set_mode(p, 0, false); break;
        case 'm': sgr(p); break;
        case 'n':
            if (p.at(0) == 5) {
                reply("\x1b[0n");
            } else if (p.at(0) == 6) {
                // CPR reports the same origin-relative row as the '?' form above, but without the
                // '?' in the reply.
                uint32_t r = cur_.row + 1 - (modes_.origin ? top_ : 0);
                reply("\x1b[" + std::to_string(r) + ";" + std::to_string(cur_.col + 1) + "R");
            }
            break;
        case 'r': {
            // DECSTBM defaults to the full screen, with the bottom clipped to the screen height
            // and capped to fit 16 bits. A region needs at least two lines. For example, CSI 5;30r
            // on 24 rows sets top_ 4 and bottom_ 23, then homes the cursor.
            uint32_t t = p.at_nz(0, 1), b = p.at_nz(1, static_cast<uint16_t>(std::min<size_t>(rows_, 65535)));
            b = std::min(b, rows);
            if (t < b) {
                top_ = t - 1;
                bottom_ = b - 1;
                move_to(0, 0);
            }
            break;
        }
        case 's': save_cursor(); break;
        case 'u': restore_cursor(); break;
        case 't':
            if (p.at(0) == 22) {
                // Title push keeps at most title_stack_max entries and drops the oldest. A pop
                // restores the title and notifies the listener, and a pop on an empty stack does
                // nothing.
                if (title_stack_.size() >= title_stack_max) title_stack_.erase(title_stack_.begin());
                title_stack_.push_back(title_);
            } else if (p.at(0) == 23 && !title_stack_.empty()) {
                std::string t = std::move(title_stack_.back());
                title_stack_.pop_back();
                title_ = t;
                emit_event(EmulatorEvent::Title, t);
            }
            break;  // window reports (e.g. the title report) are never answered
        default: break;
    }
}

}  // namespace korvix::vt
