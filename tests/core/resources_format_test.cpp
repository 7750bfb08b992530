// Rate, size and percentage texts: decimal steps of 1000, decimals chosen before rounding, "."
// whatever the locale.
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "resources/format.h"

namespace korvix {
namespace {

struct RateCase {
    std::optional<double> value;
    bool bits;
    const char* text;
};

TEST(ResourceFormat, RateTexts) {
    const RateCase cases[] = {
        {std::nullopt, false, "n/a"},
        {0.0, false, "0 B/s"},
        {512, false, "512 B/s"},
        {999, false, "999 B/s"},
        {1000, false, "1.00 KB/s"},
        {1500, false, "1.50 KB/s"},
        {9999, false, "10.00 KB/s"},  // 9.999 is below 10: two decimals, rounded up
        {12345, false, "12.3 KB/s"},
        {99950, false, "100.0 KB/s"},  // 99.95 is below 100: one decimal
        {123456, false, "123 KB/s"},
        {999999, false, "1000 KB/s"},  // 999.999 with no decimals
        {12'300'000, false, "12.3 MB/s"},
        {5e15, false, "5000 TB/s"},  // never past the last unit
        {125, true, "1.00 Kb/s"},
        {124, true, "992 b/s"},
        {31'250'000, true, "250 Mb/s"},
        {std::numeric_limits<double>::infinity(), false, "n/a"},
        {std::numeric_limits<double>::quiet_NaN(), false, "n/a"},
    };
    for (const RateCase& c : cases) EXPECT_EQ(format_rate(c.value, c.bits), c.text) << c.text;
}

TEST(ResourceFormat, SizeTexts) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {500, "500 B"},
        {999, "999 B"},
        {1000, "1.00 KB"},
        {999'999, "1000 KB"},
        {1'536'000, "1.54 MB"},
        {123'456'789, "123 MB"},
        {8'530'000'000, "8.53 GB"},
        {16'000'000'000, "16.0 GB"},
        {UINT64_MAX, "18446744 TB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(format_size(bytes), text) << bytes;
}

TEST(ResourceFormat, PercentTexts) {
    const std::pair<float, const char*> cases[] = {
        {42.0f, "42%"},         {99.5f, "100%"},          {0.4f, "0%"},
        {0.5f, "1%"},           {-0.5f, "-1%"},           {std::numeric_limits<float>::quiet_NaN(), "0%"},
        {1e30f, "2147483647%"}, {-1e30f, "-2147483648%"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(format_percent(v), text) << v;
    EXPECT_EQ(format_percent_value(std::nullopt, true), "n/a");
    EXPECT_EQ(format_percent_value(12.2f, true), "12%");  // the bits flag plays no part
    const std::pair<float, const char*> cpu[] = {
        {12.5f, "12.5%"}, {250.0f, "250.0%"}, {0.0f, "0.0%"}, {99.96f, "100.0%"}};
    for (const auto& [v, text] : cpu) EXPECT_EQ(format_cpu_percent(v), text) << v;
}

TEST(ResourceFormat, DecimalPointIgnoresTheLocale) {
    // A comma locale may be missing on the machine; then this checks the C locale only.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C"}) {
        if (!std::setlocale(LC_ALL, name)) continue;
        EXPECT_EQ(format_rate(1500.0, false), "1.50 KB/s") << name;
        EXPECT_EQ(format_size(8'530'000'000), "8.53 GB") << name;
        EXPECT_EQ(format_cpu_percent(12.5f), "12.5%") << name;
    }
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace korvix
