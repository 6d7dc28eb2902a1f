// The user's data directory: which variable places it (the user database's home
// without HOME), that it is made for its owner only with its missing parents, that a
// directory that cannot be made still gives the path, and that the start-up check ends
// the program at once, naming the directory, the reason and the variable to set.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "harness/files.hpp"
#include "harness/pty.hpp"
#include "io/data_directory.hpp"
#include "io/record_file.hpp"
#include "io/testing.hpp"

namespace {

const char* const VARIABLES[] = {"XDG_DATA_HOME", "HOME"};

// Sets or (with nullptr) removes both variables for one test; puts them back after.
class DataDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        for (int k = 0; k < 2; ++k) {
            const char* value = std::getenv(VARIABLES[k]);
            saved_[k] = value == nullptr ? std::nullopt : std::optional<std::string>(value);
        }
    }
    void TearDown() override {
        for (int k = 0; k < 2; ++k) {
            set(VARIABLES[k], saved_[k] ? saved_[k]->c_str() : nullptr);
        }
        reread_environment();
    }
    static void set(const char* name, const char* value) {
        if (value == nullptr) {
            unsetenv(name);
        } else {
            setenv(name, value, 1);
        }
    }
    static std::string directory_for(const char* xdg_data_home, const char* home) {
        set("XDG_DATA_HOME", xdg_data_home);
        set("HOME", home);
        reread_environment();
        const Text path = data_directory();
        return std::string(path.bytes, static_cast<size_t>(path.length));
    }
    static std::string path_for(const char* xdg_data_home, const char* home) {
        set("XDG_DATA_HOME", xdg_data_home);
        set("HOME", home);
        reread_environment();
        const Text path = data_file_path("d&v.rez");
        return std::string(path.bytes, static_cast<size_t>(path.length));
    }

    TempDir dir_;
    std::optional<std::string> saved_[2];
};

mode_t mode_of(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

TEST_F(DataDirectory, PlacedByXdgDataHomeElseByHome) {
    const std::string xdg = dir_.path() + "/xdg";
    const std::string home = dir_.path() + "/home";
    struct Case {
        const char* what;
        const char* xdg_data_home;
        const char* home;
        std::string path;
    } cases[] = {
        {"absolute XDG_DATA_HOME", xdg.c_str(), home.c_str(), xdg + "/dukalo/d&v.rez"},
        {"XDG_DATA_HOME alone", xdg.c_str(), nullptr, xdg + "/dukalo/d&v.rez"},
        {"no XDG_DATA_HOME", nullptr, home.c_str(), home + "/.local/share/dukalo/d&v.rez"},
        {"empty XDG_DATA_HOME", "", home.c_str(), home + "/.local/share/dukalo/d&v.rez"},
        {"relative XDG_DATA_HOME", "data", home.c_str(), home + "/.local/share/dukalo/d&v.rez"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(path_for(c.xdg_data_home, c.home), c.path);
    }
}

// Without HOME the XDG default stands on the home that the user database gives, never
// on the current directory; nothing is made by asking.
TEST_F(DataDirectory, WithoutHomeTheUserDatabaseGivesTheHome) {
    const passwd* entry = getpwuid(getuid());
    const std::string expected = entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] == '\0'
                                     ? ""
                                     : std::string(entry->pw_dir) + "/.local/share/dukalo";
    EXPECT_EQ(directory_for(nullptr, nullptr), expected);
    EXPECT_EQ(directory_for("", ""), expected);
    EXPECT_EQ(directory_for("relative", nullptr), expected);
    EXPECT_EQ(directory_for(nullptr, "."), "./.local/share/dukalo");
    const std::string xdg = dir_.path() + "/xdg";
    EXPECT_EQ(directory_for(xdg.c_str(), nullptr), xdg + "/dukalo");
    EXPECT_EQ(mode_of(xdg), 0u);
}

TEST_F(DataDirectory, MadeWithItsParentsForTheOwnerOnly) {
    const std::string home = dir_.path() + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    EXPECT_EQ(path_for(nullptr, home.c_str()), home + "/.local/share/dukalo/d&v.rez");
    for (const char* made : {"/.local", "/.local/share", "/.local/share/dukalo"}) {
        EXPECT_EQ(mode_of(home + made), 0700u) << made;
    }
    EXPECT_EQ(mode_of(home), 0755u);
    // The file itself is left to the score table's creation.
    EXPECT_EQ(mode_of(home + "/.local/share/dukalo/d&v.rez"), 0u);
}

TEST_F(DataDirectory, ExistingDirectoryKeepsItsMode) {
    const std::string xdg = dir_.path() + "/xdg";
    ASSERT_EQ(mkdir(xdg.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((xdg + "/dukalo").c_str(), 0750), 0);
    put_file(xdg + "/dukalo/d&v.rez", "kept");
    EXPECT_EQ(path_for(xdg.c_str(), nullptr), xdg + "/dukalo/d&v.rez");
    EXPECT_EQ(mode_of(xdg + "/dukalo"), 0750u);
    EXPECT_EQ(file_bytes(xdg + "/dukalo/d&v.rez"), "kept");
}

TEST_F(DataDirectory, DirectoryThatCannotBeMadeStillGivesThePath) {
    // A file where a parent should be: the open that follows finds no such file.
    const std::string blocked = dir_.path() + "/file";
    put_file(blocked, "");
    const std::string path = path_for((blocked + "/xdg").c_str(), nullptr);
    EXPECT_EQ(path, blocked + "/xdg/dukalo/d&v.rez");
    RecordFile file;
    int32_t status = 0;
    EXPECT_FALSE(open_existing(file, Text(path.data(), static_cast<int32_t>(path.size())), status));
    EXPECT_EQ(status, STATUS_FILE_NOT_FOUND);
}

TEST_F(DataDirectory, PathTooLongForAFileNameIsCutWhereOpensRefuseIt) {
    std::string xdg = dir_.path();
    while (xdg.size() < 600) {
        xdg += "/a";
    }
    const std::string path = path_for(xdg.c_str(), nullptr);
    EXPECT_EQ(path, xdg.substr(0, FILE_NAME_CAPACITY + 1));
    // Nothing is made from a cut path, and no file of that name can be opened.
    EXPECT_EQ(mode_of(dir_.path() + "/a"), 0u);
    RecordFile file;
    int32_t status = 0;
    EXPECT_FALSE(open_existing(file, Text(path.data(), static_cast<int32_t>(path.size())), status));
}

// The start-up check, in a child that it ends: status 1 and the report on the error
// output, or a return (the child then ends with 0) and the directory made.
struct CheckCase {
    const char* what;
    std::string xdg_data_home;  // empty: unset
    std::string home;           // empty: unset
    bool as_other_user;         // run as nobody, for whom root's bypass does not hold
    std::string report;         // a regular expression; empty: the check passes
};

TEST_F(DataDirectory, StartUpCheckReportsAtOnceWhatCannotKeepTheTable) {
    const std::string base = dir_.path();
    ASSERT_EQ(chmod(base.c_str(), 0755), 0);
    put_file(base + "/file", "");
    ASSERT_EQ(mkdir((base + "/closed").c_str(), 0555), 0);
    for (const char* open : {"/open", "/kept"}) {
        ASSERT_EQ(mkdir((base + open).c_str(), 0700), 0);
        ASSERT_EQ(chmod((base + open).c_str(), 0777), 0);
    }
    ASSERT_EQ(mkdir((base + "/kept/dukalo").c_str(), 0555), 0);
    put_file(base + "/kept/dukalo/d&v.rez", "table");
    ASSERT_EQ(chmod((base + "/kept/dukalo/d&v.rez").c_str(), 0444), 0);
    const std::string way_out_xdg =
        "Set XDG_DATA_HOME to a directory you may write \\(the table goes into its dukalo folder\\),\n"
        "or unset it for ~/.local/share/dukalo.\n$";
    const std::string way_out_home =
        "Set XDG_DATA_HOME to a directory you may write \\(the table goes into its dukalo folder\\),\n"
        "or HOME to your home directory \\(the table goes into ~/.local/share/dukalo\\).\n$";
    const CheckCase cases[] = {
        {"a file where a parent should be", base + "/file/data", "", false,
         "^\ndukalo: no directory for the high-score table: " + base + "/file/data/dukalo\n- " + base +
             "/file: Not a directory\n" + way_out_xdg},
        {"a home the player cannot write", "", base + "/closed", true,
         "^\ndukalo: no directory for the high-score table: " + base + "/closed/.local/share/dukalo\n- " + base +
             "/closed/.local: Permission denied\n" + way_out_home},
        {"a table that cannot be written", base + "/kept", "", true,
         "- " + base + "/kept/dukalo/d&v.rez: Permission denied\n" + way_out_xdg},
        {"a usable directory", base + "/open", "", true, ""},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        set("XDG_DATA_HOME", c.xdg_data_home.empty() ? nullptr : c.xdg_data_home.c_str());
        set("HOME", c.home.empty() ? nullptr : c.home.c_str());
        reread_environment();
        const auto run = [&c] {
            if (c.as_other_user && geteuid() == 0) {
                const passwd* nobody = getpwnam("nobody");
                if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
                    std::_Exit(3);
                }
            }
            check_data_directory("d&v.rez");
            std::_Exit(0);
        };
        if (c.report.empty()) {
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "^$");
            EXPECT_EQ(mode_of(base + "/open/dukalo"), 0700u);
        } else {
            EXPECT_EXIT(run(), testing::ExitedWithCode(1), c.report);
        }
    }
    // Nothing made where the check refused.
    EXPECT_EQ(mode_of(base + "/closed/.local"), 0u);
    EXPECT_EQ(file_bytes(base + "/kept/dukalo/d&v.rez"), "table");
}

}  // namespace
