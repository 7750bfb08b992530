#pragma once
// Callbacks told of a change, each kept under the id it was added with.
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace korvix {

class ObserverList {
public:
    using Id = uint64_t;

    Id add(std::function<void()> on_change) {
        const Id id = next_id_++;
        observers_.emplace(id, std::move(on_change));
        return id;
    }

    void remove(Id id) { observers_.erase(id); }

    // Calls every observer in the order they were added. The walk goes over a copy of the ids,
    // so an observer may add or remove observers (itself too): one removed during the walk is not
    // called any more (its owner may be gone), one added is first called next time.
    void notify() {
        std::vector<Id> ids;
        ids.reserve(observers_.size());
        for (const auto& [id, fn] : observers_) ids.push_back(id);
        for (Id id : ids) {
            auto it = observers_.find(id);
            if (it == observers_.end()) continue;
            const std::function<void()> fn = it->second;  // the call may erase the entry
            fn();
        }
    }

private:
    std::map<Id, std::function<void()>> observers_;
    Id next_id_ = 1;
};

}  // namespace korvix
