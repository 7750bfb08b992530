#pragma once
// One GET, streamed into a sink: libcurl on Linux (http_curl.cpp), WinHTTP on Windows
// (http_winhttp.cpp). TLS verification stays at the client's defaults (always on); redirects are
// followed here, hop by hop, so each new address passes the address rule.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "updater/address.h"
#include "util/result.h"

namespace korvix::updater {

// Once per process, before any other thread starts (main); also safe to call again later.
void init_network();

class BodySink {
public:
    virtual ~BodySink() = default;
    // Before the first byte of the final response's body: its length, or -1 when unknown.
    virtual Result<void> begin(int64_t length) = 0;
    virtual Result<void> chunk(std::string_view bytes) = 0;
};

struct HttpOptions {
    AddressRule rule = AddressRule::Feed;
    // The whole exchange, every redirect included; zero means none.
    std::chrono::milliseconds timeout{0};
    // Longest body accepted; counted as it arrives, so a body without a length is bounded too,
    // and a declared length above it is refused before the first byte.
    std::optional<uint64_t> body_limit;
    // A transfer under 1 byte per second for this long fails; zero means no limit.
    std::chrono::seconds stall_limit{0};
    // Set from another thread to end the transfer early (the program is quitting).
    const std::atomic<bool>* cancelled = nullptr;
    inline static constexpr int kMaxRedirects = 5;
};

struct HttpFailure {
    // Exchange: the request never got a usable answer (address refused, name, connection, TLS,
    // time-out, a stall, an HTTP error status). Body: the answer's body could not be read or
    // kept. TooLarge: the body is longer than the limit.
    enum class Stage : uint8_t { Exchange, Body, TooLarge };
    Stage stage;
    Error error;
};

inline HttpFailure exchange(Error e) { return HttpFailure{HttpFailure::Stage::Exchange, std::move(e)}; }
inline HttpFailure body(Error e) { return HttpFailure{HttpFailure::Stage::Body, std::move(e)}; }

// "the response is larger than <limit>", the limit in GiB, MiB or bytes.
inline HttpFailure too_large(uint64_t limit) {
    constexpr uint64_t mib = uint64_t{1} << 20, gib = uint64_t{1} << 30;
    std::string size = limit != 0 && limit % gib == 0   ? std::to_string(limit / gib) + " GiB"
                       : limit != 0 && limit % mib == 0 ? std::to_string(limit / mib) + " MiB"
                                                        : std::to_string(limit) + " bytes";
    return HttpFailure{HttpFailure::Stage::TooLarge, Error("the response is larger than " + size)};
}

// Fetches the address into the sink; nothing on success.
std::optional<HttpFailure> http_get(const std::string& url, const HttpOptions& options, BodySink& sink);

}  // namespace korvix::updater
