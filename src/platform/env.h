#pragma once
// The program's own environment, as the child environment is derived from it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvix::platform {

// Every variable of the program's environment as "NAME=VALUE" (UTF-8), read afresh.
std::vector<std::string> own_environment();

// The named variable of the program's environment when it is set and its value is valid Unicode
// (UTF-8 here, UTF-16 on Windows); nothing when absent or not. Read afresh on every call.
std::optional<std::string> environment_text(std::string_view name);

// Whether the named variable is set at all, whatever its value (the empty value included).
bool environment_present(std::string_view name);

// Whether the C library knows the named locale (for example "en_US.UTF-8").
bool locale_available(const std::string& name);

// The name part of a "NAME=VALUE" entry. A leading "=" belongs to the name (Windows keeps
// per-drive folders as "=C:=C:\...").
std::string_view environment_entry_name(std::string_view entry);

// The value of the named variable in an environment list, or nothing when absent.
std::optional<std::string> find_environment_value(const std::vector<std::string>& env, std::string_view name);

// The child's environment: `base` without the removed names and the names set, then the set
// variables in order. Windows compares names without regard to case.
std::vector<std::string> apply_environment_edits(const std::vector<std::string>& base,
                                                 const std::vector<std::string>& remove,
                                                 const std::vector<std::pair<std::string, std::string>>& set,
                                                 bool ignore_case);

}  // namespace korvix::platform
