#include "terminal/input_paste.h"

#include "util/chars.h"
#include "util/utf8.h"

namespace korvix::input {
namespace {

constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

}  // namespace

std::string strip_control_chars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto d = utf8::decode_at(text, i);
        if (d.cp == 0xFFFD && d.len == 1) {  // an ill-formed byte
            out += "\xEF\xBF\xBD";
        } else if (!chars::is_control(d.cp)) {
            out.append(text.substr(i, d.len));
        }
        i += d.len;
    }
    return out;
}

std::string fold_line_endings(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += '\r';
            ++i;
        } else if (c == '\n') {
            out += '\r';
        } else {
            out += c;
        }
    }
    return out;
}

std::string remove_paste_end_marks(std::string_view text) {
    // Append byte by byte and drop a mark as soon as the output ends with one. The output never
    // holds a mark, so a mark that forms around a removed one is caught when its last byte
    // arrives: one pass gives the same result as removing until none is left.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '~' && out.size() >= kPasteEnd.size() &&
            std::string_view(out).substr(out.size() - kPasteEnd.size()) == kPasteEnd) {
            out.resize(out.size() - kPasteEnd.size());
        }
    }
    return out;
}

std::string paste_bytes(std::string_view text, const InputModes& modes) {
    if (text.empty()) return {};
    std::string folded = fold_line_endings(text);
    if (!modes.bracketed_paste) return folded;
    std::string out(kPasteStart);
    out += remove_paste_end_marks(folded);
    out += kPasteEnd;
    return out;
}

std::string typed_text_bytes(std::string_view text) { return fold_line_endings(text); }

std::string clipboard_query_text(std::string_view clipboard) {
    std::string_view line = clipboard;
    if (const auto lf = line.find('\n'); lf != std::string_view::npos) {
        line = line.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    return strip_control_chars(line);
}

}  // namespace korvix::input
