// The processes view's rows: filter, grouping, sort and the 60-row limit.
#include <gtest/gtest.h>

#include "resources/process_list.h"

namespace korvix {
namespace {

// Joins name and id text with "/", so one comparison checks both the order and which rows came
// through.
std::vector<std::string> names(const std::vector<ProcessListRow>& rows) {
    std::vector<std::string> out;
    for (const ProcessListRow& r : rows) out.push_back(r.name + "/" + r.id_text);
    return out;
}

TEST(ProcessList, FilterIsTrimmedAndCaseBlind) {
    const std::vector<ProcessRow> rows = {
        {"chrome", 10, 1, 1.0f}, {"Google Chrome", 20, 2, 2.0f}, {"bash", 30, 3, 3.0f}, {"chrome helper", 5, 4, 0.5f}};
    // Padding and case are dropped, so three rows match, sorted by processor use from highest to
    // lowest: 2.0, 1.0, 0.5.
    EXPECT_EQ(names(build_process_list(rows, "  CHROME \t", false, false)),
              (std::vector<std::string>{"Google Chrome/2", "chrome/1", "chrome helper/4"}));
    // Inner white space stays part of the needle.
    EXPECT_EQ(names(build_process_list(rows, "e h", false, false)), (std::vector<std::string>{"chrome helper/4"}));
    // Grouping an empty match still gives an empty list.
    EXPECT_TRUE(build_process_list(rows, "zzz", true, false).empty());
    EXPECT_EQ(build_process_list(rows, "", false, false).size(), 4u);
    EXPECT_EQ(build_process_list(rows, " \xe3\x80\x80 ", false, false).size(), 4u);  // blank filter
}

TEST(ProcessList, GroupsByExactName) {
    const std::vector<ProcessRow> rows = {{"worker", 100, 1, 10.0f},
                                          {"solo", 500, 2, 5.0f},
                                          {"worker", 100, 3, 10.0f},
                                          {"Worker", 1, 4, 1.0f},
                                          {"worker", 100, 5, 10.0f}};
    // The three rows named exactly "worker" fold into one row. Its id text is the count "3", and
    // its memory and processor use are sums: 3 × 100 = 300 and 3 × 10 = 30. "Worker" differs in
    // case and stays apart, and a lone row gets an empty id text.
    const auto grouped = build_process_list(rows, "", true, false);
    ASSERT_EQ(grouped.size(), 3u);
    EXPECT_EQ(grouped[0], (ProcessListRow{"worker", "3", 300, 30.0f}));
    EXPECT_EQ(grouped[1], (ProcessListRow{"solo", "", 500, 5.0f}));
    EXPECT_EQ(grouped[2], (ProcessListRow{"Worker", "", 1, 1.0f}));
    // By memory, solo's 500 tops the group's 300.
    const auto by_memory = build_process_list(rows, "", true, true);
    EXPECT_EQ(by_memory[0].name, "solo");
    EXPECT_EQ(by_memory[1].name, "worker");
}

TEST(ProcessList, SortByMemoryKeepsTheSnapshotOrderOnTies) {
    const std::vector<ProcessRow> rows = {
        {"a", 50, 1, 9.0f}, {"b", 70, 2, 8.0f}, {"c", 50, 3, 7.0f}, {"d", 50, 4, 6.0f}};
    // b's 70 leads, and a, c and d tie at 50 and keep their input order.
    EXPECT_EQ(names(build_process_list(rows, "", false, true)), (std::vector<std::string>{"b/2", "a/1", "c/3", "d/4"}));
}

TEST(ProcessList, LimitCountsDisplayedRows) {
    std::vector<ProcessRow> rows;
    // i % 40 gives p0 to p19 three rows each and p20 to p39 two, and processor use equals the id.
    for (uint32_t i = 0; i < 100; ++i) rows.push_back({"p" + std::to_string(i % 40), i, i, static_cast<float>(i)});
    const auto flat = build_process_list(rows, "", false, false);
    ASSERT_EQ(flat.size(), kProcessListLimit);
    // The limit applies after sorting, so id 99, whose name is p19 because 99 % 40 = 19, comes
    // first.
    EXPECT_EQ(flat.front().name, "p19");  // pid 99, the busiest
    // Grouping brings the 100 processes under the limit.
    EXPECT_EQ(build_process_list(rows, "", true, false).size(), 40u);
}

// Each control character becomes one replacement sequence, so a name stays on one line.
TEST(ProcessList, NamesShownOnOneLine) {
    EXPECT_EQ(display_process_name("a\nb\tc\x1b"
                                   "d"),
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd"
              "c\xef\xbf\xbd"
              "d");
    EXPECT_EQ(display_process_name("x\xc2\x9by"), "x\xef\xbf\xbdy");  // C1 control
    EXPECT_EQ(display_process_name("<img src=x>"), "<img src=x>");    // text, never markup
    // An invalid byte is replaced the same way.
    EXPECT_EQ(display_process_name("bad\xff"), "bad\xef\xbf\xbd");
}

}  // namespace
}  // namespace korvix
