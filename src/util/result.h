#pragma once
// Failures travel as values: an outer message, the chain of causes below it, and a kind for the
// failures callers must tell apart.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace korvix {

// What went wrong, where a caller acts on it; the messages are for people only.
enum class ErrorKind : uint8_t {
    Other,
    NotRegular,  // the path leads to something that is not a regular file (a folder, a FIFO, a device)
};

class Error {
public:
    Error() = default;
    explicit Error(std::string message, ErrorKind kind = ErrorKind::Other)
        : messages_{std::move(message)}, kind_(kind) {}

    // Wraps this failure in an outer message; the old text becomes its first cause. The kind stays.
    Error context(std::string outer) const {
        Error e;
        e.kind_ = kind_;
        e.messages_.reserve(messages_.size() + 1);
        e.messages_.push_back(std::move(outer));
        e.messages_.insert(e.messages_.end(), messages_.begin(), messages_.end());
        return e;
    }

    ErrorKind kind() const { return kind_; }

    const std::string& message() const {
        static const std::string empty;
        return messages_.empty() ? empty : messages_.front();
    }
    std::vector<std::string> causes() const {
        return messages_.size() < 2 ? std::vector<std::string>{}
                                    : std::vector<std::string>(messages_.begin() + 1, messages_.end());
    }
    // The outer message, then ": " and each cause in turn.
    std::string text() const {
        std::string out;
        for (size_t i = 0; i < messages_.size(); ++i) {
            if (i) out += ": ";
            out += messages_[i];
        }
        return out;
    }

private:
    std::vector<std::string> messages_;
    ErrorKind kind_ = ErrorKind::Other;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}
    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

}  // namespace korvix
