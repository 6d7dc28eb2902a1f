// The record rule, list output, edits, keyboard fields, text comparison and the pause,
// checked on the Terminal's own bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness/capture.hpp"
#include "harness/pty.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"

namespace {

// Builds a layout into a record and copies out exactly record.length bytes, so zero bytes inside
// the record survive into the comparison instead of ending the string.
std::string built(Layout layout) {
    Record record;
    build_record(layout, record);
    return std::string(record.bytes, static_cast<size_t>(record.length));
}

// Takes the field at its full length, trailing blanks included, which is why the expected texts
// below spell out the padding.
std::string field_text(FieldRef field) { return std::string(field.bytes, static_cast<size_t>(field.length)); }

// The line end goes out before a record, not after it. "a" follows a finished record, so it gets
// "\r\n" and its leading blank is used up; "b" and "c" continue an open line, so their leading
// blank is shown: "x\r\na b c".
TEST(RecordRule, NoAdvanceRunAfterANormalRecord) {
    Capture capture("", ConsoleMode::RAW);
    write_record({" ", "x"});
    write_record({" ", "a", NO_ADVANCE});
    write_record({" ", "b", NO_ADVANCE});
    write_record({" ", "c", NO_ADVANCE});
    EXPECT_EQ(capture.output(), "x\r\na b c");
    EXPECT_TRUE(terminal_state().wrote_since_read);
    EXPECT_TRUE(terminal_state().no_advance_pending);
}

// The two blanks after "=" are the list record's own leading blank, shown because the line is
// still open, and the " " item. That record ends the no-advance run, so "next" starts with a line
// end again.
TEST(RecordRule, ListRecordAfterNoAdvanceShowsItsBlankThenAdvancesAgain) {
    Capture capture("", ConsoleMode::RAW);
    write_record({" ", "=", NO_ADVANCE});
    write_list({" "});
    write_list({"next"});
    EXPECT_EQ(capture.output(), "=  \r\nnext");
    EXPECT_FALSE(terminal_state().no_advance_pending);
}

// The line end between "first" and "after" comes from the read. The record after a read adds none
// of its own, otherwise an empty line would appear there; "third" then advances as usual.
TEST(RecordRule, NoAdvanceBeforeTheFirstRecordAndAfterARead) {
    Capture capture("typed\n", ConsoleMode::RAW);
    write_list({"first"});
    Field<2> answer;
    read_field(2, answer);
    write_list({"after"});
    write_list({"third"});
    // The read after a finished record starts the typing on a new line.
    EXPECT_EQ(capture.output(), "first\r\nafter\r\nthird");
}

// A prompt left open keeps the typing on its own line, so the read writes nothing. It clears both
// flags, leaving the next record to start as if nothing had been written.
TEST(RecordRule, ReadAfterNoAdvancePromptEmitsNothing) {
    Capture capture("7\n", ConsoleMode::RAW);
    write_record({" ", ">", NO_ADVANCE});
    Field<3> move;
    read_field(2, move);
    EXPECT_EQ(capture.output(), ">");
    EXPECT_FALSE(terminal_state().wrote_since_read);
    EXPECT_FALSE(terminal_state().no_advance_pending);
}

// In a dying child: the console reads the typed lines and writes, byte for byte, to
// the error output, which the death test sees whole.
void console_on_error_output(const char* typed) {
    int pipe_fds[2];
    // The typed text is short enough to fit in the pipe before there is a reader. If the setup
    // fails, the child leaves with status 3, which the expectations of status 0 report as a
    // failure.
    if (pipe(pipe_fds) != 0 || write(pipe_fds[1], typed, std::strlen(typed)) < 0) {
        _exit(3);
    }
    // With the writing end closed, a read past the typed text finds the end of input instead of
    // waiting for ever.
    close(pipe_fds[1]);
    console_attach(pipe_fds[0], 2, ConsoleMode::RAW);
    terminal_reset();
}

// Each statement runs in a child process, so attaching the console and ending the program leave
// the test process alone. The patterns are anchored at both ends, so a missing or an extra line
// end fails.
TEST(RecordRule, EndOfProgramAddsCrLfOnlyAfterOutput) {
    EXPECT_EXIT(
        {
            console_on_error_output("");
            end_program(0);
        },
        ::testing::ExitedWithCode(0), "^$");
    // A list record leaves its line open, so the "\r\n" here is written by end_program. In the
    // case after this one the same bytes come from the read, and end_program must add nothing.
    EXPECT_EXIT(
        {
            console_on_error_output("");
            write_list({"bye"});
            end_program(0);
        },
        ::testing::ExitedWithCode(0), "^bye\r\n$");
    // After a read the cursor already stands on a fresh line: nothing more.
    EXPECT_EXIT(
        {
            console_on_error_output("n\n");
            write_list({"?"});
            Field<1> answer;
            read_field(1, answer);
            end_program(0);
        },
        ::testing::ExitedWithCode(0), "^\\?\r\n$");
}

// The record is already built when the table is initialised; the loops afterwards just compare and
// name the case that differs.
struct EditCase {
    const char* name;
    std::string got;
    std::string expected;
};

// Integers stand at the right of their width, and one that does not fit turns into asterisks: -10
// needs three characters, so I2 gives "**". A long text keeps its first characters, a short one
// moves to the right. Blanks that belong to the text count as characters, so the eight of "TI
// " stay where they are.
TEST(Edits, IntegerAndTextEdits) {
    const EditCase cases[] = {
        {"I2 of 9", built({iw(2, 9)}), " 9"},
        {"I2 of -9", built({iw(2, -9)}), "-9"},
        {"I2 of 0", built({iw(2, 0)}), " 0"},
        {"I2 of -10", built({iw(2, -10)}), "**"},
        {"I3 of 7", built({iw(3, 7)}), "  7"},
        {"I4 of -999", built({iw(4, -999)}), "-999"},
        {"I4 of 10000", built({iw(4, 10000)}), "****"},
        {"I11 of the smallest", built({iw(11, INT32_MIN)}), "-2147483648"},
        {"A15 of 19 characters", built({aw(15, "abcdefghijklmnopqrs")}), "abcdefghijklmno"},
        {"A20 of 30 characters", built({aw(20, padded<30>("(Cista slucajnost !)"))}), "(Cista slucajnost !)"},
        {"A8 of 3 characters", built({aw(8, "abc")}), "     abc"},
        {"A8 of 8 characters", built({aw(8, "TI      ")}), "TI      "},
        {"literals joined", built({" ", ESC "[0m", ":", iw(4, 12)}), " \x1b[0m:  12"},
        {"zero bytes kept", built({aw(3, Text("\0\0\0", 3))}), std::string(3, '\0')},
    };
    for (const EditCase& c : cases) {
        EXPECT_EQ(c.got, c.expected) << c.name;
    }
    // One record is used for both builds on purpose: the second must clear the flag the first one
    // set.
    Record record;
    build_record({" ", "x", NO_ADVANCE}, record);
    EXPECT_TRUE(record.no_advance);
    build_record({" ", "x"}, record);
    EXPECT_FALSE(record.no_advance);
}

// A list line holds 79 characters. Text that reaches the end is split there, and a text of exactly
// 79 already closes its line, leaving an empty one open. An integer takes 11 characters, with one
// more blank between two integers but none after a text: "ab" and -5 give nine blanks between
// them.
TEST(ListOutput, ItemsJoinAndSplitAtTheBudget) {
    const std::string thirty(30, 'k');
    const std::string text87 = std::string(79, 'a') + std::string(8, 'b');
    const std::string text79(79, 'c');
    const struct Case {
        const char* name;
        // The write is kept as a function because it has to run after the case's own Capture is
        // attached, not while the table is being built.
        std::function<void()> write;
        std::string expected;
    } cases[] = {
        {"three items in one record",
         [&] {
             write_list({ESC "[1;31m", Text(thirty.data(), 30), ESC "[0;33m"});
         },
         "\x1b[1;31m" + thirty + "\x1b[0;33m"},
        {"87 characters", [&] { write_list({Text(text87.data(), 87)}); },
         std::string(79, 'a') + "\r\n" + std::string(8, 'b')},
        {"exactly the budget leaves an empty line", [&] { write_list({Text(text79.data(), 79)}); }, text79 + "\r\n"},
        {"two integers",
         [] {
             write_list({number(3), number(7)});
         },
         std::string(10, ' ') + "3" + std::string(11, ' ') + "7"},
        {"integer after text",
         [] {
             write_list({"ab", number(-5)});
         },
         "ab" + std::string(9, ' ') + "-5"},
    };
    for (const Case& c : cases) {
        // A new Capture for each case, so that no line left open by the case before puts a line
        // end in front of the expected output.
        Capture capture("", ConsoleMode::RAW);
        c.write();
        EXPECT_EQ(capture.output(), c.expected) << c.name;
    }
}

// Layouts whose record would outgrow the record's buffer, or with widths of nothing:
// the record is cut at its capacity, and nothing is written outside it.
TEST(Edits, AnyLayoutStaysInsideTheRecord) {
    const std::string long_text(300, 'x');
    const Text text(long_text.data(), 300);
    // The expected record is written out in full and cut at RECORD_CAPACITY, so the rows follow
    // the constant if it changes, as long as the 300 letters still outgrow it.
    const auto cut = [](std::string record) { return record.substr(0, static_cast<size_t>(RECORD_CAPACITY)); };
    // A width of zero or less adds nothing, not even asterisks, so just the leading blank remains.
    // Once a long text has filled the record, the integers after it leave no trace.
    const EditCase cases[] = {
        {"a literal past the capacity", built({" ", text}), cut(" " + long_text)},
        {"A1000 of a short text", built({aw(1000, "ab")}), cut(std::string(998, ' ') + "ab")},
        {"A0", built({" ", aw(0, "ab")}), " "},
        {"A of a negative width", built({" ", aw(-5, "ab")}), " "},
        {"I0", built({" ", iw(0, 7)}), " "},
        {"I of a negative width", built({" ", iw(-3, -7)}), " "},
        {"I300", built({iw(300, -12)}), cut(std::string(297, ' ') + "-12")},
        {"integers past the capacity", built({text, iw(4, 1234), iw(4, -5)}), cut(long_text)},
    };
    for (const EditCase& c : cases) {
        EXPECT_EQ(c.got, c.expected) << c.name;
        EXPECT_LE(c.got.size(), static_cast<size_t>(RECORD_CAPACITY)) << c.name;
    }
}

// A read layout with widths of nothing takes no characters and reads nothing outside
// the record.
TEST(Edits, ReadWidthsOfNothingTakeNothing) {
    const std::string record = " 12ab";
    // Starts at 5 so that the test sees the zero-width read store a 0. That read consumes nothing:
    // the I3 after it still gets " 12", and the last read leaves "ab" untaken and fills its field
    // with blanks.
    int32_t first = 5;
    int32_t second = 0;
    Field<2> text;
    EXPECT_TRUE(parse_record(record.data(), 5, {read_iw(-4, first), read_iw(3, second), read_aw(-1, text)}));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 12);
    EXPECT_EQ(field_text(text), "  ");
}

// A layout is an initializer list: the edits go in as one of their count.
template <size_t N>
void write_first(const std::vector<Edit>& edits) {
    // The index pack spreads the first N edits into a braced list, whose length has to be known
    // when the code is compiled.
    [&]<size_t... I>(std::index_sequence<I...>) { write_list({edits[I]...}); }
    (std::make_index_sequence<N>{});
}

void write_items(const std::vector<Edit>& edits) {
    using Writer = void (*)(const std::vector<Edit>&);
    // The entry at index n writes n edits, which turns a count known at run time into one of the
    // compiled versions. The order of the entries must therefore follow their numbers.
    static constexpr Writer WRITERS[] = {write_first<0>, write_first<1>, write_first<2>, write_first<3>, write_first<4>,
                                         write_first<5>, write_first<6>, write_first<7>, write_first<8>};
    // Returns before the table is indexed past its end. The longest list below has eight items,
    // the last entry's count; a longer one needs another entry here.
    ASSERT_LT(edits.size(), std::size(WRITERS));
    WRITERS[edits.size()](edits);
}

// Any list of items: texts are cut at the line's budget and go on in the next record,
// an integer that no longer fits begins the next record whole, and nothing is read or
// written outside the items and the record (each text in a block of its own, for the
// sanitizers).
TEST(ListOutput, AnyItemListStaysInsideItsLines) {
    struct Item {
        int32_t length;  // a text of this many letters, or -1 for the integer
        int32_t value;
    };
    const auto text = [](int32_t length) { return Item{length, 0}; };
    const auto integer = [](int32_t value) { return Item{-1, value}; };
    // Ten blanks stand before a one-digit integer at the start of a line or after a text, eleven
    // where the separating blank after another integer comes too.
    const std::string b10(10, ' ');
    const std::string b11(11, ' ');
    // Six integers take 11 + 5 * 12 = 71 characters and a seventh would reach 83, so it begins the
    // next line without the separating blank. After 68 letters an integer ends exactly at 79 and
    // the text goes on in the next line, with no empty line between. After one integer 68 letters
    // of a text fit and the other 11 follow.
    const struct Case {
        const char* name;
        std::vector<Item> items;
        std::string expected;  // empty: only the line rule is checked
    } cases[] = {
        {"seven integers",
         {integer(1), integer(2), integer(3), integer(4), integer(5), integer(6), integer(7)},
         b10 + "1" + b11 + "2" + b11 + "3" + b11 + "4" + b11 + "5" + b11 + "6\r\n" + b10 + "7"},
        {"text and two integers past the line",
         {text(70), integer(1), integer(2)},
         std::string(70, 'a') + "\r\n" + b10 + "1" + b11 + "2"},
        {"an integer filling the line exactly, then text",
         {text(68), integer(-5), text(2)},
         std::string(68, 'a') + std::string(9, ' ') + "-5\r\ncc"},
        {"the most negative integer", {integer(INT32_MIN), integer(INT32_MIN)}, "-2147483648 -2147483648"},
        {"an integer, then a text past the line",
         {integer(9), text(79)},
         b10 + "9" + std::string(68, 'b') + "\r\n" + std::string(11, 'b')},
        {"no items", {}, ""},
        {"an empty text", {text(0)}, ""},
        {"a text of three lines and more", {text(300)}, ""},
        {"integers and texts in turn",
         {integer(1), text(60), integer(2), integer(3), text(100), integer(4), text(79), integer(5)},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Owns the letters the edits point at, so it has to outlive the write. The vector may grow
        // meanwhile: that moves the pointers to the blocks, not the blocks.
        std::vector<std::unique_ptr<char[]>> texts;
        std::vector<Edit> edits;
        std::string letters;
        for (const Item& item : c.items) {
            if (item.length < 0) {
                edits.push_back(number(item.value));
                continue;
            }
            // The extra character gives even an empty text a block of its own to point at; it is
            // not counted in the Text's length.
            texts.push_back(std::make_unique<char[]>(static_cast<size_t>(item.length) + 1));
            // Each text of the letter of its place in the list.
            const char letter = static_cast<char>('a' + (&item - c.items.data()) % 26);
            for (int32_t k = 0; k < item.length; ++k) {
                texts.back()[static_cast<size_t>(k)] = letter;
                letters += letter;
            }
            edits.emplace_back(Text(texts.back().get(), item.length));
        }
        Capture capture("", ConsoleMode::RAW);
        write_items(edits);
        const std::string out = capture.output();
        // An empty expected text means "not spelled out", except for the case without items, where
        // it really means no output.
        if (!c.expected.empty() || c.items.empty()) {
            EXPECT_EQ(out, c.expected);
        }
        // Every line within the budget, and every letter of the texts once, in order.
        std::string shown;
        size_t start = 0;
        for (;;) {
            // Walks the output line by line. The last line has no "\r\n" after it, so it runs to
            // the end of the output and ends the loop.
            const size_t end = out.find("\r\n", start);
            const std::string line = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
            EXPECT_LE(line.size(), 79U) << line;
            for (char ch : line) {
                if (ch >= 'a' && ch <= 'z') {
                    shown += ch;
                }
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 2;
        }
        // Blanks, digits and signs were left out of shown. As neighbouring texts use different
        // letters, a letter lost, doubled or put out of order at a split makes the two differ.
        EXPECT_EQ(shown, letters);
    }
}

// w is how many characters the read takes from the line, length is the size of the field: "12345"
// with 2 and 3 gives "12 ", and the rest of the line is dropped. The width counts characters after
// conversion, not typed bytes: the nine bytes of the row with the heart become six characters, so
// the heart still fits in eight.
TEST(ReadField, TypedLinesIntoFields) {
    struct Case {
        int32_t w;
        int32_t length;
        const char* typed;
        std::string expected;
    } cases[] = {
        {2, 3, "5", "5  "},
        {2, 3, "-3x", "-3 "},
        {2, 3, "12345", "12 "},
        {1, 2, "da", "d "},
        {2, 2, "", "  "},
        {2, 2, "a x", "a "},
        {8, 8, "Tomislavovic", "Tomislav"},
        {8, 8, "  Ana", "  Ana   "},
        {8, 8, "J\xC3\xBCrgen", "J\x81rgen  "},  // ü is byte 129
        {8, 8,
         "\xC5\xBD"
         "ana \xE2\x99\xA5",
         "?ana \x03  "},  // Ž has no form; ♥ is byte 3
        {2, 2, "ab\r", "ab"},
    };
    for (const auto& c : cases) {
        Capture capture(std::string(c.typed) + "\n");
        // Left unset, so the blanks in the result must have been written by the read. It holds the
        // largest length in the table; a row with a longer field needs more room here.
        char bytes[8];
        FieldRef field(bytes, c.length);
        read_field(c.w, field);
        EXPECT_EQ(field_text(field), c.expected) << "typed: " << c.typed;
    }
}

// The "c" left over from the first line must not become the start of the second answer.
TEST(ReadField, EveryReadTakesAFreshLine) {
    Capture capture("abc\nxy\n");
    Field<2> first;
    Field<2> second;
    read_field(2, first);
    read_field(2, second);
    EXPECT_EQ(field_text(first), "ab");
    EXPECT_EQ(field_text(second), "xy");
}

// Typed lines run across the edges of the keyboard buffer (4096 bytes a read):
// each read still takes exactly one line, whatever its length.
TEST(ReadField, LinesAcrossAndBeyondTheInputBuffer) {
    // Around a full buffer of 4096: at 4095 the line end is the buffer's last byte, at 4096 it is
    // the first byte of the next one, and 9000 needs a third. The short and empty lines after it
    // show that skipping the long rest stops exactly at its line end.
    for (const size_t length : {size_t{4094}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{9000}}) {
        SCOPED_TRACE(length);
        Capture capture("12" + std::string(length - 2, 'x') + "\nab\n\ncd\n");
        Field<2> fields[4];
        for (Field<2>& field : fields) {
            read_field(2, field);
        }
        EXPECT_EQ(field_text(fields[0]), "12");
        EXPECT_EQ(field_text(fields[1]), "ab");
        EXPECT_EQ(field_text(fields[2]), "  ");
        EXPECT_EQ(field_text(fields[3]), "cd");
    }
}

// End of input is not a blank answer, as an empty line is: the program reports the error on the
// error output and exits with status 1. The parentheses are escaped because the expected text is a
// pattern.
TEST(ReadField, EndOfInputEndsWithTheErrorReport) {
    EXPECT_EXIT(
        {
            Capture capture("");
            Field<2> answer;
            read_field(2, answer);
        },
        ::testing::ExitedWithCode(1), "\nrun-time error F6501: READ\\(CON\\)\n- ");
}

// Blanks at the end are the one difference that is ignored. A tab or a zero byte there still
// counts, as do leading blanks and the case of letters. The text with the zero byte is given its
// length, since a plain literal would end before it.
TEST(TextEqual, ShorterTextCountsAsBlankPadded) {
    static constexpr Field<8> NAME = padded<8>("TI");
    struct Case {
        Text a;
        Text b;
        bool equal;
    } cases[] = {
        {"a", "a ", true}, {"a ", "a", true},   {"a", "ax", false},           {"a", " a", false}, {"a", "A", false},
        {"", "  ", true},  {"a", "a\t", false}, {"a", Text("a\0", 2), false}, {"TI", NAME, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_equal(c.a, c.b), c.equal) << "'" << std::string(c.a.bytes, size_t(c.a.length)) << "' vs '"
                                                 << std::string(c.b.bytes, size_t(c.b.length)) << "'";
    }
}

// COMSPEC can name an interpreter that logs its arguments instead of running them.
class Pause : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream script(interpreter_);
        // Logs each argument with a "|" behind it, so blanks inside or at the ends of an argument
        // can be seen. It appends, so several runs add up in order.
        script << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << log_ << "'\n";
        // Closing puts the buffered script on disk; Linux also refuses to execute a file that is
        // still open for writing.
        script.close();
        chmod(interpreter_.c_str(), 0755);
    }
    void TearDown() override {
        unsetenv("COMSPEC");
        // Rereads after the variable is gone, so the next test does not start with this one's
        // interpreter.
        reread_environment();
    }
    // Gives an empty string when the log does not exist, which is how the tests see that nothing
    // ran.
    std::string ran() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order they are declared.
    TempDir dir_;
    const std::string log_ = dir_.path() + "/ran";
    const std::string interpreter_ = dir_.path() + "/interpreter";
};

// The prompt stops at the zero byte, although the length given covers all 12 characters. The pause
// writes its own line ends but leaves both flags as the "x" record set them.
TEST_F(Pause, PromptFramedByLineEndsAndFlagsKept) {
    Capture capture("\n", ConsoleMode::RAW);
    write_record({" ", "x", NO_ADVANCE});
    pause_for_enter(Text("Press\0hidden", 12));
    EXPECT_EQ(capture.output(), "x\r\nPress\r\n");
    EXPECT_TRUE(terminal_state().wrote_since_read);
    EXPECT_TRUE(terminal_state().no_advance_pending);
}

TEST_F(Pause, ShortAnswersRunNothingLongerOnesRunThroughTheInterpreter) {
    setenv("COMSPEC", interpreter_.c_str(), 1);
    reread_environment();
    {
        // None of these answers has two characters once the blanks at its end are gone, so the
        // three blanks count as empty.
        Capture capture("x\n   \n\n");
        pause_for_enter("?");
        pause_for_enter("?");
        pause_for_enter("?");
    }
    EXPECT_EQ(ran(), "");
    {
        Capture capture(" echo hi  \t\nab\n");
        pause_for_enter("?");
        pause_for_enter("?");
    }
    // Blanks and tabs at the end are cut off, the one in front is kept, and two characters are
    // enough to run. The log is read straight after the pauses, so each command must have finished
    // before its pause returned.
    EXPECT_EQ(ran(), "-c| echo hi|-c|ab|");
}

TEST_F(Pause, WithoutAnInterpreterTheCommandIsSkipped) {
    // Commands that leave a mark if any shell runs them in the interpreter's place.
    const std::string unset_mark = dir_.path() + "/unset";
    const std::string missing_mark = dir_.path() + "/missing-ran";
    Capture capture("touch " + unset_mark + "\ntouch " + missing_mark + "\n");
    unsetenv("COMSPEC");
    reread_environment();
    pause_for_enter("?");
    setenv("COMSPEC", (dir_.path() + "/missing").c_str(), 1);
    reread_environment();
    pause_for_enter("?");
    EXPECT_NE(access(unset_mark.c_str(), F_OK), 0);
    EXPECT_NE(access(missing_mark.c_str(), F_OK), 0);
    // Both pauses still show their prompt and line end. Neither begins with a line end, since the
    // cursor already stands on a fresh line.
    EXPECT_EQ(capture.output(), "?\r\n?\r\n");
}

// The integer-field rule in full; the record-file and score-file tests keep a row or two of it.
TEST(RecordParse, IntegerFields) {
    struct Case {
        const char* field;
        bool good;
        int32_t value;
    } cases[] = {
        {"  -5", true, -5},
        {"-5  ", true, -5},
        {" - 5", true, -5},
        {"1 2", true, 12},  // blanks count for nothing, between digits too
        {"    ", true, 0},
        {"", true, 0},
        {"\t7\t ", true, 7},
        {"+12", true, 12},
        {"12ab", false, 0},
        {"7x", false, 0},
        {"x   ", false, 0},
        {"--5", false, 0},
        {"-", false, 0},
        {"  - ", false, 0},
        {"5-", false, 0},
        {"99999999999", false, 0},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
    };
    for (const auto& c : cases) {
        // A value no row expects, so a good blank field has to store its 0 and cannot pass by
        // leaving the variable alone.
        int32_t value = 1234;
        const std::string text(c.field);
        const bool good = parse_record(text.data(), int32_t(text.size()), {read_iw(int32_t(text.size()), value)});
        EXPECT_EQ(good, c.good) << "'" << c.field << "'";
        // After a bad record the value is not checked, so callers should not count on what it
        // holds.
        if (c.good) {
            EXPECT_EQ(value, c.value) << "'" << c.field << "'";
        }
    }
}

// Two I4 fields: each takes its four characters, a comma ends one early, a bad second
// field makes the record bad.
TEST(RecordParse, TwoIntegerFields) {
    struct Case {
        const char* record;
        bool good;
        int32_t first;
        int32_t second;
    } cases[] = {
        {"   7   8", true, 7, 8}, {"  -5-5  ", true, -5, -5},     {"+12 1 2", true, 12, 12}, {"1,22  ", true, 1, 22},
        {",9", true, 0, 9},       {"99999999", true, 9999, 9999}, {"   1   x", false, 0, 0},
    };
    for (const auto& c : cases) {
        int32_t first = 111;
        int32_t second = 222;
        const std::string text(c.record);
        const bool good = parse_record(text.data(), int32_t(text.size()), {read_iw(4, first), read_iw(4, second)});
        EXPECT_EQ(good, c.good) << "'" << c.record << "'";
        if (c.good) {
            EXPECT_EQ(first, c.first) << "'" << c.record << "'";
            EXPECT_EQ(second, c.second) << "'" << c.record << "'";
        }
    }
}

TEST(RecordParse, CommaEndsAFieldAndFieldsStopAtTheEnd) {
    // The comma ends the I4 after "12", the I3 takes "34 ", and the A3 takes "abc". Nothing is
    // left for the last field, which is filled with blanks and does not make the record bad.
    const std::string text = "12,34 abc";
    int32_t first = 0;
    int32_t second = 0;
    Field<3> name;
    Field<4> missing;
    EXPECT_TRUE(parse_record(text.data(), int32_t(text.size()),
                             {read_iw(4, first), read_iw(3, second), read_aw(3, name), read_aw(4, missing)}));
    EXPECT_EQ(first, 12);
    EXPECT_EQ(second, 34);
    EXPECT_EQ(field_text(name), "abc");
    EXPECT_EQ(field_text(missing), "    ");
    // A width larger than the field keeps the rightmost characters of that width. The 60 letters
    // count as 80 characters with 20 blanks behind them, and the last 79 of those are 59 letters
    // and 20 blanks, so it is the first letter that is lost.
    Field<79> title;
    const std::string sixty(60, 'x');
    parse_record(sixty.data(), 60, {read_aw(80, title)});
    EXPECT_EQ(field_text(title), std::string(59, 'x') + std::string(20, ' '));
}

}  // namespace
