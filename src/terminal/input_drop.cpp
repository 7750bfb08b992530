#include "terminal/input_drop.h"

#include <cstdio>

#include "util/chars.h"
#include "util/utf8.h"

namespace korvix::input {
namespace {

using chars::is_control;
using chars::is_white_space;
using utf8::decode_at;

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Characters that make cmd split or reinterpret a word.
bool cmd_special(char32_t cp) {
    switch (cp) {
        case '&':
        case '(':
        case ')':
        case '[':
        case ']':
        case '{':
        case '}':
        case '^':
        case '=':
        case ';':
        case '!':
        case '\'':
        case '+':
        case ',':
        case '`':
        case '~': return true;
        default: return false;
    }
}

bool needs_cmd_quotes(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto d = decode_at(s, i);
        if (is_white_space(d.cp) || cmd_special(d.cp)) return true;
        i += d.len;
    }
    return false;
}

// PowerShell reads the typographic quotes as quotes.
bool ps_single_quote(char32_t cp) { return cp == '\'' || (cp >= 0x2018 && cp <= 0x201B); }
bool ps_double_quote(char32_t cp) { return cp == '"' || (cp >= 0x201C && cp <= 0x201E); }

// Characters that double quotes do not protect in PowerShell (expansion, escapes, the quote
// itself) or that the cmd rule leaves bare but PowerShell treats as operators.
bool ps_needs_single_quotes(char32_t cp) {
    switch (cp) {
        case '$':
        case '`':
        case '|':
        case '<':
        case '>':
        case '@':
        case '#': return true;
        default: return ps_single_quote(cp) || ps_double_quote(cp);
    }
}

std::string ps_single_quoted(std::string_view s) {
    std::string out = "'";
    for (size_t i = 0; i < s.size();) {
        const auto d = decode_at(s, i);
        // Inside single quotes any single-quote character is written twice.
        if (ps_single_quote(d.cp)) out.append(s.substr(i, d.len));
        out.append(s.substr(i, d.len));
        i += d.len;
    }
    out += '\'';
    return out;
}

// Bytes a POSIX shell leaves alone in an unquoted word.
bool posix_bare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
           c == '_' || c == '-' || c == '+' || c == ',' || c == ':' || c == '@';
}

std::string posix_single_quoted(std::string_view s) {
    std::string out = "'";
    for (const char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
}

// fish treats \\ and \' as escapes even inside single quotes.
std::string fish_single_quoted(std::string_view s) {
    std::string out = "'";
    for (const char c : s) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    out += '\'';
    return out;
}

std::string octal_escape(unsigned char b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned>(b));
    return buf;
}

// $'...' with every control byte, the quote and ! (bash's history expansion does not know about
// \' inside $'...') spelled as octal escapes.
std::string ansi_c_quoted(std::string_view s) {
    std::string out = "$'";
    for (size_t i = 0; i < s.size();) {
        const auto d = decode_at(s, i);
        const std::string_view ch = s.substr(i, d.len);
        if (is_control(d.cp) || d.cp == '\'' || d.cp == '!') {
            for (const char b : ch) out += octal_escape(static_cast<unsigned char>(b));
        } else if (d.cp == '\\') {
            out += "\\\\";
        } else {
            out.append(ch);
        }
        i += d.len;
    }
    out += '\'';
    return out;
}

// Splits the text at control characters: quoted runs of ordinary characters joined with the
// shell's spelling of each control character.
template <class QuoteRun, class Control>
std::string join_runs(std::string_view s, std::string_view separator, QuoteRun quote_run, Control control) {
    std::string out;
    size_t run_start = 0;
    auto add = [&](std::string piece) {
        if (!out.empty()) out += separator;
        out += piece;
    };
    for (size_t i = 0; i < s.size();) {
        const auto d = decode_at(s, i);
        if (is_control(d.cp)) {
            if (i > run_start) add(quote_run(s.substr(run_start, i - run_start)));
            add(control(d.cp));
            run_start = i + d.len;
        }
        i += d.len;
    }
    if (s.size() > run_start) add(quote_run(s.substr(run_start)));
    return out;
}

bool has_control(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto d = decode_at(s, i);
        if (is_control(d.cp)) return true;
        i += d.len;
    }
    return false;
}

std::string quote_cmd(const std::string& path) {
    // cmd cannot type a control character at all.
    std::string text;
    for (size_t i = 0; i < path.size();) {
        const auto d = decode_at(path, i);
        if (is_control(d.cp)) {
            text += '?';
        } else {
            text.append(path, i, d.len);
        }
        i += d.len;
    }
    return needs_cmd_quotes(path) ? '"' + text + '"' : text;
}

std::string quote_powershell(const std::string& path) {
    if (has_control(path)) {
        // An expression: ('run'+[char]10+'run'). It starts with a string so + concatenates.
        std::string body =
            join_runs(path, "+", ps_single_quoted, [](char32_t cp) { return "[char]" + std::to_string(cp); });
        if (body.rfind("[char]", 0) == 0) body = "''+" + body;
        return '(' + body + ')';
    }
    for (size_t i = 0; i < path.size();) {
        const auto d = decode_at(path, i);
        if (ps_needs_single_quotes(d.cp)) return ps_single_quoted(path);
        i += d.len;
    }
    return needs_cmd_quotes(path) ? '"' + path + '"' : path;
}

std::string quote_posix(const std::string& path, ShellKind shell) {
    if (has_control(path)) {
        if (shell == ShellKind::PosixAnsiC) return ansi_c_quoted(path);
        if (shell == ShellKind::Fish) {
            return join_runs(path, "", fish_single_quoted, [](char32_t cp) {
                char buf[16];  // a backslash, "u" and up to six hex digits
                std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
                return std::string(buf);
            });
        }
        // Plain sh has no escape form: an unquoted ? still matches the character when the word
        // is expanded.
        return join_runs(path, "", posix_single_quoted, [](char32_t) { return std::string("?"); });
    }
    bool bare = !path.empty();
    for (const char c : path) bare = bare && posix_bare(c);
    if (bare) return path;
    return shell == ShellKind::Fish ? fish_single_quoted(path) : posix_single_quoted(path);
}

}  // namespace

ShellKind shell_kind(std::string_view program) {
    if (const auto slash = program.find_last_of("/\\"); slash != std::string_view::npos) {
        program = program.substr(slash + 1);
    }
    std::string name = lower_ascii(program);
    if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
    if (name == "cmd") return ShellKind::Cmd;
    if (name == "powershell" || name == "pwsh" || name == "pwsh-preview") return ShellKind::PowerShell;
    if (name == "bash" || name == "zsh" || name == "ksh" || name == "ksh93" || name == "mksh") {
        return ShellKind::PosixAnsiC;
    }
    if (name == "fish") return ShellKind::Fish;
    return ShellKind::Posix;
}

std::string quote_dropped_path(std::string_view path, ShellKind shell) {
    const std::string text = utf8::sanitize(path);
    switch (shell) {
        case ShellKind::Cmd: return quote_cmd(text);
        case ShellKind::PowerShell: return quote_powershell(text);
        case ShellKind::Posix:
        case ShellKind::PosixAnsiC:
        case ShellKind::Fish: return quote_posix(text, shell);
    }
    return quote_posix(text, ShellKind::Posix);
}

std::string quote_dropped_path(std::string_view path, std::string_view shell_program) {
    return quote_dropped_path(path, shell_kind(shell_program));
}

std::vector<std::string> quote_dropped_paths(const std::vector<std::string>& paths, ShellKind shell) {
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const auto& p : paths) out.push_back(quote_dropped_path(p, shell));
    return out;
}

std::string dropped_paths_text(const std::vector<std::string>& paths, std::string_view shell_program) {
    std::string out;
    for (const auto& q : quote_dropped_paths(paths, shell_kind(shell_program))) {
        out += q;
        out += ' ';
    }
    return out;
}

}  // namespace korvix::input
