#include <locale.h>

#include <cstdlib>

#include "platform/env.h"
#include "util/utf8.h"

extern char** environ;

namespace korvix::platform {

std::vector<std::string> own_environment() {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
    return out;
}

std::optional<std::string> environment_text(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value || !utf8::valid(value)) return std::nullopt;
    return std::string(value);
}

bool environment_present(std::string_view name) { return std::getenv(std::string(name).c_str()) != nullptr; }

bool locale_available(const std::string& name) {
    locale_t loc = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return false;
    ::freelocale(loc);
    return true;
}

}  // namespace korvix::platform
