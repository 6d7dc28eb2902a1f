// The console device of Windows on redirected input and output: typed text becomes
// code page 437, Ctrl-Z at the start of a line ends the input, the output is the
// filter's UTF-8, and a pause runs its line as "COMSPEC" /c LINE. On a stand-in
// console (harness/failing_calls.hpp): Ctrl-Z Enter ends the input, a short write is
// followed by the rest, and Ctrl-C writes the whole way-out text.
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/capture.hpp"
#include "harness/failing_calls.hpp"
#include "harness/files.hpp"
#include "harness/texts.hpp"
#include "io/terminal.hpp"
#include "processes.hpp"

namespace {

std::string read_line(int32_t capacity = 80) {
    char line[1024];
    const int32_t length = console_read_line(line, capacity);
    return length < 0 ? std::string("<end>") : std::string(line, static_cast<size_t>(length));
}

TEST(WindowsConsole, TypedTextBecomesCodePage437) {
    struct Case {
        const char* typed;
        std::string line;
    } cases[] = {
        {"\xC3\xBC\xE2\x99\xA5\n", "\x81\x03"},  // ü and ♥
        {"\xE2\x82\xAC x\n", "? x"},             // € has no code page 437 form
        {"\xF0\x9F\x98\x80!\r\n", "?!"},         // nor has a character beyond 16 bits
        {"\xE2\x95\x90\xC3\x9F\n", "\xCD\xE1"},  // ═ and ß
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Capture capture(c.typed);
        EXPECT_EQ(read_line(), c.line);
    }
}

TEST(WindowsConsole, ControlZAtTheStartOfALineEndsTheInput) {
    {
        Capture capture("ab\n\x1a\nlater\n");
        EXPECT_EQ(read_line(), "ab");
        EXPECT_EQ(read_line(), "<end>");
        EXPECT_EQ(read_line(), "<end>");
    }
    {
        Capture capture(
            "a\x1a"
            "b\n\x1azz\n");
        EXPECT_EQ(read_line(),
                  "a\x1a"
                  "b");
        EXPECT_EQ(read_line(), "<end>");
    }
}

// Lines past the input buffer's 4 KB, then a line that begins with Ctrl-Z wherever it
// falls against the reads of the file (at a read's first byte among them): every line
// before it comes whole, none after it.
TEST(WindowsConsole, ControlZLineAfterMoreThanTheInputBufferEndsTheInput) {
    for (size_t before = 4090; before <= 4100; ++before) {
        SCOPED_TRACE(before);
        std::string typed;
        std::vector<std::string> lines;
        while (typed.size() < before) {
            const size_t room = before - typed.size();
            const std::string line(room > 70 ? 69 : room - 1, static_cast<char>('a' + lines.size() % 26));
            lines.push_back(line);
            typed += line + "\n";
        }
        ASSERT_EQ(typed.size(), before);
        Capture capture(typed + "\x1a\nlater\n");
        for (const std::string& line : lines) {
            ASSERT_EQ(read_line(80), line);
        }
        EXPECT_EQ(read_line(), "<end>");
        EXPECT_EQ(read_line(), "<end>");
    }
}

// The stand-in console's handles: two values no real handle has.
HANDLE const CONSOLE_IN = reinterpret_cast<HANDLE>(0x7A10);
HANDLE const CONSOLE_OUT = reinterpret_cast<HANDLE>(0x7A14);

// A console run: the console layer started on the stand-in console, with the
// environment's variables as given; back on the capture files afterwards.
class OnAConsole : public ::testing::Test {
protected:
    void start(const std::wstring& typed, SHORT rows, bool forty_columns) {
        failing_calls_reset();
        // The console layer as at a program's start, no input ended.
        console_attach(0, 1, ConsoleMode::UTF8);
        fake_console(CONSOLE_IN, CONSOLE_OUT, typed, rows, 80);
        _putenv_s("DUKALO_40COL", forty_columns ? "1" : "0");
        _putenv_s("TERM", "");
        reread_environment();
        console_start();
        // The start writes a sequence to see whether the console processes it.
        fake_console_clear();
        terminal_reset();
    }
    void TearDown() override {
        failing_calls_reset();
        console_attach(0, 1, ConsoleMode::UTF8);
        _putenv_s("DUKALO_40COL", "");
        reread_environment();
    }
};

TEST_F(OnAConsole, ControlZEnterEndsTheInput) {
    start(L"ab\r\n\x1a\r\nlater\r\n", 25, false);
    EXPECT_EQ(read_line(), "ab");
    EXPECT_EQ(read_line(), "<end>");
    EXPECT_EQ(read_line(), "<end>");
    // Not at the start of a line, Ctrl-Z is typed text.
    start(L"a\x1a\r\n\x1a\r\n", 25, false);
    EXPECT_EQ(read_line(), "a\x1a");
    EXPECT_EQ(read_line(), "<end>");
}

// A write that takes only part of what it was given: the rest follows, to the console
// and to redirected output alike.
TEST_F(OnAConsole, AShortWriteIsFollowedByTheRest) {
    const std::string text = "\xCD\x03 \x1b[1;31mx\x1b[0m and more text";
    start(L"", 25, false);
    fail_call("console_write", 1, 0);
    write_list({Text(text.data(), static_cast<int32_t>(text.size()))});
    console_flush();
    EXPECT_TRUE(fake_console_output() == L"\x2550\x2665 \x1b[1;31mx\x1b[0m and more text");
    EXPECT_EQ(calls_made("console_write"), 2);

    failing_calls_reset();
    Capture capture("");
    fail_call("write", 1, 0);
    write_list({Text(text.data(), static_cast<int32_t>(text.size()))});
    EXPECT_EQ(capture.output(), "\xE2\x95\x90\xE2\x99\xA5 \x1b[1;31mx\x1b[0m and more text");
    EXPECT_EQ(calls_made("write"), 2);
}

// Ctrl-C with the longest way out: a window of 30 rows (its scroll region), line wrap
// turned off, a 40-column screen at double width. The handler writes the whole text,
// its last sequence complete, then the line end, and ends the program as Ctrl-C does.
TEST_F(OnAConsole, ControlCWritesTheWholeWayOut) {
    start(L"", 30, true);
    console_put(Text("\x1b[=1h\x1b[=7lDUKALO"));
    console_flush();
    const size_t before = fake_console_output().size();
    const PHANDLER_ROUTINE handler = control_handler();
    ASSERT_NE(handler, nullptr);
    UINT code = 0;
    try {
        handler(CTRL_C_EVENT);
    } catch (const ProcessExit& exit) {
        code = exit.code;
    }
    EXPECT_EQ(code, static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    const std::string way_out = longest_way_out() + "\r\n";
    const std::wstring written = fake_console_output().substr(before);
    EXPECT_EQ(std::string(written.begin(), written.end()), way_out);
}

TEST(WindowsConsole, OutputIsTheFiltersUtf8) {
    Capture capture("");
    write_list({"\xCD\x03 \x1b[1;31mx\x1b[0m"});
    EXPECT_EQ(capture.output(), "\xE2\x95\x90\xE2\x99\xA5 \x1b[1;31mx\x1b[0m");
}

// COMSPEC names the helper, which logs the command line it was given.
class WindowsPause : public InTempDirectory {
protected:
    void SetUp() override {
        InTempDirectory::SetUp();
        log_ = (std::filesystem::current_path() / "ran").string();
        _putenv_s("DUKALO_TEST_LOG", log_.c_str());
    }
    void TearDown() override {
        _putenv_s("COMSPEC", "");
        reread_environment();
        InTempDirectory::TearDown();
    }
    void interpreter(const std::string& path) {
        _putenv_s("COMSPEC", path.c_str());
        reread_environment();
    }
    std::string log_;
};

TEST_F(WindowsPause, LongerAnswersRunAsComspecSlashC) {
    interpreter(FILE_HELPER);
    {
        Capture capture("x\n   \n\n echo hi  \t\nab\n");
        for (int k = 0; k < 5; ++k) {
            pause_for_enter("?");
        }
        EXPECT_EQ(capture.output(), "?\r\n?\r\n?\r\n?\r\n?\r\n");
    }
    EXPECT_EQ(file_bytes(log_), "\"" + FILE_HELPER + "\" /c  echo hi\n\"" + FILE_HELPER + "\" /c ab\n");
}

TEST_F(WindowsPause, TheSystemsInterpreterRunsTheLineAndThePauseGoesOn) {
    char system[MAX_PATH];
    const UINT length = GetSystemDirectoryA(system, MAX_PATH);
    interpreter(std::string(system, length) + "\\cmd.exe");
    Capture capture("echo hi>mark.txt\n");
    pause_for_enter("?");
    write_list({"after"});
    EXPECT_EQ(file_bytes("mark.txt"), "hi\r\n");
    // Nothing was written before the pause, so the record after it makes no advance.
    EXPECT_EQ(capture.output(), "?\r\nafter");
}

TEST_F(WindowsPause, WithoutAnInterpreterTheLineIsSkipped) {
    for (const std::string& path : {std::string(), (std::filesystem::current_path() / "missing.exe").string()}) {
        SCOPED_TRACE(path);
        interpreter(path);
        Capture capture("echo hi>mark.txt\n");
        pause_for_enter("?");
        EXPECT_EQ(capture.output(), "?\r\n");
        EXPECT_FALSE(std::filesystem::exists("mark.txt"));
    }
}

}  // namespace
