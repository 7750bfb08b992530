#include "updater/http.h"

// windows.h first: winhttp.h needs its types.
#include <windows.h>

#include <winhttp.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/process_win_text.h"
#include "util/utf8.h"

// WinHTTP in its asynchronous form: a blocking call cannot be ended from another thread, but an
// asynchronous request can be closed at any time, so a cancel, the time-out and the stall limit
// are all checked while waiting for the next completion.

namespace korvix::updater {
namespace {

using Clock = std::chrono::steady_clock;
using platform::from_wide;
using platform::to_wide;

constexpr DWORD kReadBytes = 65536;

// WinHTTP's own texts live in winhttp.dll's message table; a few common ones are spelt out for
// systems without it.
// WinHTTP's time-out; Wine's WinHTTP reports the socket's own (WSAETIMEDOUT) instead.
bool is_timeout(DWORD code) { return code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT; }

std::string winhttp_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() &&
           (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    if (!text.empty()) return from_wide(text);
    switch (code) {
        case ERROR_WINHTTP_CANNOT_CONNECT: return "could not connect to the server";
        case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection with the server was reset";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the server name could not be resolved";
        case ERROR_WINHTTP_TIMEOUT: return "the operation timed out";
        case ERROR_WINHTTP_INVALID_URL: return "the address is not valid";
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return "the address's scheme is not supported";
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "the server's answer could not be read";
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return "the secure connection could not be made";
        default: return "WinHTTP error " + std::to_string(code);
    }
}

std::string secure_failure_text(DWORD flags) {
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED) return "the server's certificate was revoked";
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA) return "the server's certificate is not trusted";
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) return "the server's certificate is for another name";
    if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID) return "the server's certificate has expired";
    return {};
}

struct CrackedUrl {
    std::wstring scheme;
    std::wstring host;
    INTERNET_PORT port = 0;
    bool secure = false;
    std::wstring target;  // path and query, without the fragment
};

// The characters before the first ":" when they form a scheme (a letter, then letters, digits,
// "+", "-", ".").
std::optional<std::string_view> leading_scheme(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view scheme = url.substr(0, colon);
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(scheme.front())) return std::nullopt;
    for (char c : scheme)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
    return scheme;
}

Result<CrackedUrl> crack(std::string_view url) {
    if (!utf8::valid(url)) return Error("the address is not valid UTF-8");
    const std::wstring wide = to_wide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts))
        return Error(winhttp_error_text(GetLastError()));
    CrackedUrl out;
    out.scheme.assign(parts.lpszScheme ? parts.lpszScheme : L"", parts.lpszScheme ? parts.dwSchemeLength : 0);
    out.host.assign(parts.lpszHostName ? parts.lpszHostName : L"", parts.lpszHostName ? parts.dwHostNameLength : 0);
    out.port = parts.nPort;
    out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    if (parts.lpszUrlPath) out.target.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo) out.target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (const size_t hash = out.target.find(L'#'); hash != std::wstring::npos) out.target.resize(hash);
    if (out.target.empty() || out.target.front() != L'/') out.target.insert(out.target.begin(), L'/');
    // An IPv6 literal is read here: WinHttpCrackUrl of Wine 8 cuts it at its first ":". The
    // host is connected to without its brackets, as a resolver takes it.
    if (const size_t slashes = url.find("://"); slashes != std::string_view::npos) {
        std::string_view authority = url.substr(slashes + 3);
        authority = authority.substr(0, authority.find_first_of("/?#"));
        if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        if (authority.starts_with('[')) {
            const size_t close = authority.find(']');
            const std::string_view literal = authority.substr(1, close == std::string_view::npos ? 0 : close - 1);
            if (close == std::string_view::npos || literal.empty() ||
                literal.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
                return Error("the address's host is not valid");
            const std::string_view port = authority.substr(close + 1);
            if (!port.empty()) {
                unsigned v = 0;
                auto [end, ec] = std::from_chars(port.data() + 1, port.data() + port.size(), v);
                if (port.front() != ':' || ec != std::errc() || end != port.data() + port.size() || v > 65535)
                    return Error("the address's port is not valid");
                out.port = static_cast<INTERNET_PORT>(v);
            } else {
                out.port = out.secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
            }
            out.host = to_wide(literal);
        }
    }
    if (out.host.empty()) return Error("the address has no host");
    // A numeric IPv4 host in any of its forms is connected to, and checked, as its dotted form.
    if (auto dotted = canonical_ipv4(from_wide(out.host))) out.host = to_wide(*dotted);
    return out;
}

// The host as the address rule reads it: an IPv6 address in brackets.
std::string rule_host(const std::wstring& host) {
    std::string h = from_wide(host);
    if (h.find(':') != std::string::npos) h = "[" + h + "]";
    return h;
}

struct HandleCloser {
    void operator()(void* h) const { WinHttpCloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Under 1 byte per second on average over the last `limit`: per-second counts in a ring.
class StallWatch {
public:
    StallWatch(std::chrono::seconds limit, Clock::time_point start)
        : limit_(limit), start_(start), counts_(static_cast<size_t>(std::max<int64_t>(limit.count(), 1)), 0) {}

    void add(Clock::time_point now, uint64_t bytes) {
        advance(now);
        counts_[slot(second_)] += bytes;
    }

    bool stalled(Clock::time_point now) {
        if (limit_.count() <= 0 || now - start_ < limit_) return false;
        advance(now);
        uint64_t sum = 0;
        for (uint64_t c : counts_) sum += c;
        return sum < static_cast<uint64_t>(limit_.count());
    }

private:
    int64_t second_of(Clock::time_point t) const {
        return std::chrono::duration_cast<std::chrono::seconds>(t - start_).count();
    }
    size_t slot(int64_t second) const { return static_cast<size_t>(second) % counts_.size(); }
    void advance(Clock::time_point now) {
        const int64_t to = second_of(now);
        for (int64_t s = second_ + 1, n = 0; s <= to && n < static_cast<int64_t>(counts_.size()); ++s, ++n)
            counts_[slot(s)] = 0;
        second_ = std::max(second_, to);
    }

    std::chrono::seconds limit_;
    Clock::time_point start_;
    std::vector<uint64_t> counts_;
    int64_t second_ = 0;
};

// What ends a wait besides the completion itself.
enum class Interrupt : uint8_t { None, Cancelled, TimedOut, Stalled };

// What WinHTTP reports for one request handle, and the memory its reads fill. It lives on the
// heap and is freed by the handle's last notification: a read pending when the request is closed
// may still complete and write into the buffer until then, and nobody should wait for that.
struct Completions {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    DWORD error = 0;
    DWORD bytes = 0;
    DWORD secure_flags = 0;
    std::unique_ptr<char[]> buffer;  // kReadBytes once the body is read

    static void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
        auto* self = reinterpret_cast<Completions*>(context);
        if (!self) return;
        if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
            delete self;
            return;
        }
        std::lock_guard lock(self->m);
        switch (status) {
            case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
            case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE: self->done = true; break;
            case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
                self->bytes = info ? *static_cast<DWORD*>(info) : 0;
                self->done = true;
                break;
            case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
                self->bytes = length;
                self->done = true;
                break;
            case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
                const DWORD e = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
                self->error = e ? e : ERROR_WINHTTP_INTERNAL_ERROR;
                self->done = true;
                break;
            }
            case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
                if (info && length >= sizeof(DWORD)) self->secure_flags = *static_cast<DWORD*>(info);
                break;
            default: return;
        }
        self->cv.notify_all();
    }
};

// One request handle: each asynchronous call is armed, made, then waited for while the cancel
// flag, the deadline and the stall limit are watched. An interrupt closes the handle.
class Request {
public:
    Request(const std::atomic<bool>* cancelled, std::optional<Clock::time_point> deadline, StallWatch& stall)
        : cancelled_(cancelled), deadline_(deadline), stall_(stall) {}
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    ~Request() { close(); }

    // Takes over a new request handle and routes its notifications; on failure the handle is
    // closed at once.
    bool attach(HINTERNET h) {
        auto* c = new Completions;
        DWORD_PTR context = reinterpret_cast<DWORD_PTR>(c);
        const DWORD flags = WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES |
                            WINHTTP_CALLBACK_FLAG_SECURE_FAILURE;
        if (WinHttpSetOption(h, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context) &&
            WinHttpSetStatusCallback(h, &Completions::on_status, flags, 0) != WINHTTP_INVALID_STATUS_CALLBACK) {
            h_ = h;
            c_ = c;
            return true;
        }
        const DWORD e = GetLastError();
        WinHttpSetStatusCallback(h, nullptr, 0, 0);
        WinHttpCloseHandle(h);
        delete c;
        SetLastError(e);
        return false;
    }

    // The context of the notifications, which WinHttpSendRequest sets once more.
    DWORD_PTR context() const { return reinterpret_cast<DWORD_PTR>(c_); }

    // Where reads go: kReadBytes owned by the completions, so valid only while the handle is
    // open. Closing hands it over with them.
    char* read_buffer() {
        if (!c_->buffer) c_->buffer = std::make_unique<char[]>(kReadBytes);
        return c_->buffer.get();
    }

    // Before an asynchronous call: forget the last completion.
    void arm() {
        std::lock_guard lock(c_->m);
        c_->done = false;
        c_->error = 0;
        c_->bytes = 0;
    }

    // Waits for the armed call's completion.
    Interrupt wait() {
        std::unique_lock lock(c_->m);
        for (;;) {
            if (c_->done) return Interrupt::None;
            const auto now = Clock::now();
            Interrupt stop = Interrupt::None;
            if (cancelled_ && cancelled_->load())
                stop = Interrupt::Cancelled;
            else if (deadline_ && now >= *deadline_)
                stop = Interrupt::TimedOut;
            else if (stall_.stalled(now))
                stop = Interrupt::Stalled;
            if (stop != Interrupt::None) {
                secure_flags_ = c_->secure_flags;
                lock.unlock();
                close();
                return stop;
            }
            c_->cv.wait_for(lock, std::chrono::milliseconds(100));
        }
    }

    DWORD error() const { return read(&Completions::error); }
    DWORD bytes() const { return read(&Completions::bytes); }
    DWORD secure_flags() const { return c_ ? read(&Completions::secure_flags) : secure_flags_; }

    // The completions belong to the handle's last notification from here on.
    void close() {
        if (!h_) return;
        HINTERNET h = h_;
        h_ = nullptr;
        c_ = nullptr;
        WinHttpCloseHandle(h);
    }

private:
    DWORD read(DWORD Completions::*field) const {
        if (!c_) return 0;
        std::lock_guard lock(c_->m);
        return c_->*field;
    }

    const std::atomic<bool>* cancelled_;
    std::optional<Clock::time_point> deadline_;
    StallWatch& stall_;
    HINTERNET h_ = nullptr;
    Completions* c_ = nullptr;
    DWORD secure_flags_ = 0;
};

std::optional<std::wstring> query_text(HINTERNET request, DWORD what) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size, WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    text.resize(size / sizeof(wchar_t));
    return text;
}

// The declared length of the body, or -1 when there is none or it is not a plain number.
int64_t content_length(HINTERNET request) {
    const auto text = query_text(request, WINHTTP_QUERY_CONTENT_LENGTH);
    if (!text || text->empty()) return -1;
    const std::string digits = from_wide(*text);
    int64_t v = -1;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc::result_out_of_range) return INT64_MAX;  // more than any limit
    if (ec != std::errc() || end != digits.data() + digits.size() || v < 0) return -1;
    return v;
}

}  // namespace

void init_network() {}

Result<AddressParts> read_address(std::string_view url) {
    const auto scheme = leading_scheme(url);
    if (!scheme) return Error("the address has no scheme");
    // WinHTTP reads http and https only; any other scheme is named and refused by the rule.
    if (!ascii_iequal(*scheme, "http") && !ascii_iequal(*scheme, "https"))
        return AddressParts{std::string(*scheme), {}};
    auto cracked = crack(url);
    if (!cracked) return cracked.error();
    return AddressParts{from_wide(cracked->scheme), rule_host(cracked->host)};
}

std::optional<HttpFailure> http_get(const std::string& start_url, const HttpOptions& options, BodySink& sink) {
    const auto start = Clock::now();
    std::optional<Clock::time_point> deadline;
    if (options.timeout.count() > 0) deadline = start + options.timeout;
    const auto timed_out = [&] { return Error("timed out after " + std::to_string(options.timeout.count()) + " ms"); };
    const auto stalled = [&] {
        return Error("less than 1 byte per second arrived in the last " + std::to_string(options.stall_limit.count()) +
                     " seconds");
    };
    StallWatch stall(options.stall_limit, start);

    const std::wstring agent = L"korvix/" + to_wide(KORVIX_VERSION);
    // The system's proxy settings where this Windows knows them (8.1 and later), else WinHTTP's.
    Handle session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
    if (!session)
        session.reset(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
    if (!session) return exchange(Error(winhttp_error_text(GetLastError())));
    // The limits are watched while waiting. WinHTTP's own time limits (per connect, send and
    // receive; 0 is none) are set to the same length, so that a read which closing the request
    // does not end (Wine 8) still ends in time.
    const auto bound =
        options.stall_limit.count() > 0 ? std::chrono::milliseconds(options.stall_limit) : options.timeout;
    const int bound_ms = static_cast<int>(std::min<int64_t>(bound.count(), INT32_MAX));
    WinHttpSetTimeouts(session.get(), 0, bound_ms, bound_ms, bound_ms);
    // WinHTTP's own time-out is the stall or the time-out here.
    const auto limit_error = [&] { return options.stall_limit.count() > 0 ? stalled() : timed_out(); };

    std::string url = start_url;
    for (int hop = 0;; ++hop) {
        if (Result<void> allowed = check_address(url, options.rule); !allowed) return exchange(allowed.error());
        if (options.cancelled && options.cancelled->load()) return exchange(Error("cancelled"));
        if (deadline && Clock::now() >= *deadline) return exchange(timed_out());
        auto target = crack(url);
        if (!target) return exchange(target.error());

        Handle connection(WinHttpConnect(session.get(), target->host.c_str(), target->port, 0));
        if (!connection) return exchange(Error(winhttp_error_text(GetLastError())));
        Request request(options.cancelled, deadline, stall);
        HINTERNET h = WinHttpOpenRequest(connection.get(), L"GET", target->target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES, target->secure ? WINHTTP_FLAG_SECURE : 0);
        if (!h) return exchange(Error(winhttp_error_text(GetLastError())));
        if (!request.attach(h)) return exchange(Error(winhttp_error_text(GetLastError())));
        // Redirects are followed by hand so that every hop passes the address rule; no cookies
        // are kept between hops.
        DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
        if (!WinHttpSetOption(h, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features))
            return exchange(Error(winhttp_error_text(GetLastError())));

        // A failure before the answer's head: what interrupted the wait, or WinHTTP's error.
        const auto fail_exchange = [&](Interrupt why, DWORD code) -> HttpFailure {
            switch (why) {
                case Interrupt::Cancelled: return exchange(Error("cancelled"));
                case Interrupt::TimedOut: return exchange(timed_out());
                case Interrupt::Stalled: return exchange(stalled());
                case Interrupt::None: break;
            }
            if (is_timeout(code)) return exchange(limit_error());
            if (code == ERROR_WINHTTP_SECURE_FAILURE) {
                const std::string why_not = secure_failure_text(request.secure_flags());
                if (!why_not.empty()) return exchange(Error(why_not));
            }
            return exchange(Error(winhttp_error_text(code)));
        };
        request.arm();
        if (!WinHttpSendRequest(h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, request.context()))
            return fail_exchange(Interrupt::None, GetLastError());
        if (Interrupt why = request.wait(); why != Interrupt::None || request.error())
            return fail_exchange(why, request.error());
        request.arm();
        if (!WinHttpReceiveResponse(h, nullptr)) return fail_exchange(Interrupt::None, GetLastError());
        if (Interrupt why = request.wait(); why != Interrupt::None || request.error())
            return fail_exchange(why, request.error());

        DWORD code = 0;
        DWORD size = sizeof code;
        if (!WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                                 &code, &size, WINHTTP_NO_HEADER_INDEX))
            return exchange(Error(winhttp_error_text(GetLastError())));
        if (code >= 300 && code < 400) {
            const auto location = query_text(h, WINHTTP_QUERY_LOCATION);
            if (!location || location->empty())
                return exchange(Error("the server answered " + std::to_string(code) + " without a new address"));
            if (hop + 1 > HttpOptions::kMaxRedirects) return exchange(Error("too many redirects"));
            url = resolve_redirect(url, from_wide(*location));
            continue;
        }
        // An error status is a failed exchange, not an error page handed to the reader or digest
        // (worded as curl words it on Linux).
        if (code >= 400) return exchange(Error("The requested URL returned error: " + std::to_string(code)));

        // The head of the final answer is in: from here on a failure is the body's.
        const int64_t length = content_length(h);
        if (options.body_limit && length >= 0 && static_cast<uint64_t>(length) > *options.body_limit)
            return too_large(*options.body_limit);
        char* const buffer = request.read_buffer();
        uint64_t count = 0;
        bool begun = false;
        // Waits for the armed call; a failure is the body's, except a time-out or a stall.
        const auto await_body = [&]() -> std::optional<HttpFailure> {
            switch (request.wait()) {
                case Interrupt::TimedOut: return exchange(timed_out());
                case Interrupt::Stalled: return exchange(stalled());
                case Interrupt::Cancelled: return body(Error("cancelled"));
                case Interrupt::None: break;
            }
            if (const DWORD e = request.error()) {
                if (is_timeout(e)) return exchange(limit_error());
                return body(Error(winhttp_error_text(e)));
            }
            return std::nullopt;
        };
        for (;;) {
            // Ask what has arrived, then read only that: a read for more could wait for bytes
            // that a slow server has not sent yet.
            request.arm();
            if (!WinHttpQueryDataAvailable(h, nullptr)) return body(Error(winhttp_error_text(GetLastError())));
            if (auto failure = await_body()) return failure;
            const DWORD available = std::min(request.bytes(), kReadBytes);
            if (available == 0) return std::nullopt;
            request.arm();
            if (!WinHttpReadData(h, buffer, available, nullptr)) return body(Error(winhttp_error_text(GetLastError())));
            if (auto failure = await_body()) return failure;
            const DWORD n = request.bytes();
            if (n == 0) return std::nullopt;
            stall.add(Clock::now(), n);
            if (!begun) {
                begun = true;
                if (Result<void> r = sink.begin(length); !r) return body(r.error());
            }
            if (options.body_limit && (n > *options.body_limit || count > *options.body_limit - n))
                return too_large(*options.body_limit);
            count += n;
            if (Result<void> r = sink.chunk(std::string_view(buffer, n)); !r) return body(r.error());
        }
    }
}

}  // namespace korvix::updater
