// Operating system commands: title, hyperlinks, clipboard stores and dynamic colours.
#include "terminal/vt/terminal.h"

#include <string>

#include "util/chars.h"
#include "util/utf8.h"

namespace korvix::vt {
namespace {

constexpr RgbColor ansi_rgb[16] = {
    {0x00, 0x00, 0x00}, {0xCC, 0x00, 0x00}, {0x4E, 0x9A, 0x06}, {0xC4, 0xA0, 0x00},
    {0x34, 0x65, 0xA4}, {0x75, 0x50, 0x7B}, {0x06, 0x98, 0x9A}, {0xD3, 0xD7, 0xCF},
    {0x55, 0x57, 0x53}, {0xEF, 0x29, 0x29}, {0x8A, 0xE2, 0x34}, {0xFC, 0xE9, 0x4F},
    {0x72, 0x9F, 0xCF}, {0xAD, 0x7F, 0xA8}, {0x34, 0xE2, 0xE2}, {0xEE, 0xEE, 0xEC},
};

// Widens the 8-bit value to 16 bits by repeating the byte (v * 257), then writes four lowercase
// hex digits from the lowest nibble up, so 0xAB becomes "abab".
std::string hex4(uint8_t v) {
    static const char* digits = "0123456789abcdef";
    unsigned x = v * 257u;
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i) {
        s[i] = digits[x & 15];
        x >>= 4;
    }
    return s;
}

// Returns the value of one hex digit in either case, or -1 for any other character so that callers
// can reject the whole spec.
int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One colour component of n hex digits, scaled to 8 bits.
std::optional<uint8_t> hex_component(std::string_view s) {
    // Accepts 1 to 4 digits, so v stays below 65536 and v * 255 cannot overflow an unsigned.
    if (s.empty() || s.size() > 4) return std::nullopt;
    unsigned v = 0;
    for (char c : s) {
        int h = hexval(c);
        if (h < 0) return std::nullopt;
        v = v * 16 + static_cast<unsigned>(h);
    }
    // Rescales from the n-digit range 0..max to 0..255, rounding to nearest; for one digit "8",
    // max is 15 and the result is (8*255 + 7) / 15 = 136, while "f" and "ffff" both give 255.
    unsigned max = (1u << (4 * s.size())) - 1;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

std::optional<RgbColor> parse_color_spec(std::string_view s) {
    // The "rgb:" form takes three slash-separated components that may differ in length; anything
    // after the second slash is the blue part, so an extra slash fails as a non-hex digit.
    if (s.starts_with("rgb:")) {
        s.remove_prefix(4);
        size_t a = s.find('/');
        if (a == std::string_view::npos) return std::nullopt;
        size_t b = s.find('/', a + 1);
        if (b == std::string_view::npos) return std::nullopt;
        auto r = hex_component(s.substr(0, a));
        auto g = hex_component(s.substr(a + 1, b - a - 1));
        auto bl = hex_component(s.substr(b + 1));
        if (!r || !g || !bl) return std::nullopt;
        return RgbColor{*r, *g, *bl};
    }
    if (s.starts_with("#")) {
        s.remove_prefix(1);
        // The "#" form needs the same number of digits (1 to 4) for each of the three components,
        // so only 3, 6, 9 or 12 digits pass; "#123456789" gives n = 3 and red 0x123 >> 4 = 0x12.
        if (s.empty() || s.size() % 3 != 0 || s.size() > 12) return std::nullopt;
        size_t n = s.size() / 3;
        uint8_t out[3];
        for (size_t k = 0; k < 3; ++k) {
            unsigned v = 0;
            for (size_t d = 0; d < n; ++d) {
                int h = hexval(s[k * n + d]);
                if (h < 0) return std::nullopt;
                v = v * 16 + static_cast<unsigned>(h);
            }
            // #rgb keeps the digits as the high nibble; longer forms keep the top byte.
            out[k] = static_cast<uint8_t>(n == 1 ? v << 4 : v >> (4 * (n - 2)));
        }
        return RgbColor{out[0], out[1], out[2]};
    }
    return std::nullopt;
}

// Decodes standard base64 without line breaks: the first '=' ends the input, and any other
// character outside the alphabet, whitespace included, fails the whole decode.
std::optional<std::string> base64_decode(std::string_view in) {
    std::string out;
    out.reserve(in.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=')
            break;
        else
            return std::nullopt;
        // Six bits enter per character and a byte leaves once eight are pending; for "TQ==", 'T'
        // (19) then 'Q' (16) give acc 1232 with 12 bits, and (1232 >> 4) & 0xFF = 77 is written,
        // while the 4 bits left over are dropped.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

}  // namespace

// Builds the replies for colour queries when nothing has been set: entries 0 to 15 come from the
// table above, 16 to 231 form a 6x6x6 cube, 232 to 255 a grey ramp, and 256 to 258 are the entries
// that OSC 10, 11 and 12 read.
std::array<RgbColor, 259> default_query_colors() {
    std::array<RgbColor, 259> c{};
    for (int i = 0; i < 16; ++i) c[i] = ansi_rgb[i];
    // A cube level is 0 for n = 0 and otherwise 55 + 40n, so the levels run 95, 135, 175, 215,
    // 255.
    auto level = [](int n) { return static_cast<uint8_t>(n == 0 ? 0 : 55 + 40 * n); };
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) c[16 + 36 * r + 6 * g + b] = {level(r), level(g), level(b)};
    for (int i = 0; i < 24; ++i) {
        // The grey ramp runs from 8 to 8 + 10*23 = 238 in steps of 10.
        auto v = static_cast<uint8_t>(8 + 10 * i);
        c[232 + i] = {v, v, v};
    }
    c[256] = {0xD4, 0xD4, 0xD4};
    c[257] = {0x1E, 0x1E, 0x1E};
    c[258] = {0xFF, 0xFF, 0xFF};
    return c;
}

void Terminal::emit_event(EmulatorEvent::Kind k, std::string text) {
    // With no listener the event is dropped, yet callers still update their own state first.
    if (listener_) listener_->send_event(EmulatorEvent{k, std::move(text)});
}

void Terminal::set_title(std::string_view raw) {
    // Invalid UTF-8 is sanitized before decoding, and control code points are dropped without
    // counting towards title_max_chars, so the limit counts only the characters kept.
    const std::string clean = utf8::sanitize(raw);
    std::string out;
    size_t count = 0;
    for (size_t i = 0; i < clean.size();) {
        const utf8::Decoded d = utf8::decode_at(clean, i);
        i += d.len;
        if (chars::is_control(d.cp)) continue;
        if (++count > title_max_chars) break;
        utf8::append(out, d.cp);
    }
    // The stored title is copied before the string is moved into the event, so both get the same
    // text.
    title_ = out;
    emit_event(EmulatorEvent::Title, std::move(out));
}

uint16_t Terminal::add_hyperlink(std::string_view id, std::string_view uri) {
    std::string key;
    key.reserve(id.size() + uri.size() + 1);
    // The key is id, a NUL, then uri, so equal id and uri pairs share one index.
    key.append(id).push_back('\0');
    key.append(uri);
    // A pair that is already registered returns its index without counting as a request and
    // without starting a collection.
    if (auto it = link_index_.find(key); it != link_index_.end()) return it->second;
    ++link_requests_since_collect_;
    if (free_links_.empty()) {
        // Collect when the table has doubled since the last collection (so it stays near what is
        // in use), or when it is full; a full table of links still in use is looked at again only
        // after as many requests as a collection costs, so no request pays for the whole table.
        const size_t live = links_.size() - 1;
        // Index 0 is never handed out (it means no link, and live excludes it), so 65536 entries
        // is the most a uint16_t id can address.
        const bool full = links_.size() >= 65536;
        // Collection is considered only when no freed slot is left; with links_at_last_collect_ =
        // 100, a table that is not full is collected once live reaches 200 +
        // link_collect_interval.
        if ((full && link_requests_since_collect_ >= link_collect_interval) ||
            (!full && live >= 2 * links_at_last_collect_ + link_collect_interval))
            collect_links();
    }
    uint16_t idx;
    if (!free_links_.empty()) {
        idx = free_links_.back();
        free_links_.pop_back();
        links_[idx] = Hyperlink{std::string(id), std::string(uri)};
    } else if (links_.size() < 65536) {
        idx = static_cast<uint16_t>(links_.size());
        links_.push_back(Hyperlink{std::string(id), std::string(uri)});
        // link_history_rows_ grows together with links_, so every id has a history row count.
        link_history_rows_.push_back(0);
    } else {
        return 0;  // every id is on screen or in the history: the text stays plain
    }
    // Both reuse and append register the key, so later requests for the same pair find this index.
    link_index_.emplace(std::move(key), idx);
    return idx;
}

void Terminal::retain_links(const std::string& packed) {
    // Rows without the links flag in their first byte carry no ids and are skipped without being
    // unpacked.
    if (packed.empty() || !(packed[0] & packed_links_flag)) return;
    packed_row_links(packed, link_scratch_);
    for (uint16_t id : link_scratch_)
        if (id < link_history_rows_.size()) ++link_history_rows_[id];
}

void Terminal::release_links(const std::string& packed) {
    if (packed.empty() || !(packed[0] & packed_links_flag)) return;
    packed_row_links(packed, link_scratch_);
    // A count never goes below zero, even for a row that was never retained.
    for (uint16_t id : link_scratch_)
        if (id < link_history_rows_.size() && link_history_rows_[id] > 0) --link_history_rows_[id];
}

void Terminal::recount_history_links() {
    // All counts are rebuilt from the current history, which keeps them equal to what
    // check_invariants recomputes.
    std::fill(link_history_rows_.begin(), link_history_rows_.end(), 0u);
    for (const auto& h : history_) retain_links(h);
}

void Terminal::drop_oldest_history() {
    // The row's ids are released before the row goes, so its links can be freed by the next
    // collection; history_ must not be empty.
    release_links(history_.front());
    history_.pop_front();
}

void Terminal::collect_links() {
    // The history's ids are counted as rows come and go; only the screens are looked at here.
    link_requests_since_collect_ = 0;
    // Ids are marked from the visible cells of both screens, the current and saved cursor
    // attributes, and the open link, since any of these can still write or show an id.
    std::vector<bool> used(links_.size(), false);
    auto mark = [&](uint16_t id) {
        if (id < used.size()) used[id] = true;
    };
    for (const ScreenRows* rows : {&primary_, &alt_})
        for (const auto& r : rows->raw()) {
            // Only cells up to the row's used mark are scanned, since cells after it are blank.
            const size_t n = std::min<size_t>(r.used, r.cells.size());
            for (size_t c = 0; c < n; ++c)
                if (r.cells[c].link) mark(r.cells[c].link);
        }
    mark(cur_.attrs.link);
    mark(saved_primary_.attrs.link);
    mark(saved_alt_.attrs.link);
    mark(current_link_);
    free_links_.clear();
    // The free list is rebuilt from scratch, starting at 1 so that id 0 is never freed; an entry
    // already empty from an earlier collection is only put back on the list.
    for (size_t i = 1; i < links_.size(); ++i) {
        if (used[i] || link_history_rows_[i] > 0) continue;
        Hyperlink& l = links_[i];
        if (!l.uri.empty()) {
            std::string key = l.id;
            key.push_back('\0');
            key += l.uri;
            link_index_.erase(key);
            l = Hyperlink{};
        }
        free_links_.push_back(static_cast<uint16_t>(i));
    }
    // The count of ids in use after this collection is what the doubling test in add_hyperlink
    // compares against.
    links_at_last_collect_ = links_.size() - 1 - free_links_.size();
}

void Terminal::osc_hyperlink(std::string_view payload) {
    // payload: params ; uri
    size_t semi = payload.find(';');
    if (semi == std::string_view::npos) return;
    std::string_view params = payload.substr(0, semi);
    std::string_view uri = payload.substr(semi + 1);
    // An empty uri ends the current link; a uri that is too long or not valid UTF-8 also ends it
    // instead of starting a new one.
    if (uri.empty() || uri.size() > hyperlink_uri_max || !utf8::valid(uri)) {
        current_link_ = 0;
        cur_.attrs.link = 0;
        return;
    }
    std::string_view id;
    // The params are colon-separated key=value pairs; only "id=" is read, and if it appears twice
    // the last one wins.
    while (!params.empty()) {
        size_t colon = params.find(':');
        std::string_view kv = params.substr(0, colon);
        if (kv.starts_with("id=")) id = kv.substr(3);
        if (colon == std::string_view::npos) break;
        params.remove_prefix(colon + 1);
    }
    if (id.size() > hyperlink_id_max) id = id.substr(0, hyperlink_id_max);
    // When the table is full add_hyperlink returns 0, so the text that follows is written without
    // a link.
    current_link_ = add_hyperlink(id, uri);
    cur_.attrs.link = current_link_;
}

void Terminal::osc_clipboard(std::string_view payload) {
    size_t semi = payload.find(';');
    if (semi == std::string_view::npos) return;
    // The selection field before the ';' is not looked at; every store goes out as one clipboard
    // event.
    std::string_view data = payload.substr(semi + 1);
    if (data == "?") return;  // reading the clipboard is refused
    auto decoded = base64_decode(data);
    // Data that fails to decode or exceeds clipboard_max_bytes is dropped without an event.
    if (!decoded || decoded->size() > clipboard_max_bytes) return;
    emit_event(EmulatorEvent::ClipboardStore, utf8::sanitize(*decoded));
}

void Terminal::osc_color(std::string_view payload, bool bel) {
    // A reply ends with the same terminator as the request, BEL or ST.
    const std::string_view term = bel ? "\x07" : "\x1b\\";
    size_t semi = payload.find(';');
    std::string_view num = payload.substr(0, semi);
    std::string_view rest = semi == std::string_view::npos ? std::string_view{} : payload.substr(semi + 1);
    // A colour set by OSC overrides the default until it is reset.
    auto current = [&](size_t idx) -> RgbColor {
        if (dynamic_[idx]) return *dynamic_[idx];
        return query_colors_[idx];
    };
    // Each component is written as four hex digits, so {0x12, 0x34, 0x56} becomes
    // "rgb:1212/3434/5656".
    auto rgb_text = [&](RgbColor c) { return "rgb:" + hex4(c.r) + "/" + hex4(c.g) + "/" + hex4(c.b); };
    auto parse_num = [](std::string_view s) -> std::optional<unsigned> {
        // At most five decimal digits are accepted, so the value stays far below the unsigned
        // limit.
        if (s.empty() || s.size() > 5) return std::nullopt;
        unsigned v = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + static_cast<unsigned>(c - '0');
        }
        return v;
    };
    auto n = parse_num(num);
    if (!n) return;
    // OSC 4 takes index;spec pairs; an index with no ';' after it ends the sequence, and indices
    // above 255 are skipped while the pairs after them are still handled.
    if (*n == 4) {
        while (!rest.empty()) {
            size_t a = rest.find(';');
            if (a == std::string_view::npos) return;
            auto idx = parse_num(rest.substr(0, a));
            rest.remove_prefix(a + 1);
            size_t b = rest.find(';');
            std::string_view spec = rest.substr(0, b);
            rest = b == std::string_view::npos ? std::string_view{} : rest.substr(b + 1);
            if (!idx || *idx > 255) continue;
            if (spec == "?") {
                reply("\x1b]4;" + std::to_string(*idx) + ";" + rgb_text(current(*idx)) + std::string(term));
            } else if (auto c = parse_color_spec(spec)) {
                dynamic_[*idx] = *c;
                damage_all();
            }
        }
        return;
    }
    // OSC 10 to 12 map to entries 256 to 258, and each further spec applies to the next number, so
    // "10;?;?" queries both 10 and 11; specs past 12 are ignored.
    if (*n >= 10 && *n <= 12) {
        unsigned k = *n;
        while (k <= 12) {
            size_t b = rest.find(';');
            std::string_view spec = rest.substr(0, b);
            size_t idx = 256 + (k - 10);
            if (spec == "?") {
                reply("\x1b]" + std::to_string(k) + ";" + rgb_text(current(idx)) + std::string(term));
            } else if (auto c = parse_color_spec(spec)) {
                dynamic_[idx] = *c;
                damage_all();
            }
            if (b == std::string_view::npos) break;
            rest.remove_prefix(b + 1);
            ++k;
        }
        return;
    }
    // OSC 104 without arguments resets the whole 256-entry palette but not 256 to 258; with
    // arguments it resets only the listed indices below 256.
    if (*n == 104) {
        if (rest.empty()) {
            for (size_t i = 0; i < 256; ++i) dynamic_[i].reset();
        } else {
            while (!rest.empty()) {
                size_t b = rest.find(';');
                auto idx = parse_num(rest.substr(0, b));
                if (idx && *idx < 256) dynamic_[*idx].reset();
                if (b == std::string_view::npos) break;
                rest.remove_prefix(b + 1);
            }
        }
        damage_all();
        return;
    }
    // OSC 110 to 112 reset one of entries 256 to 258 each, and any argument is ignored.
    if (*n >= 110 && *n <= 112) {
        dynamic_[256 + (*n - 110)].reset();
        damage_all();
    }
}

void Terminal::osc_dispatch(std::string_view payload, bool bel) {
    size_t semi = payload.find(';');
    std::string_view num = payload.substr(0, semi);
    std::string_view rest = semi == std::string_view::npos ? std::string_view{} : payload.substr(semi + 1);
    // OSC 0 and 2 both set the title; OSC 1 is not handled.
    if (num == "0" || num == "2") {
        set_title(rest);
    } else if (num == "8") {
        osc_hyperlink(rest);
    } else if (num == "52") {
        osc_clipboard(rest);
    } else if (num == "4" || num == "10" || num == "11" || num == "12" || num == "104" || num == "110" ||
               num == "111" || num == "112") {
        // The colour commands get the whole payload because osc_color parses the number again
        // itself.
        osc_color(payload, bel);
    }
    // 1 (icon name), 7 and 9 (folder reports, read by the core's own scanner), 133, 777, 1337: ignored.
}

}  // namespace korvix::vt
