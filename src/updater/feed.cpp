#include "updater/feed.h"

#include <array>
#include <span>

#include "model/json.h"
#include "updater/version.h"

namespace korvix::updater {
namespace {

using json::Value;
using Kind = Value::Kind;

Error at(const Value& v, const std::string& msg) { return Error(msg + " " + json::where(v.begin)); }

Error wrong_kind(const Value& v, const std::string& expected) {
    return at(v, std::string("invalid type: ") + v.kind_name() + ", expected " + expected);
}

// One member of a record: its key, whether an object must hold it.
struct Key {
    std::string_view name;
    bool required;
};

// Each member's value in key order, or null when absent. An array form holds the values in key
// order and needs at least `min_items` of them.
Result<std::vector<const Value*>> read_record(const Value& v, std::span<const Key> keys, size_t min_items,
                                              const std::string& record) {
    std::vector<const Value*> out(keys.size(), nullptr);
    if (v.kind == Kind::Object) {
        for (const auto& [key, member] : v.members) {
            for (size_t k = 0; k < keys.size(); ++k) {
                if (keys[k].name != key) continue;
                if (out[k]) return at(member, "duplicate field `" + key + "` in " + record);
                out[k] = &member;
                break;
            }
        }
        for (size_t k = 0; k < keys.size(); ++k)
            if (keys[k].required && !out[k])
                return Error("missing field `" + std::string(keys[k].name) + "` in " + record + " " +
                             json::where(v.end));
        return out;
    }
    if (v.kind == Kind::Array) {
        if (v.items.size() < min_items || v.items.size() > keys.size())
            return at(v, "invalid length " + std::to_string(v.items.size()) + ", expected " + record + " with " +
                             std::to_string(keys.size()) + " elements");
        for (size_t i = 0; i < v.items.size(); ++i) out[i] = &v.items[i];
        return out;
    }
    return wrong_kind(v, record);
}

std::optional<Error> read_text(const Value* v, std::string& out) {
    if (!v) return std::nullopt;
    if (v->kind != Kind::String) return wrong_kind(*v, "a string");
    out = v->string;
    return std::nullopt;
}

constexpr std::array<Key, 3> kFeedKeys{{{"version", true}, {"notes", false}, {"files", true}}};
constexpr std::array<Key, 3> kFileKeys{{{"url", true}, {"sha512", true}, {"arch", false}}};

// The download is checked by comparing the text of its SHA-512 digest, in padded standard base64,
// with this one: a digest in any other form could never match, so such a feed is refused at once
// instead of offering an update whose every download fails. 64 bytes are 21 groups of three and
// one byte left: 86 characters and "==", the last character before them carrying 2 bits of that
// byte and four zero bits, as the encoder writes it.
bool is_sha512_base64(std::string_view text) {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() != 88 || !text.ends_with("==")) return false;
    for (size_t i = 0; i < 86; ++i) {
        const size_t value = alphabet.find(text[i]);
        if (value == std::string_view::npos) return false;
        if (i == 85 && value % 16 != 0) return false;
    }
    return true;
}

Result<FeedFile> read_file(const Value& v) {
    auto members = read_record(v, kFileKeys, 2, "struct FeedFile");
    if (!members) return members.error();
    FeedFile file;
    const auto& m = *members;
    if (auto e = read_text(m[0], file.url)) return *e;
    if (auto e = read_text(m[1], file.sha512)) return *e;
    if (!is_sha512_base64(file.sha512))
        return at(*m[1], "invalid value: `sha512` is not a SHA-512 digest in padded base64 (88 characters)");
    if (auto e = read_text(m[2], file.arch)) return *e;
    return file;
}

bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

Result<Feed> parse_feed(std::string_view text) {
    auto root = json::parse(text);
    if (!root) return root.error();
    auto members = read_record(*root, kFeedKeys, 3, "struct Feed");
    if (!members) return members.error();
    const auto& m = *members;
    Feed feed;
    if (auto e = read_text(m[0], feed.version)) return *e;
    if (auto e = read_text(m[1], feed.notes)) return *e;
    if (m[2]->kind != Kind::Array) return wrong_kind(*m[2], "a sequence of struct FeedFile");
    for (const Value& item : m[2]->items) {
        auto file = read_file(item);
        if (!file) return file.error();
        feed.files.push_back(std::move(*file));
    }
    return feed;
}

std::string_view trim_trailing_slashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

std::string feed_request_url(std::string_view base, int64_t unix_seconds) {
    std::string url(trim_trailing_slashes(base));
    url += "/latest-";
    url += kFeedPlatformWord;
    url += ".json?t=";
    url += std::to_string(unix_seconds);
    return url;
}

const FeedFile* choose_feed_file(const std::vector<FeedFile>& files) {
    for (const FeedFile& f : files)
        if (f.arch == kPreferredArch) return &f;
    return files.empty() ? nullptr : &files.front();
}

std::string resolve_file_url(std::string_view base, std::string_view url) {
    if (url.starts_with("http")) return std::string(url);
    std::string out(trim_trailing_slashes(base));
    out += '/';
    out += url;
    return out;
}

std::string download_extension(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    if (const size_t slash = url.rfind('/'); slash != std::string_view::npos) url.remove_prefix(slash + 1);
    const size_t dot = url.rfind('.');
    if (dot == std::string_view::npos) return "bin";
    const std::string_view ext = url.substr(dot + 1);
    if (ext.empty() || ext.size() > 12) return "bin";
    for (char c : ext)
        if (!ascii_alnum(c)) return "bin";
    return std::string(ext);
}

Result<std::optional<UpdateInfo>> evaluate_feed(std::string_view body, std::string_view base) {
    auto feed = parse_feed(body);
    if (!feed) return feed.error().context("the update feed is not readable");
    if (!is_newer_version(feed->version)) return std::optional<UpdateInfo>();
    const FeedFile* file = choose_feed_file(feed->files);
    if (!file) return Error("the update feed has no file for this computer");
    return std::optional<UpdateInfo>(
        UpdateInfo{feed->version, feed->notes, resolve_file_url(base, file->url), file->sha512});
}

}  // namespace korvix::updater
