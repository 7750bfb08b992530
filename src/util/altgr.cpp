/*
 * Treats a Ctrl+Alt key's text as typed only under the Ctrl+Alt style, and then unless it equals
 * the key's unmodified character.
 */
#include "util/altgr.h"

#include <string>

#include "util/utf8.h"

namespace korvix {

bool ctrl_alt_types(std::string_view text, std::optional<char32_t> unmodified_char, AltGrStyle altgr) {
    if (altgr != AltGrStyle::CtrlAlt) return false;
    if (!unmodified_char) return true;
    std::string stand_in;
    utf8::append(stand_in, *unmodified_char);
    return text != stand_in;
}

}  // namespace korvix
