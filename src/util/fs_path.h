#pragma once
// File-system paths from the program's UTF-8 text and back. A path built from a plain char string
// is read in the ANSI code page on Windows (MinGW's libstdc++), so every path that comes from text
// goes through here.
#include <filesystem>
#include <string>
#include <string_view>

namespace korvix {

// On Windows the UTF-16 form of the text, ill-formed bytes as U+FFFD; elsewhere the bytes as they
// are (a path there is bytes, UTF-8 or not).
std::filesystem::path path_from_utf8(std::string_view text);

// On Windows the UTF-8 form of the path, an unpaired surrogate as U+FFFD; elsewhere its bytes.
// Never throws, unlike path::u8string() and path::string() on Windows.
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace korvix
