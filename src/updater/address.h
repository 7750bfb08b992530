#pragma once
// Which addresses the updater may fetch. The feed names the file and its digest, so the feed must
// come over https; plain http only to this computer (local tests). The download is verified by
// that digest and may also use plain http. No other scheme, ever; every redirect is checked again.
#include <cstdint>
#include <string_view>

#include "util/result.h"

namespace korvix::updater {

enum class AddressRule : uint8_t { Feed, Download };

// Whether the host names this computer: 127.0.0.0/8, ::1 or "localhost" (as curl reads it).
bool is_loopback_host(std::string_view host);

// Fine, or why the address is refused. The address is read by the same parser that the transfer
// uses, so what is checked is what is fetched.
Result<void> check_address(std::string_view url, AddressRule rule);

}  // namespace korvix::updater
