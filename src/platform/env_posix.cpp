#include <locale.h>

#include "platform/env.h"

extern char** environ;

namespace korvix::platform {

std::vector<std::string> own_environment() {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
    return out;
}

bool locale_available(const std::string& name) {
    locale_t loc = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return false;
    ::freelocale(loc);
    return true;
}

}  // namespace korvix::platform
