#include "updater/http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace korvix::updater {
namespace {

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct TextDeleter {
    void operator()(char* p) const { curl_free(p); }
};

bool is_redirect(long code) { return code >= 300 && code < 400; }

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ascii_iequal(text.substr(0, prefix.size()), prefix);
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// One hop's state, shared with curl's callbacks.
struct Transfer {
    CURL* curl = nullptr;
    BodySink* sink = nullptr;
    std::optional<uint64_t> limit;
    uint64_t count = 0;
    bool head = false;      // the final response's head has arrived
    bool started = false;   // the first body byte was seen
    bool redirect = false;  // a redirect's head has arrived; the transfer stops there
    std::string location;   // the current answer's first Location
    bool too_large = false;
    std::optional<Error> sink_error;

    long code() const {
        long c = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &c);
        return c;
    }
};

size_t on_header(char* data, size_t size, size_t n, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t len = size * n;
    const std::string_view line(data, len);
    if (starts_with_nocase(line, "HTTP/")) {
        t.location.clear();
        return len;
    }
    if (t.location.empty() && starts_with_nocase(line, "Location:")) {
        t.location = trimmed(line.substr(9));
        return len;
    }
    if (!trimmed(line).empty()) return len;
    const long code = t.code();
    if (is_redirect(code)) {
        // Its body is never wanted, and may be endless or never come: stop before it.
        t.redirect = true;
        return 0;
    }
    if (code < 200) return len;
    t.head = true;
    // A declared length past the limit is refused before the first byte; here rather than by
    // curl's own size limit, which also refuses a redirect for the length its unread body claims.
    curl_off_t length = -1;
    if (t.limit && curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
        static_cast<uint64_t>(length) > *t.limit) {
        t.too_large = true;
        return 0;
    }
    return len;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t len = size * n;
    if (!t.started) {
        t.started = true;
        t.head = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
        if (Result<void> r = t.sink->begin(static_cast<int64_t>(length)); !r) {
            t.sink_error = r.error();
            return 0;
        }
    }
    if (t.limit && (len > *t.limit || t.count > *t.limit - len)) {
        t.too_large = true;
        return 0;
    }
    t.count += len;
    if (Result<void> r = t.sink->chunk(std::string_view(data, len)); !r) {
        t.sink_error = r.error();
        return 0;
    }
    return len;
}

// Where a redirect leads: the Location read against the address that answered, as curl reads
// it when it follows one itself.
Result<std::string> redirect_target(const std::string& base, const std::string& location) {
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (!u) return Error("out of memory");
    if (CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME); rc != CURLUE_OK)
        return Error(curl_url_strerror(rc));
    if (CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME);
        rc != CURLUE_OK)
        return Error(curl_url_strerror(rc));
    char* raw = nullptr;
    if (CURLUcode rc = curl_url_get(u.get(), CURLUPART_URL, &raw, 0); rc != CURLUE_OK)
        return Error(curl_url_strerror(rc));
    return std::string(std::unique_ptr<char, TextDeleter>(raw).get());
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancelled = static_cast<const std::atomic<bool>*>(user);
    return cancelled->load() ? 1 : 0;
}

}  // namespace

Result<AddressParts> read_address(std::string_view url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed) return Error("out of memory");
    const std::string text(url);
    if (CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0); rc != CURLUE_OK)
        return Error(curl_url_strerror(rc));
    AddressParts parts;
    char* raw = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &raw, 0) != CURLUE_OK) return Error("the address has no scheme");
    parts.scheme = std::unique_ptr<char, TextDeleter>(raw).get();
    raw = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &raw, 0) == CURLUE_OK)
        parts.host = std::unique_ptr<char, TextDeleter>(raw).get();
    return parts;
}

void init_network() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::optional<HttpFailure> http_get(const std::string& start_url, const HttpOptions& options, BodySink& sink) {
    init_network();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + options.timeout;
    std::string url = start_url;
    for (int hop = 0;; ++hop) {
        if (Result<void> allowed = check_address(url, options.rule); !allowed) return exchange(allowed.error());
        std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
        if (!curl) return exchange(Error("could not start a transfer"));
        CURL* c = curl.get();
        char errors[CURL_ERROR_SIZE] = {};
        Transfer t;
        t.curl = c;
        t.sink = &sink;
        t.limit = options.body_limit;
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        // An error status is a failed exchange, not an error page handed to the reader or digest.
        curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
        if (options.timeout.count() > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return exchange(Error("timed out after " + std::to_string(options.timeout.count()) + " ms"));
            curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
        }
        if (options.cancelled) {
            if (options.cancelled->load()) return exchange(Error("cancelled"));
            curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
            curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(options.cancelled));
            curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        }
        if (options.stall_limit.count() > 0) {
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_limit.count()));
        }

        const CURLcode rc = curl_easy_perform(c);
        if (t.redirect) {
            const long code = t.code();
            if (t.location.empty())
                return exchange(Error("the server answered " + std::to_string(code) + " without a new address"));
            if (hop + 1 > HttpOptions::kMaxRedirects) return exchange(Error("too many redirects"));
            auto next = redirect_target(url, t.location);
            if (!next) return exchange(next.error());
            url = std::move(*next);
            continue;
        }
        if (rc != CURLE_OK) {
            if (t.sink_error) return body(*t.sink_error);
            if (t.too_large) return too_large(options.body_limit.value_or(0));
            Error e(errors[0] ? std::string(errors) : std::string(curl_easy_strerror(rc)));
            const bool always_exchange = rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_HTTP_RETURNED_ERROR;
            if (always_exchange || !t.head) return exchange(e);
            return body(e);
        }
        return std::nullopt;
    }
}

}  // namespace korvix::updater
