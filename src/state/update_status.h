#pragma once
// What the updater found and what the user is shown about it.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "util/result.h"

namespace korvix {

struct UpdateInfo {
    std::string version;
    std::string notes;
    std::string url;     // the resolved download address
    std::string sha512;  // expected digest of the download

    bool operator==(const UpdateInfo&) const = default;
};

// What one feed check found: nothing newer, the update to offer, or why it failed.
using UpdateCheckResult = Result<std::optional<UpdateInfo>>;

struct UpdateStatus {
    struct NotChecked {
        bool operator==(const NotChecked&) const = default;
    };
    struct Checking {
        bool operator==(const Checking&) const = default;
    };
    struct UpToDate {
        bool operator==(const UpToDate&) const = default;
    };
    struct Available {
        std::string version;
        std::string notes;
        bool operator==(const Available&) const = default;
    };
    struct Downloading {
        uint8_t percent = 0;  // 0..100
        bool operator==(const Downloading&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };

    std::variant<NotChecked, Checking, UpToDate, Available, Downloading, Failed> value;

    UpdateStatus() = default;
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, UpdateStatus>>>
    UpdateStatus(T&& v) : value(std::forward<T>(v)) {}

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&value);
    }

    bool operator==(const UpdateStatus&) const = default;
};

}  // namespace korvix
