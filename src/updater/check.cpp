#include "updater/check.h"

#include "platform/env.h"
#include "updater/feed.h"
#include "updater/http.h"
#include "util/utf8.h"

namespace korvix::updater {
namespace {

class TextSink final : public BodySink {
public:
    Result<void> begin(int64_t) override { return {}; }
    Result<void> chunk(std::string_view bytes) override {
        text.append(bytes);
        return {};
    }
    std::string text;
};

}  // namespace

std::string feed_base_url() {
    if (auto value = platform::environment_text(kFeedUrlVariable)) return *value;
    return std::string(kBuiltInFeedBase);
}

Result<int64_t> unix_seconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0) return Error("the system clock is set before 1970");
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

Result<std::optional<UpdateInfo>> check_feed(std::string_view base, const std::atomic<bool>* cancelled) {
    auto seconds = unix_seconds();
    if (!seconds) return seconds.error();
    HttpOptions options;
    options.rule = AddressRule::Feed;
    options.timeout = kFeedTimeout;
    options.body_limit = kFeedLimitBytes;
    options.cancelled = cancelled;
    TextSink sink;
    if (auto failure = http_get(feed_request_url(base, *seconds), options, sink)) {
        if (failure->stage == HttpFailure::Stage::Exchange)
            return failure->error.context("could not reach the update server");
        return failure->error;
    }
    if (!utf8::valid(sink.text)) return Error("the response is not valid UTF-8");
    return evaluate_feed(sink.text, base);
}

}  // namespace korvix::updater
