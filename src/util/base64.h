#pragma once
// Standard base64 (RFC 4648 section 4): the "+/" alphabet, "=" padding, no line breaks. Used for
// PowerShell's -EncodedCommand and for the update digest; small enough not to need a library.
#include <string>
#include <string_view>

namespace korvix::base64 {

std::string encode(std::string_view bytes);

}  // namespace korvix::base64
