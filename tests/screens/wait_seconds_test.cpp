// The announcement's wait under a fixed clock: this test program runs itself again
// under faketime, with only the helper test below selected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "harness/pty.hpp"
#include "io/clock.hpp"
#include "screens/move_entry.hpp"

namespace {

// Set only in the child: the wait count for the helper.
const char* const HELPER_VARIABLE = "DUKALO_WAIT_SECONDS_COUNT";

std::string clock_text(const TimeOfDay& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(t.hours), static_cast<int>(t.minutes),
                  static_cast<int>(t.seconds));
    return text;
}

TEST(WaitSecondsHelper, WaitAndReportTheClock) {
    const char* count_text = std::getenv(HELPER_VARIABLE);
    if (count_text == nullptr) {
        GTEST_SKIP() << "runs only under faketime, started by the WaitSeconds tests";
    }
    const int32_t count = static_cast<int32_t>(std::atoi(count_text));
    const TimeOfDay before = time_of_day();
    wait_seconds(count);
    const TimeOfDay after = time_of_day();
    std::printf("\nWAITED %s -> %s\n", clock_text(before).c_str(), clock_text(after).c_str());
    std::fflush(stdout);
}

// Set only in the child run under the clock hook.
const char* const HUNDREDTHS_HELPER_VARIABLE = "DUKALO_CLOCK_HUNDREDTHS_HELPER";

std::string clock_with_hundredths(const TimeOfDay& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%s.%02d", clock_text(t).c_str(), static_cast<int>(t.hundredths));
    return text;
}

TEST(WaitSecondsHelper, WaitOneSecondAndReportTheHundredths) {
    if (std::getenv(HUNDREDTHS_HELPER_VARIABLE) == nullptr) {
        GTEST_SKIP() << "runs only under the clock hook, started by Clock.HundredthsAreRead";
    }
    const TimeOfDay before = time_of_day();
    wait_seconds(1);
    const TimeOfDay after = time_of_day();
    std::printf("\nCLOCK %s -> %s\n", clock_with_hundredths(before).c_str(), clock_with_hundredths(after).c_str());
    std::fflush(stdout);
}

std::string this_program() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    return std::string(path, static_cast<size_t>(length));
}

struct WaitCase {
    const char* name;
    const char* start;  // the faked clock at the start of the child
    int32_t count;
    const char* before;
    const char* after;
};

class WaitSeconds : public ::testing::TestWithParam<WaitCase> {};

// The clock runs at normal speed from a whole second, so the child starts early in
// that second and the wait ends in the second count changes later.
TEST_P(WaitSeconds, EndsAfterCountChanges) {
    if (faketime_library().empty()) {
        GTEST_SKIP() << "libfaketime is not installed";
    }
    const WaitCase& k = GetParam();
    Options options;
    options.faketime = k.start;
    options.env = {{HELPER_VARIABLE, std::to_string(k.count)}};
    options.args = {"--gtest_filter=WaitSecondsHelper.*", "--gtest_color=no"};
    Session session(this_program(), options);
    EXPECT_EQ(session.wait_exit(10000), 0) << session.output();
    std::smatch m;
    const std::string& out = session.output();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("WAITED ([0-9:]+) -> ([0-9:]+)"))) << out;
    EXPECT_EQ(m[1].str(), k.before);
    EXPECT_EQ(m[2].str(), k.after);
}

// The clock hook's clock moves only by the sleeps: the hundredths are read as they are,
// and the wait sleeps to just past the next second (a quarter second at most at a time:
// 12:00:00.62, .87, then 1.002), not a fixed step past it.
TEST(Clock, HundredthsAreRead) {
    Options options;
    options.env = {{HUNDREDTHS_HELPER_VARIABLE, "1"},
                   {"DUKALO_TEST_CLOCK", "12:00:00.37"},
                   {"TZ", "UTC0"},
                   {"LD_PRELOAD", DUKALO_CLOCK_HOOK},
                   // A sanitized build refuses to start with a preload ahead of its runtime.
                   {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    options.args = {"--gtest_filter=WaitSecondsHelper.WaitOneSecondAndReportTheHundredths", "--gtest_color=no"};
    Session session(this_program(), options);
    EXPECT_EQ(session.wait_exit(10000), 0) << session.output();
    std::smatch m;
    const std::string& out = session.output();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("CLOCK ([0-9:.]+) -> ([0-9:.]+)"))) << out;
    EXPECT_EQ(m[1].str(), "12:00:00.37");
    EXPECT_EQ(m[2].str(), "12:00:01.00");
}

INSTANTIATE_TEST_SUITE_P(Clock, WaitSeconds,
                         ::testing::Values(WaitCase{"Midnight", "@2026-12-31 23:59:58", 2, "23:59:58", "00:00:00"},
                                           WaitCase{"FullHour", "@2026-03-14 09:59:59", 1, "09:59:59", "10:00:00"},
                                           WaitCase{"WithinAMinute", "@2026-06-15 10:20:30", 3, "10:20:30",
                                                    "10:20:33"}),
                         [](const ::testing::TestParamInfo<WaitCase>& param) { return std::string(param.param.name); });

}  // namespace
