// The start-up check for the console driver: a table of configuration files, each
// checked in a forked child (the check ends the program when it refuses), and the
// real program in a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>

#include "control/driver_check.hpp"
#include "control/play.hpp"
#include "harness/capture.hpp"
#include "harness/files.hpp"
#include "harness/process.hpp"
#include "harness/pty.hpp"
#include "harness/texts.hpp"
#include "io/terminal.hpp"

namespace {

// In a POSIX file name the colon and the backslash are ordinary characters, so this names one file
// inside the working directory. That is why the tests can build its path as directory, slash,
// name.
const char* const CONFIG_NAME = "c:\\config.sys";
// The status a child ends with when the check has returned.
constexpr int RETURNED = 77;

const std::string MISSING_FILE = joined({"Nema datoteke CONFIG.SYS !!!", "(nije instaliran driver ANSI.SYS)"});

// The first record is one blank: the first record of the run shows it with no advance.
const std::string MISSING_DRIVER = joined({
    " ",
    "NE MOGU STARTATI IGRU - NIJE INSTALIRAN DRIVER \"ANSI.SYS\"!!!!",
    "U datoteku CONFIG.SYS dopisi :",
    "DEVICE=C:\\DOS\\ANSI.SYS" + blanks(6) + "ako je" + blanks(2) + "ANSI.SYS na direktoriju DOS, ili",
    "DEVICE=C:\\ANSI.SYS" + blanks(10) + "ako je ANSI.SYS na ROOT-u",
    "Zatim resetiraj kompjuter i ponovo pokreni igru !",
});

// A refusal ends with status 0 and a passed check with 77. A status of -1 means that the fork
// failed, the child was killed by a signal or it ran too long; the test failure has then already
// been recorded.
struct CheckRun {
    int status;  // RETURNED when the check passed
    std::string output;
};

// Runs the check in a child working in dir with TERM as given (nullopt: unset).
CheckRun run_check(const std::string& dir, const std::optional<std::string>& term, const Player* player = nullptr) {
    Capture capture("", ConsoleMode::RAW);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork";
        return {-1, ""};
    }
    if (pid == 0) {
        if (player != nullptr) become(*player);
        if (chdir(dir.c_str()) != 0) _exit(90);
        if (term) {
            setenv("TERM", term->c_str(), 1);
        } else {
            unsetenv("TERM");
        }
        check_display_driver();
        end_program(RETURNED);
    }
    const int status = wait_for_child(pid, 5000);
    if (status < 0 || status >= 128) {
        ADD_FAILURE() << "the check ended with status " << status;
        return {-1, capture.output()};
    }
    return {status, capture.output()};
}

std::string lines(int count, const std::string& line) {
    std::string text;
    for (int k = 0; k < count; ++k) text += line + "\r\n";
    return text;
}

// Both refusals exit with 0, so only the printed text tells NO_FILE from NO_DRIVER.
enum class Verdict { PASSES, NO_FILE, NO_DRIVER };

struct ConfigCase {
    const char* name;
    std::optional<std::string> contents;  // nullopt: no file
    Verdict verdict;
};

const std::string DRIVER_LINE = "DEVICE=C:\\DOS\\ANSI.SYS";

// The rows fix these rules: a line counts when it holds ANSI or ansi, all in one case, even inside
// a word (TRANSIENT has it). A line that begins with REM or rem does not count, with or without a
// blank after the mark, while Rem or a leading blank makes it an ordinary line. Text between a
// carriage return and the next line feed is ignored.
std::vector<ConfigCase> config_cases() {
    return {
        {"no file", std::nullopt, Verdict::NO_FILE},
        {"empty file", "", Verdict::NO_DRIVER},
        {"upper case", DRIVER_LINE + "\r\n", Verdict::PASSES},
        {"lower case", "device=c:\\dos\\ansi.sys\r\n", Verdict::PASSES},
        {"among other lines", "FILES=30\r\nBUFFERS=20\r\n" + DRIVER_LINE + "\r\nSHELL=C:\\COMMAND.COM\r\n",
         Verdict::PASSES},
        {"no mention", "FILES=30\r\nBUFFERS=20\r\n", Verdict::NO_DRIVER},
        {"rem comment", "rem " + DRIVER_LINE + "\r\n", Verdict::NO_DRIVER},
        {"REM comment", "REM " + DRIVER_LINE + "\r\n", Verdict::NO_DRIVER},
        {"mark without a blank after it", "REMANSI\r\n", Verdict::NO_DRIVER},
        {"comment then the driver", "REM " + DRIVER_LINE + "\r\n" + DRIVER_LINE + "\r\n", Verdict::PASSES},
        {"Rem is no comment mark", "Rem " + DRIVER_LINE + "\r\n", Verdict::PASSES},
        {"blank before REM", " REM " + DRIVER_LINE + "\r\n", Verdict::PASSES},
        {"mixed case Ansi", "DEVICE=C:\\DOS\\Ansi.sys\r\n", Verdict::NO_DRIVER},
        {"mixed case ANSi", "DEVICE=C:\\DOS\\ANSi.SYS\r\n", Verdict::NO_DRIVER},
        {"inside a longer word", "SET MODE=TRANSIENT\r\n", Verdict::PASSES},
        {"long line, letters inside position 80", std::string(76, 'x') + "ANSI" + std::string(20, 'y') + "\r\n",
         Verdict::PASSES},
        {"long line, letters across position 80", std::string(77, 'x') + "ANSI" + std::string(20, 'y') + "\r\n",
         Verdict::NO_DRIVER},
        {"long line, letters beyond position 80", std::string(85, 'x') + "ANSI\r\n", Verdict::NO_DRIVER},
        {"80 characters, letters at 77", std::string(76, 'x') + "ANSI\r\n", Verdict::PASSES},
        {"80 characters, letters from 78, the rest on the next line", std::string(77, 'x') + "ANS\r\nI\r\n",
         Verdict::NO_DRIVER},
        {"mention in line 1000", lines(999, "FILES=30") + DRIVER_LINE + "\r\n", Verdict::PASSES},
        {"mention only in line 1001", lines(1000, "FILES=30") + DRIVER_LINE + "\r\n", Verdict::NO_DRIVER},
        {"lines ended by LF alone", "FILES=30\n" + DRIVER_LINE + "\nBUFFERS=20\n", Verdict::PASSES},
        {"last line without a line end", "FILES=30\r\n" + DRIVER_LINE, Verdict::PASSES},
        {"after a carriage return, not in the line", "FILES=30\rANSI\r\n", Verdict::NO_DRIVER},
    };
}

// GoogleTest builds a new fixture for each test, so dir starts empty every time. Tests that loop
// over cases make a directory per case instead, so no file is left over from the case before.
class DriverCheck : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(DriverCheck, ConfigurationFilesWithoutTerm) {
    for (const ConfigCase& c : config_cases()) {
        SCOPED_TRACE(c.name);
        TempDir case_dir;
        // Empty contents still create a file, which leads to NO_DRIVER; only nullopt leaves the
        // directory without one and leads to NO_FILE.
        if (c.contents) put_file(case_dir.path() + "/" + CONFIG_NAME, *c.contents);
        const CheckRun run = run_check(case_dir.path(), std::nullopt);
        switch (c.verdict) {
        case Verdict::PASSES:
            EXPECT_EQ(run.status, RETURNED);
            EXPECT_EQ(run.output, "");
            break;
        case Verdict::NO_FILE:
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.output, MISSING_FILE);
            break;
        case Verdict::NO_DRIVER:
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.output, MISSING_DRIVER);
            break;
        }
    }
}

// Only the exact name counts: other spellings of the file are not the configuration file.
TEST_F(DriverCheck, OtherFileNamesAreNotRead) {
    // Each file holds a valid driver line, so the name alone can cause the refusal. The last name
    // differs from CONFIG_NAME only in case, which matters on a case-sensitive file system.
    for (const char* other : {"config.sys", "CONFIG.SYS", "C:\\CONFIG.SYS"}) {
        SCOPED_TRACE(other);
        TempDir case_dir;
        put_file(case_dir.path() + "/" + other, DRIVER_LINE + "\r\n");
        const CheckRun run = run_check(case_dir.path(), std::nullopt);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, MISSING_FILE);
    }
}

TEST_F(DriverCheck, ReadsNoFileWhenTheTerminalNamesItself) {
    struct TermCase {
        std::optional<std::string> term;
        bool file_with_driver;
        Verdict verdict;
    };
    // xterm, linux and vt100 pass with no file present, so TERM alone must have decided. An empty
    // TERM and dumb name no usable terminal: the file decides, as when TERM is unset.
    const TermCase cases[] = {
        {std::string("xterm"), false, Verdict::PASSES}, {std::string("linux"), false, Verdict::PASSES},
        {std::string("vt100"), false, Verdict::PASSES}, {std::string(""), false, Verdict::NO_FILE},
        {std::string("dumb"), false, Verdict::NO_FILE}, {std::string("dumb"), true, Verdict::PASSES},
        {std::nullopt, true, Verdict::PASSES},
    };
    for (const TermCase& c : cases) {
        SCOPED_TRACE(c.term ? "TERM=" + *c.term : "TERM unset");
        TempDir case_dir;
        if (c.file_with_driver) put_file(case_dir.path() + "/" + CONFIG_NAME, DRIVER_LINE + "\r\n");
        const CheckRun run = run_check(case_dir.path(), c.term);
        // No row here expects NO_DRIVER, so whatever does not pass must show MISSING_FILE. A row
        // with that verdict would need its own expected text.
        EXPECT_EQ(run.status, c.verdict == Verdict::PASSES ? RETURNED : 0);
        EXPECT_EQ(run.output, c.verdict == Verdict::PASSES ? "" : MISSING_FILE);
    }
}

// A file that is there but cannot be read counts as missing.
TEST_F(DriverCheck, UnreadableFileCountsAsMissing) {
    // Permission bits do not stop root from reading, so the chmod below would have no effect and
    // the check would pass.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string path = dir.path() + "/" + CONFIG_NAME;
    // The contents would satisfy the check if they could be read, so the refusal can come only
    // from the permissions.
    put_file(path, DRIVER_LINE + "\r\n");
    chmod(path.c_str(), 0);
    const CheckRun run = run_check(dir.path(), std::nullopt);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, MISSING_FILE);
}

// A configuration file that is no plain file is none: a FIFO that the player may only
// read blocked the open for ever, and one open for writing failed every read.
TEST_F(DriverCheck, SpecialFileCountsAsMissing) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    for (const mode_t mode : {0444, 0666}) {
        // The trace prints the mode in decimal: 292 stands for 0444 and 438 for 0666.
        SCOPED_TRACE(mode);
        TempDir case_dir;
        // The child may run as another user, who needs search permission on the directory to enter
        // it.
        ASSERT_EQ(chmod(case_dir.path().c_str(), 0755), 0);
        const std::string path = case_dir.path() + "/" + CONFIG_NAME;
        ASSERT_EQ(mkfifo(path.c_str(), mode), 0);
        // mkfifo takes the umask off the mode it is given: with 022, 0666 would become 0644. chmod
        // sets the bits exactly.
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        // Root could open the FIFO for writing whatever its mode, and the 0444 case would then
        // test nothing; so under root the child plays as NOBODY. Any other user already has
        // ordinary rights.
        const CheckRun run = run_check(case_dir.path(), std::nullopt, geteuid() == 0 ? &NOBODY : nullptr);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, MISSING_FILE);
    }
}

// The real program, started with TERM unset in a directory of its own.
Options without_term(const std::string& cwd) {
    Options options;
    options.cwd = cwd;
    options.env = {{"TERM", ENV_UNSET}};
    return options;
}

TEST_F(DriverCheck, ProgramRefusesWithoutConfigurationFile) {
    Session session(DUKALO_BINARY, without_term(dir.path()));
    EXPECT_EQ(session.wait_exit(), 0);
    EXPECT_EQ(session.screen().text(1, 1, 28), "Nema datoteke CONFIG.SYS !!!") << session.screen().dump();
    EXPECT_EQ(session.screen().text(2, 1, 33), "(nije instaliran driver ANSI.SYS)");
    // The title's prompt must not appear: the refusal comes before the game shows anything.
    EXPECT_FALSE(session.screen().contains("Pritisni ENTER"));
}

// After either refusal, the error output says on a line of its own what to do on this
// system (the in-process checks above hold the console's output to the PC's alone).
TEST_F(DriverCheck, RefusalIsFollowedByTheSystemsAdvice) {
    const std::string advice = "Start dukalo in a terminal emulator (such as xterm): it sets TERM to its name.";
    const struct {
        const char* what;
        std::optional<std::string> config;
        int row;  // of the advice
    } cases[] = {{"no file", std::nullopt, 3}, {"no driver line", "FILES=30\r\n", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir case_dir;
        if (c.config) put_file(case_dir.path() + "/" + CONFIG_NAME, *c.config);
        Session session(DUKALO_BINARY, without_term(case_dir.path()));
        EXPECT_EQ(session.wait_exit(), 0);
        EXPECT_EQ(session.screen().row_text(c.row), advice + blanks(80 - advice.size())) << session.screen().dump();
        EXPECT_EQ(session.screen().row_text(c.row + 1), blanks(80)) << session.screen().dump();
        // Plain text, the refusal's last line ended first.
        EXPECT_NE(session.output().find("\r\n" + advice + "\r\r\n"), std::string::npos) << printable(session.output());
    }
}

// In English the refusal is English, and still plain text.
TEST_F(DriverCheck, ProgramRefusesInEnglish) {
    put_file(dir.path() + "/" + CONFIG_NAME, "FILES=30\r\n");
    Options options = without_term(dir.path());
    options.args = {"--language=en"};
    Session session(DUKALO_BINARY, options);
    EXPECT_EQ(session.wait_exit(), 0);
    EXPECT_TRUE(session.screen().contains("CANNOT START THE GAME - THE DRIVER \"ANSI.SYS\" IS NOT INSTALLED!!!!"))
        << session.screen().dump();
    EXPECT_TRUE(session.screen().contains("Then restart the computer and start the game again !"));
    EXPECT_FALSE(session.screen().contains("NE MOGU"));
    EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.output();
}

// A terminal that TERM does not name is believed to interpret no escape sequence:
// the refusal is plain text to its last byte, whatever the way to it.
TEST_F(DriverCheck, ProgramRefusalIsPlainText) {
    // config and fifo exclude each other, since mkfifo fails on a path that already exists.
    struct RefusalCase {
        const char* what;
        const char* term;
        std::optional<std::string> config;  // nullopt: no file
        bool fifo;
    };
    const RefusalCase cases[] = {
        {"no file, TERM unset", ENV_UNSET, std::nullopt, false},
        {"no file, TERM=dumb", "dumb", std::nullopt, false},
        {"no driver line, TERM unset", ENV_UNSET, "FILES=30\r\n", false},
        {"no driver line, TERM=dumb", "dumb", "FILES=30\r\n", false},
        {"a FIFO, TERM=dumb", "dumb", std::nullopt, true},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir case_dir;
        const std::string path = case_dir.path() + "/" + CONFIG_NAME;
        if (c.config) put_file(path, *c.config);
        if (c.fifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0444), 0);
        }
        Options options;
        options.cwd = case_dir.path();
        options.env = {{"TERM", c.term}};
        Session session(DUKALO_BINARY, options);
        EXPECT_EQ(session.wait_exit(), 0);
        // Both refusal texts mention ANSI.SYS, so this one test serves every row.
        EXPECT_TRUE(session.screen().contains("ANSI.SYS")) << session.screen().dump();
        // The raw bytes are searched because a sequence that the terminal interprets leaves no
        // trace in the screen's text.
        EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.output();
    }
}

TEST_F(DriverCheck, ProgramRefusesWithoutDriverLine) {
    put_file(dir.path() + "/" + CONFIG_NAME, "FILES=30\r\nREM DEVICE=C:\\DOS\\ANSI.SYS\r\n");
    Session session(DUKALO_BINARY, without_term(dir.path()));
    EXPECT_EQ(session.wait_exit(), 0);
    const Screen& screen = session.screen();
    // The message opens with a record of one blank, so row 1 stays empty and the text starts in
    // row 2.
    EXPECT_EQ(screen.row_text(1), blanks(80)) << screen.dump();
    EXPECT_EQ(screen.text(2, 1, 61), "NE MOGU STARTATI IGRU - NIJE INSTALIRAN DRIVER \"ANSI.SYS\"!!!!");
    EXPECT_EQ(screen.text(3, 1, 30), "U datoteku CONFIG.SYS dopisi :");
    EXPECT_EQ(screen.text(4, 1, 68), "DEVICE=C:\\DOS\\ANSI.SYS      ako je  ANSI.SYS na direktoriju DOS, ili");
    // The blanks align the two DEVICE lines: 22 characters and 6 blanks above, 18 and 10 here, so
    // "ako je" starts in column 29 of both.
    EXPECT_EQ(screen.text(5, 1, 53), "DEVICE=C:\\ANSI.SYS          ako je ANSI.SYS na ROOT-u");
    EXPECT_EQ(screen.text(6, 1, 49), "Zatim resetiraj kompjuter i ponovo pokreni igru !");
}

// Each answer is typed only after its prompt has appeared. A failed ASSERT returns from this
// helper alone, not from the test that called it, so the callers use it as their last step.
void expect_title_then_leave(Session& session) {
    ASSERT_TRUE(session.wait_for_text("Pritisni ENTER ...")) << session.screen().dump();
    EXPECT_TRUE(session.screen().contains("D U K A L O   I   V E N T I R"));
    session.type("");
    ASSERT_TRUE(session.wait_for_text("Izaberi velicinu polja:")) << session.screen().dump();
    session.type("i");
    EXPECT_EQ(session.wait_exit(), 0);
}

TEST_F(DriverCheck, ProgramStartsWithDriverLine) {
    put_file(dir.path() + "/" + CONFIG_NAME, "FILES=30\r\n" + DRIVER_LINE + "\r\n");
    Session session(DUKALO_BINARY, without_term(dir.path()));
    expect_title_then_leave(session);
}

TEST_F(DriverCheck, ProgramStartsInATerminalThatNamesItself) {
    Options options;
    options.cwd = dir.path();
    options.env = {{"TERM", "xterm"}};
    // The directory holds no configuration file, so the start rests on TERM alone.
    Session session(DUKALO_BINARY, options);
    expect_title_then_leave(session);
}

// The driver named in the file, no TERM, and a window of 30 rows: the game keeps to the
// PC's 25, from its first byte to the way out, which gives the whole window back.
TEST_F(DriverCheck, ProgramStartsWithDriverLineInATallWindow) {
    put_file(dir.path() + "/" + CONFIG_NAME, DRIVER_LINE + "\r\n");
    Options options = without_term(dir.path());
    options.rows = 30;
    Session session(DUKALO_BINARY, options);
    ASSERT_TRUE(session.wait_for_text("Pritisni ENTER ...")) << session.screen().dump();
    // The title on the top 25 rows; the rows below stay empty.
    EXPECT_TRUE(session.screen().contains("D U K A L O   I   V E N T I R"));
    for (int row = 26; row <= 30; ++row) {
        EXPECT_EQ(session.screen().row_text(row), blanks(80)) << session.screen().dump();
    }
    const std::string& out = session.output();
    EXPECT_EQ(out.substr(0, 18), "\x1b[1;25r\x1b[2J\x1b[H\x1b[0m") << printable(out.substr(0, 40));
    session.type("");
    ASSERT_TRUE(session.wait_for_text("Izaberi velicinu polja:")) << session.screen().dump();
    session.type("i");
    EXPECT_EQ(session.wait_exit(), 0);
    // The whole window scrolls again after the exit screen.
    const size_t thanks = session.output().rfind("Special thanks to");
    ASSERT_NE(thanks, std::string::npos);
    EXPECT_NE(session.output().find("\x1b[r", thanks), std::string::npos) << printable(session.output().substr(thanks));
}

}  // namespace
