#pragma once
// Which addresses the updater may fetch. The feed names the file and its digest, so the feed must
// come over https; plain http only to this computer (local tests). The download is verified by
// that digest and may also use plain http. No other scheme, ever; every redirect is checked again.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace korvix::updater {

enum class AddressRule : uint8_t { Feed, Download };

// Schemes and host names compare without regard to ASCII case.
bool ascii_iequal(std::string_view a, std::string_view b);

// Whether the host names this computer: 127.0.0.0/8, ::1 or "localhost" (as the client reads it).
bool is_loopback_host(std::string_view host);

// An address's scheme and host as the HTTP client reads them; an IPv6 host keeps its brackets.
// Each client form supplies its own reader (http_curl.cpp, http_winhttp.cpp). A scheme the
// client cannot fetch still comes back, so that the refusal can name it.
struct AddressParts {
    std::string scheme;
    std::string host;
};
Result<AddressParts> read_address(std::string_view url);

// A host in one of the numeric IPv4 forms that resolvers accept (one to four parts, each decimal,
// octal with a leading 0 or hexadecimal with 0x) as four dotted decimal numbers.
std::optional<std::string> canonical_ipv4(std::string_view host);

// A redirect's Location resolved against the address that answered (RFC 3986 section 5.2, the
// fragment dropped, as curl resolves it). The WinHTTP form follows redirects with it.
std::string resolve_redirect(std::string_view base, std::string_view location);

// Fine, or why the address is refused. The address is read by the same parser that the transfer
// uses, so what is checked is what is fetched.
Result<void> check_address(std::string_view url, AddressRule rule);

}  // namespace korvix::updater
