// The static Linux binary of the release as its player has it, unpacked from its
// tarball: no dynamic section, its command line, a whole game started in the unpacked
// folder that it must not write (the table goes to the data directory), and a start
// in an empty root that holds nothing but /dev/null.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "build_options.hpp"
#include "control/command_line_checks.hpp"
#include "control/play.hpp"
#include "harness/files.hpp"
#include "harness/process.hpp"
#include "harness/pty.hpp"

namespace {

const std::string FOLDER = std::string(DUKALO_RELEASE_UNPACKED) + "/dukalo-" + DUKALO_VERSION + "-linux-x86_64";
const std::string BINARY = FOLDER + "/dukalo";

std::set<std::string> names_in(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Through one 6 x 6 game to the exit, taking the first number of the column each turn.
void play_one_game(Play& play) {
    play.start_game("a", "Ana");
    play.play_to_end(6, first_number);
    play.answer_replay("n");
    play.session().type("");
    play.expect_exit_screen();
}

TEST(StaticBinary, HasNoDynamicSectionNorInterpreter) {
    const Finished dynamic = run_to_end({"/usr/bin/readelf", "--dynamic", BINARY});
    EXPECT_EQ(dynamic.status, 0) << dynamic.err;
    EXPECT_NE(dynamic.out.find("There is no dynamic section in this file."), std::string::npos) << dynamic.out;
    const Finished headers = run_to_end({"/usr/bin/readelf", "--program-headers", "--wide", BINARY});
    EXPECT_EQ(headers.status, 0) << headers.err;
    EXPECT_EQ(headers.out.find("INTERP"), std::string::npos) << headers.out;
    EXPECT_EQ(headers.out.find("DYNAMIC"), std::string::npos) << headers.out;
}

TEST(StaticBinary, CommandLine) {
    check_command_line(BINARY);
    check_unwritable_output(BINARY);
}

TEST(StaticBinary, WholeGameInTheUnpackedFolderKeepsTheTableInTheDataDirectory) {
    const std::set<std::string> unpacked = names_in(FOLDER);
    EXPECT_EQ(unpacked, (std::set<std::string>{"INSTALL", "LICENSE", "README.md", "dukalo", "dukalo.6"}));
    TempDir base;
    ASSERT_EQ(chmod(FOLDER.c_str(), 0555), 0);
    {
        Options options;
        options.cwd = FOLDER;
        options.env = {{"HOME", base.path() + "/home"}, {"XDG_DATA_HOME", ENV_UNSET}};
        Play play(options, BINARY);
        play_one_game(play);
    }
    ASSERT_EQ(chmod(FOLDER.c_str(), 0755), 0);
    const size_t size = file_bytes(base.path() + "/home/.local/share/dukalo/d&v.rez").size();
    // The table as created (lost game), or as rewritten (won game).
    EXPECT_TRUE(size == 1829 || size == 1851) << size;
    EXPECT_EQ(names_in(FOLDER), unpacked);
}

// The texts beside the programs: Windows' in CR LF, the others in LF, each whole lines.
TEST(Downloads, TextsEndTheirLinesAsTheirSystemDoes) {
    const std::string windows =
        std::string(DUKALO_RELEASE_UNPACKED) + "/windows/dukalo-" + DUKALO_VERSION + "-windows-x86_64";
    const std::string web = std::string(DUKALO_RELEASE_UNPACKED) + "/web/dukalo-" + DUKALO_VERSION + "-web";
    EXPECT_EQ(names_in(windows), (std::set<std::string>{"LICENSE.txt", "README.txt", "dukalo.exe"}));
    EXPECT_TRUE(names_in(web).count("index.html") == 1 && names_in(web).count("README.txt") == 1);
    const struct {
        std::string path;
        bool crlf;
        const char* says;  // a line it must hold
    } texts[] = {{windows + "/README.txt", true, "dukalo.exe"},
                 {windows + "/LICENSE.txt", true, "License: Expat"},
                 {FOLDER + "/INSTALL", false, "$XDG_DATA_HOME/dukalo"},
                 {web + "/README.txt", false, "application/wasm"}};
    for (const auto& text : texts) {
        SCOPED_TRACE(text.path);
        const std::string bytes = file_bytes(text.path);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.back(), '\n');
        size_t bare = 0;
        size_t paired = 0;
        for (size_t at = 0; at < bytes.size(); ++at) {
            if (bytes[at] == '\n') {
                ++(at > 0 && bytes[at - 1] == '\r' ? paired : bare);
            }
        }
        EXPECT_EQ(text.crlf ? bare : paired, 0u);
        EXPECT_NE(bytes.find(text.says), std::string::npos);
        EXPECT_EQ(bytes.find("@VERSION@"), std::string::npos);
    }
}

// Each download unpacks into one folder of its own name, so that two unpacked in one
// place never merge: the Windows zip's is named for Windows, not as the source's.
TEST(Downloads, EachUnpacksIntoAFolderOfItsOwn) {
    const std::string unpacked = DUKALO_RELEASE_UNPACKED;
    const std::string name = std::string("dukalo-") + DUKALO_VERSION;
    EXPECT_EQ(names_in(unpacked + "/windows"), std::set<std::string>{name + "-windows-x86_64"});
    EXPECT_EQ(names_in(unpacked + "/web"), std::set<std::string>{name + "-web"});
    EXPECT_EQ(names_in(unpacked + "/source"), std::set<std::string>{name});
    EXPECT_EQ(names_in(unpacked), (std::set<std::string>{"source", "web", "windows", name + "-linux-x86_64"}));
}

// The licence at the top of the source, as in the repository, in the words of the
// package's copyright file.
TEST(Downloads, SourceHasTheLicenceAtItsTop) {
    const std::string source = std::string(DUKALO_RELEASE_UNPACKED) + "/source/dukalo-" + DUKALO_VERSION;
    const std::string licence = file_bytes(source + "/LICENSE");
    EXPECT_EQ(licence, file_bytes(std::string(DUKALO_SOURCE_DIR) + "/LICENSE"));
    EXPECT_NE(licence.find("Copyright 2026 The Dukalo i Ventir developers\n"), std::string::npos) << licence;
    // Each line of the copyright file's Expat text, its one-blank indent and "." for an empty line.
    const std::string copyright = file_bytes(source + "/packaging/copyright");
    size_t at = copyright.find("License: Expat\n ");
    ASSERT_NE(at, std::string::npos);
    at = copyright.find('\n', at) + 1;
    std::string expected;
    for (size_t end = 0; at < copyright.size(); at = end + 1) {
        end = copyright.find('\n', at);
        const std::string line = copyright.substr(at + 1, end - at - 1);
        expected += (line == "." ? "" : line) + "\n";
    }
    ASSERT_GT(expected.size(), 900u);
    EXPECT_NE(licence.find(expected), std::string::npos) << licence;
}

// Nothing but the binary, /dev/null and the data directory it makes: no loader, no
// library, no locale or time zone files, no /proc.
TEST(StaticBinary, PlaysInAnEmptyRoot) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "chroot needs root";
    }
    TempDir root;
    ASSERT_EQ(mkdir((root.path() + "/dev").c_str(), 0755), 0);
    if (mknod((root.path() + "/dev/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "no device nodes here: " << std::strerror(errno);
    }
    put_file(root.path() + "/dukalo", file_bytes(BINARY));
    ASSERT_EQ(chmod((root.path() + "/dukalo").c_str(), 0755), 0);
    Options options;
    options.args = {root.path(), "/dukalo"};
    options.env = {{"HOME", "/home"}, {"XDG_DATA_HOME", ENV_UNSET}};
    Play play(options, "/usr/sbin/chroot");
    play_one_game(play);
    const size_t size = file_bytes(root.path() + "/home/.local/share/dukalo/d&v.rez").size();
    EXPECT_TRUE(size == 1829 || size == 1851) << size;
    EXPECT_EQ(names_in(root.path()), (std::set<std::string>{"dev", "dukalo", "home"}));
}

// With HOME unset the table goes under the home that /etc/passwd gives, never into the
// folder the game is started in (the root here); without such a home the game says so
// at once and writes nothing.
TEST(StaticBinary, WithoutHomeTakesTheUserDatabasesHome) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "chroot needs root";
    }
    TempDir root;
    ASSERT_EQ(mkdir((root.path() + "/dev").c_str(), 0755), 0);
    if (mknod((root.path() + "/dev/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "no device nodes here: " << std::strerror(errno);
    }
    put_file(root.path() + "/dukalo", file_bytes(BINARY));
    ASSERT_EQ(chmod((root.path() + "/dukalo").c_str(), 0755), 0);
    Options options;
    options.args = {root.path(), "/dukalo"};
    options.env = {{"HOME", ENV_UNSET}, {"XDG_DATA_HOME", ENV_UNSET}};
    {
        Play play(options, "/usr/sbin/chroot");
        EXPECT_EQ(play.session().wait_exit(), 1);
        EXPECT_NE(play.session().output().find("dukalo: no directory for the high-score table: neither "
                                               "XDG_DATA_HOME nor HOME is set"),
                  std::string::npos)
            << printable(play.session().output());
        EXPECT_EQ(names_in(root.path()), (std::set<std::string>{"dev", "dukalo"}));
    }
    ASSERT_EQ(mkdir((root.path() + "/etc").c_str(), 0755), 0);
    put_file(root.path() + "/etc/passwd", "root:x:0:0:root:/player:/bin/sh\n");
    Play play(options, "/usr/sbin/chroot");
    play_one_game(play);
    const size_t size = file_bytes(root.path() + "/player/.local/share/dukalo/d&v.rez").size();
    EXPECT_TRUE(size == 1829 || size == 1851) << size;
    EXPECT_EQ(names_in(root.path()), (std::set<std::string>{"dev", "dukalo", "etc", "player"}));
}

}  // namespace
