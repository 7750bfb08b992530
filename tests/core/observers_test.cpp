// The observer list that the application state and the resource feed notify through.
#include "util/observers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvix {
namespace {

// Observers that change the list while it is being walked: one drops itself and still uses
// what it holds, one adds an observer, one drops a later one.
TEST(ObserverList, ObserversMayChangeTheListWhileTold) {
    ObserverList list;
    std::vector<std::string> calls;
    ObserverList::Id self = 0, dropped = 0;
    self = list.add([&list, &calls, &self, name = std::string("self-removing observer")] {
        list.remove(self);
        calls.push_back(name);  // its own state survives the removal until the call ends
    });
    list.add([&] {
        calls.push_back("adder");
        list.add([&] { calls.push_back("added"); });
    });
    list.add([&] {
        calls.push_back("dropper");
        list.remove(dropped);
    });
    dropped = list.add([&] { calls.push_back("dropped"); });

    list.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"self-removing observer", "adder", "dropper"}));

    calls.clear();
    list.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "dropper", "added"}));
}

}  // namespace
}  // namespace korvix
