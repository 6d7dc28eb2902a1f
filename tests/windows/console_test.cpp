// The console device of Windows on redirected input and output: typed text becomes
// code page 437, Ctrl-Z at the start of a line ends the input, the output is the
// filter's UTF-8, and a pause runs its line as "COMSPEC" /c LINE.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness/capture.hpp"
#include "harness/files.hpp"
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
