// The one escape-sequence parser, byte by byte, in both dialects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/escape_parser.hpp"

namespace {

// One letter an event: T text, C control, . taken, S control sequence, E escape,
// N not a sequence, D dropped.
std::string events(EscapeParser& parser, EscapeDialect dialect, const std::string& bytes) {
    std::string told;
    for (const char byte : bytes) {
        const char* const LETTERS = "TC.SEND";
        told += LETTERS[static_cast<int>(escape_step(parser, dialect, static_cast<unsigned char>(byte)))];
    }
    return told;
}

TEST(EscapeParser, EventsByteByByte) {
    const std::string longest = "\x1b[" + std::string(PC_PARAMETER_LIMIT, '1');
    struct Case {
        EscapeDialect dialect;
        std::string bytes;
        std::string told;
        char intermediate;
        bool overlong;
    } cases[] = {
        {EscapeDialect::PC_DRIVER, "a\x1b[1;2H", "T.....S", 0, false},
        {EscapeDialect::PC_DRIVER, "\x1b[=7l", "....S", 0, false},
        {EscapeDialect::PC_DRIVER, "\x1bx", ".N", 0, false},
        {EscapeDialect::PC_DRIVER, "\x1b#", ".N", 0, false},
        // A control ends what the PC driver held; so does a byte it never took.
        {EscapeDialect::PC_DRIVER, "\x1b[1\n", "...N", 0, false},
        {EscapeDialect::PC_DRIVER, "\x1b[1 ", "...N", 0, false},
        {EscapeDialect::PC_DRIVER, longest + "m", std::string(longest.size(), '.') + "S", 0, false},
        {EscapeDialect::PC_DRIVER, longest + "1", std::string(longest.size(), '.') + "N", 0, false},
        {EscapeDialect::PC_DRIVER, "\x1b[1\x1b", "...N", 0, false},
        // A VT terminal obeys controls inside a sequence and reads it on.
        {EscapeDialect::VT, "a\x1b[1\nm", "T...CS", 0, false},
        {EscapeDialect::VT, "\x1b#6", "..E", '#', false},
        {EscapeDialect::VT, "\x1b(0", "..E", '(', false},
        {EscapeDialect::VT,
         "\x1b"
         "7",
         ".E", 0, false},
        {EscapeDialect::VT, "\x1b c", "..D", 0, false},
        {EscapeDialect::VT, "\x1b[1\x80", "...D", 0, false},
        {EscapeDialect::VT, "\x1b[ 1m", "....S", 0, true},
        {EscapeDialect::VT, "\x1b[" + std::string(ESCAPE_PARAMETER_CAPACITY + 1, '1') + "m",
         std::string(ESCAPE_PARAMETER_CAPACITY + 3, '.') + "S", 0, true},
        {EscapeDialect::VT,
         "\x1b[1\x1b"
         "8",
         "....E", 0, false},
    };
    for (const Case& c : cases) {
        EscapeParser parser;
        EXPECT_EQ(events(parser, c.dialect, c.bytes), c.told) << c.bytes;
        EXPECT_EQ(parser.intermediate, c.intermediate) << c.bytes;
        EXPECT_EQ(parser.overlong, c.overlong) << c.bytes;
        // After the last event, outside any sequence: the next byte is text.
        EXPECT_EQ(escape_step(parser, c.dialect, 'x'), EscapeEvent::TEXT) << c.bytes;
    }
}

TEST(EscapeParser, ArgumentsOfTheHeldParameters) {
    struct Case {
        std::string parameters;
        char leader;
        bool numeric;
        std::vector<int32_t> values;
    } cases[] = {
        {"", 0, true, {-1}},
        {"1;;25", 0, true, {1, -1, 25}},
        {"?7", '?', true, {7}},
        {"=?7", '=', false, {7}},
        {"1:2", 0, false, {12}},
        {"0042;99999", 0, true, {42, 9999}},
        {";;;;", 0, true, {-1, -1, -1, -1, -1}},
        {std::string(ESCAPE_PARAMETER_CAPACITY, ';'), 0, true, std::vector<int32_t>(ESCAPE_ARGUMENT_CAPACITY, -1)},
    };
    for (const Case& c : cases) {
        EscapeParser parser;
        (void)events(parser, EscapeDialect::VT, "\x1b[" + c.parameters);
        const EscapeArguments arguments = escape_arguments(parser);
        EXPECT_EQ(arguments.leader, c.leader) << c.parameters;
        EXPECT_EQ(arguments.numeric, c.numeric) << c.parameters;
        EXPECT_EQ(std::vector<int32_t>(arguments.values, arguments.values + arguments.count), c.values) << c.parameters;
    }
}

}  // namespace
