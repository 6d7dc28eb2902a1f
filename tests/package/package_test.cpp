// The Debian package as a user gets it: lintian's verdict, its control fields and
// contents, its manual, the hardening of the packaged binary, and the binary itself
// extracted from the package, with its score table in the user's data directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "build_options.hpp"
#include "control/command_line_checks.hpp"
#include "control/play.hpp"
#include "harness/files.hpp"
#include "harness/process.hpp"
#include "harness/pty.hpp"
#include "scores/score_files.hpp"

namespace {

// DUKALO_DEB in the environment names another package to test (the release's).
const std::string DEB = std::getenv("DUKALO_DEB") != nullptr ? std::getenv("DUKALO_DEB") : DUKALO_DEB;
// The manual and the changelog are compared with this source tree even when DUKALO_DEB names
// another package, so that package must be built from the same sources and carry the same version.
const std::string SOURCE = DUKALO_SOURCE_DIR;
// In libfaketime's notation @ starts the clock at the given moment and lets it run on, and x10
// makes it run ten times as fast: one real second is ten for the program.
const std::string FAST_CLOCK = "@2026-12-23 10:00:00 x10";

// A newline at the very end adds no empty last line, and an empty text gives no lines at all, so a
// caller that takes the first one needs a text that has something in it.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Looks at the directory itself and not below it. Hidden files are listed too, and a directory
// that does not exist throws instead of giving an empty set.
std::set<std::string> names_in(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The permission bits with setuid, setgid and sticky, without the file type. A path that cannot be
// examined gives 0, which fails a comparison with 0700 as it should.
mode_t mode_of(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

// Only the last newline is taken off; a field of several lines, such as the description, keeps
// those between its lines. A failed run is recorded and the test goes on with whatever was
// printed.
std::string field(const std::string& name) {
    const Finished run = run_to_end({"/usr/bin/dpkg-deb", "--field", DEB, name});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out.empty() ? "" : run.out.substr(0, run.out.size() - 1);
}

TEST(Package, LintianReportsNoErrorOrWarning) {
    const Finished run = run_to_end({"/usr/bin/lintian", DEB}, 120000);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const std::string& line : lines_of(run.out)) {
        // The exit status alone does not tell of warnings, so the tags are read as well: rfind
        // with position 0 matches only at the start of a line. Tags of lesser weight pass.
        EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
    }
}

TEST(Package, ControlFields) {
    EXPECT_EQ(field("Package"), "dukalo");
    EXPECT_EQ(field("Version"), DUKALO_VERSION);
    EXPECT_EQ(field("Section"), "games");
    EXPECT_EQ(field("Priority"), "optional");
    // dpkg ends its answer with a newline, which field has taken off. The package must be built
    // for the architecture of the machine that runs the test.
    EXPECT_EQ(field("Architecture") + "\n", run_to_end({"/usr/bin/dpkg", "--print-architecture"}).out);
    EXPECT_TRUE(std::regex_match(field("Maintainer"), std::regex("[^<>]+ <[^@<>]+@[^@<>]+>"))) << field("Maintainer");
    // From the libraries the binary links, by dpkg-shlibdeps: the C library alone.
    EXPECT_TRUE(std::regex_match(field("Depends"), std::regex("libc6 \\(>= [0-9.]+\\)"))) << field("Depends");
    const std::vector<std::string> description = lines_of(field("Description"));
    // One line of summary and at least two of the long description; the lines are indexed below,
    // so the test stops here if they are missing.
    ASSERT_GE(description.size(), 3u);
    const std::string& summary = description[0];
    EXPECT_NE(summary.substr(0, 6), "dukalo");
    EXPECT_NE(summary.back(), '.');
    for (size_t k = 1; k < description.size(); ++k) {
        // Continuation lines of a control field begin with a blank, which also counts towards the
        // 80 bytes.
        EXPECT_EQ(description[k][0], ' ') << description[k];
        EXPECT_LE(description[k].size(), 80u) << description[k];
    }
}

TEST(Package, ContentsWithTheirModes) {
    const Finished run = run_to_end({"/usr/bin/dpkg-deb", "--contents", DEB});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> listed;
    for (const std::string& line : lines_of(run.out)) {
        std::istringstream words(line);
        std::string mode;
        std::string owner;
        std::string size;
        std::string date;
        std::string time;
        std::string path;
        // The columns of a tar listing, split at blanks. Size, date and time are read only to get
        // past them to the path, since they change from build to build. A path with a blank in it
        // would be cut at the blank.
        words >> mode >> owner >> size >> date >> time >> path;
        listed.push_back(mode + " " + owner + " " + path);
    }
    // Compared as a whole and in order: a file added, missing, moved in the listing or given
    // another mode or owner fails the test. A new packaged file needs its line here, and its
    // directories theirs.
    const std::vector<std::string> expected = {
        "drwxr-xr-x root/root ./usr/",
        "drwxr-xr-x root/root ./usr/games/",
        "-rwxr-xr-x root/root ./usr/games/dukalo",
        "drwxr-xr-x root/root ./usr/share/",
        "drwxr-xr-x root/root ./usr/share/applications/",
        "-rw-r--r-- root/root ./usr/share/applications/dukalo.desktop",
        "drwxr-xr-x root/root ./usr/share/doc/",
        "drwxr-xr-x root/root ./usr/share/doc/dukalo/",
        "-rw-r--r-- root/root ./usr/share/doc/dukalo/README.md",
        "-rw-r--r-- root/root ./usr/share/doc/dukalo/changelog.gz",
        "-rw-r--r-- root/root ./usr/share/doc/dukalo/copyright",
        "drwxr-xr-x root/root ./usr/share/icons/",
        "drwxr-xr-x root/root ./usr/share/icons/hicolor/",
        "drwxr-xr-x root/root ./usr/share/icons/hicolor/128x128/",
        "drwxr-xr-x root/root ./usr/share/icons/hicolor/128x128/apps/",
        "-rw-r--r-- root/root ./usr/share/icons/hicolor/128x128/apps/dukalo.png",
        "drwxr-xr-x root/root ./usr/share/icons/hicolor/256x256/",
        "drwxr-xr-x root/root ./usr/share/icons/hicolor/256x256/apps/",
        "-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/dukalo.png",
        "drwxr-xr-x root/root ./usr/share/icons/hicolor/48x48/",
        "drwxr-xr-x root/root ./usr/share/icons/hicolor/48x48/apps/",
        "-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/dukalo.png",
        "drwxr-xr-x root/root ./usr/share/icons/hicolor/64x64/",
        "drwxr-xr-x root/root ./usr/share/icons/hicolor/64x64/apps/",
        "-rw-r--r-- root/root ./usr/share/icons/hicolor/64x64/apps/dukalo.png",
        "drwxr-xr-x root/root ./usr/share/man/",
        "drwxr-xr-x root/root ./usr/share/man/man6/",
        "-rw-r--r-- root/root ./usr/share/man/man6/dukalo.6.gz",
    };
    EXPECT_EQ(listed, expected);
}

TEST(Package, ManualLintsClean) {
    const std::string manual = SOURCE + "/doc/dukalo.6";
    // All warnings on, no formatted output. groff may warn and still end with status 0, so its
    // error output must be empty too.
    const Finished groff = run_to_end({"/usr/bin/groff", "-ww", "-z", "-man", manual});
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.err, "");
    const Finished mandoc = run_to_end({"/usr/bin/mandoc", "-T", "lint", "-W", "all", manual});
    EXPECT_EQ(mandoc.status, 0);
    // Both streams are joined so that a message counts wherever mandoc writes it.
    EXPECT_EQ(mandoc.out + mandoc.err, "");
}

// The package extracted into a temporary root, as dpkg would install it.
class Extracted : public ::testing::Test {
protected:
    // Runs once for a suite, not for each test. ScoreTable inherits it, so its suite extracts the
    // package again into a root of its own; the tests within one suite share the extracted files
    // and should leave them unchanged.
    static void SetUpTestSuite() {
        root_ = std::make_unique<TempDir>();
        const Finished run = run_to_end({"/usr/bin/dpkg-deb", "--extract", DEB, root_->path()});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    static void TearDownTestSuite() { root_.reset(); }
    // Plain joining: the inside path must begin with a slash. Usable only between the suite's
    // set-up and tear-down, while root_ holds a directory.
    static std::string path(const std::string& inside) { return root_->path() + inside; }
    static std::string binary() { return path("/usr/games/dukalo"); }

    // Static because the suite's set-up runs before any fixture object exists.
    static std::unique_ptr<TempDir> root_;
};

std::unique_ptr<TempDir> Extracted::root_;

// gzip -9n: no file name, no time, the best compression; the text unchanged inside.
TEST_F(Extracted, ManualAndChangelogCompressedWithoutNameOrTime) {
    const std::pair<std::string, std::string> documents[] = {
        {"/usr/share/man/man6/dukalo.6.gz", "/doc/dukalo.6"},
        {"/usr/share/doc/dukalo/changelog.gz", "/packaging/changelog"}};
    for (const auto& [packaged, source] : documents) {
        SCOPED_TRACE(packaged);
        const std::string bytes = file_bytes(path(packaged));
        // A gzip header has ten bytes, and the checks below index into it.
        ASSERT_GE(bytes.size(), 10u);
        // The two magic bytes, then 8 for deflate. After them come the flags, where bit 0x08 marks
        // a stored name, four bytes of time, and at offset 8 the value 2 that stands for the
        // slowest, best compression.
        EXPECT_EQ(bytes.substr(0, 3), "\x1f\x8b\x08");
        EXPECT_EQ(bytes[3] & 0x08, 0) << "a file name is stored";
        // Built by count, since a literal of zero bytes would be taken as an empty string.
        EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << "a time is stored";
        EXPECT_EQ(bytes[8], 2) << "not the best compression";
        const Finished unpacked = run_to_end({"/bin/gzip", "-dc", path(packaged)});
        EXPECT_EQ(unpacked.out, file_bytes(SOURCE + source));
    }
    EXPECT_EQ(lines_of(file_bytes(path("/usr/share/doc/dukalo/copyright")))[0],
              "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
}

// The desktop entry names its icon, which the icon theme's folders hold at each size:
// the page's picture as a PNG of that width and height.
TEST_F(Extracted, DesktopEntryHasItsIconAtEachSize) {
    const std::vector<std::string> entry = lines_of(file_bytes(path("/usr/share/applications/dukalo.desktop")));
    // Whole lines are compared, so Icon=dukalo.png would not do: the name stands without its
    // extension, and the icon theme finds the file for the size wanted.
    EXPECT_NE(std::find(entry.begin(), entry.end(), "Icon=dukalo"), entry.end());
    EXPECT_NE(std::find(entry.begin(), entry.end(), "Terminal=true"), entry.end());
    for (const uint32_t size : {48u, 64u, 128u, 256u}) {
        SCOPED_TRACE(size);
        const std::string side = std::to_string(size);
        const std::string png = file_bytes(path("/usr/share/icons/hicolor/" + side + "x" + side + "/apps/dukalo.png"));
        // Eight bytes of signature, four of chunk length, four of chunk type, then width and
        // height of four each: 24 in all.
        ASSERT_GE(png.size(), 24u);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        // Reads four bytes, the highest first: 00 00 01 00 gives 256. The cast to unsigned char
        // keeps a byte from 0x80 up from being extended with its sign.
        const auto big_endian = [&png](size_t at) {
            uint32_t value = 0;
            for (size_t k = 0; k < 4; ++k) value = value << 8 | static_cast<unsigned char>(png[at + k]);
            return value;
        };
        EXPECT_EQ(big_endian(16), size);
        EXPECT_EQ(big_endian(20), size);
    }
}

TEST_F(Extracted, BinaryIsHardenedAndStripped) {
    // The -W option keeps each entry on one line however long it is, which the patterns below
    // need.
    const auto readelf = [&](const char* option) {
        const Finished run = run_to_end({"/usr/bin/readelf", "-W", option, binary()});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    };
    EXPECT_NE(readelf("--file-header").find("DYN (Position-Independent Executable file)"), std::string::npos);
    const std::string dynamic = readelf("--dynamic");
    // With all symbols bound at start, the loader can make the whole RELRO part, the table of
    // function addresses included, read-only before main runs.
    EXPECT_TRUE(std::regex_search(dynamic, std::regex("\\(FLAGS\\) +BIND_NOW"))) << dynamic;
    EXPECT_TRUE(std::regex_search(dynamic, std::regex("\\(FLAGS_1\\) +Flags: NOW PIE"))) << dynamic;
    EXPECT_TRUE(std::regex_search(readelf("--program-headers"), std::regex("\\bGNU_RELRO\\b")));
    const std::string symbols = readelf("--dyn-syms");
    // The binary refers to this symbol only if functions were compiled with a stack guard;
    // likewise the _chk names below appear only where calls were fortified.
    EXPECT_NE(symbols.find(" __stack_chk_fail@"), std::string::npos) << symbols;
    EXPECT_TRUE(std::regex_search(symbols, std::regex(" __[a-z]+_chk@"))) << symbols;
    const std::string sections = readelf("--section-headers");
    // The blanks on both sides make these whole section names, so .note does not match a section
    // like .note.gnu.build-id.
    for (const char* left_out : {" .symtab ", " .comment ", " .note ", " .debug_info "}) {
        EXPECT_EQ(sections.find(left_out), std::string::npos) << left_out;
    }
}

TEST_F(Extracted, CommandLine) {
    check_command_line(binary());
    check_unwritable_output(binary());
}

// The score table of a whole game, wherever the game is started.
struct TableCase {
    const char* name;
    const char* xdg_data_home;  // an absolute one below the case's directory; nullptr: unset
    const char* table;          // where the table lands, below the case's directory
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of TableCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

class ScoreTable : public Extracted, public ::testing::WithParamInterface<TableCase> {};

// Through one 6 x 6 game to the exit: the first number of the column at every turn.
void play_one_game(Play& play) {
    play.start_game("a", "Ana");
    play.play_to_end(6, first_number);
    play.session().type("n");
    // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(play.reach(SCORES_PAUSE)) << play.screen().dump();
    play.session().type("");
    EXPECT_EQ(play.session().wait_exit(), 0);
}

TEST_P(ScoreTable, LandsInTheDataDirectoryNotTheCurrentOne) {
    const TableCase& c = GetParam();
    TempDir base;
    TempDir cwd;
    Options options;
    options.cwd = cwd.path();
    options.faketime = FAST_CLOCK;
    // The first character decides: an absolute value is put below the case's directory, a relative
    // one is passed on just as it stands, and nullptr takes the variable out of the environment.
    const std::string xdg = c.xdg_data_home == nullptr  ? ENV_UNSET
                            : c.xdg_data_home[0] == '/' ? base.path() + c.xdg_data_home
                                                        : c.xdg_data_home;
    // HOME is set in each case, so that the fallback also lands below the temporary directory and
    // not in the home of whoever runs the tests. Neither directory is made here: the program has
    // to create the whole chain.
    options.env = {{"HOME", base.path() + "/home"}, {"XDG_DATA_HOME", xdg}};
    Play play(options, binary());
    play_one_game(play);
    const std::string table = base.path() + c.table;
    const std::string directory = table.substr(0, table.rfind('/'));
    // The mode is that of the directory right above the table, 0700: open to its owner alone.
    EXPECT_EQ(mode_of(directory), 0700u);
    const size_t size = file_bytes(table).size();
    // The table as created (lost game), or as rewritten (won game).
    EXPECT_TRUE(size == 1829 || size == 1851) << size;
    // The exact set: a temporary or lock file left beside the table would fail here.
    EXPECT_EQ(names_in(directory), std::set<std::string>{"d&v.rez"});
    EXPECT_TRUE(names_in(cwd.path()).empty());
}

// A relative XDG_DATA_HOME counts as unset, as the XDG base directory rules have it, so the last
// case expects the same place as the one with HOME alone. The names become parts of test names:
// letters and digits only, each different.
INSTANTIATE_TEST_SUITE_P(Package, ScoreTable,
                         ::testing::Values(TableCase{"XdgDataHome", "/data", "/data/dukalo/d&v.rez"},
                                           TableCase{"Home", nullptr, "/home/.local/share/dukalo/d&v.rez"},
                                           TableCase{"RelativeXdgDataHome", "relative",
                                                     "/home/.local/share/dukalo/d&v.rez"}),
                         [](const ::testing::TestParamInfo<TableCase>& param_info) { return param_info.param.name; });

// A table already in the data directory is the one shown, from whatever directory.
TEST_F(Extracted, TableInTheDataDirectoryIsTheOneShown) {
    TempDir data;
    TempDir cwd;
    ASSERT_EQ(mkdir((data.path() + "/dukalo").c_str(), 0700), 0);
    std::string table = score_files::default_file();
    // Eight characters for eight, so the table keeps its length and columns. If the default table
    // no longer had this entry, find would return npos and replace would throw.
    table.replace(table.find("    T&K "), 8, "  Zoran ");
    put_file(data.path() + "/dukalo/d&v.rez", table);
    Options options;
    options.cwd = cwd.path();
    options.faketime = FAST_CLOCK;
    options.env = {{"XDG_DATA_HOME", data.path()}};
    Play play(options, binary());
    play.start_game("a", "Ana");
    play.play_to_end(6, first_number);
    play.session().type("n");
    ASSERT_TRUE(play.reach(SCORES_PAUSE)) << play.screen().dump();
    // This name was put only into the prepared file, so seeing it shows that the file was read and
    // not replaced by a fresh table.
    EXPECT_TRUE(play.screen().contains("Zoran")) << play.screen().dump();
    play.session().type("");
    EXPECT_EQ(play.session().wait_exit(), 0);
    EXPECT_TRUE(names_in(cwd.path()).empty());
}

// A data directory that cannot be made: reported at once, before any screen, with the
// directory, the system's reason and the way out; status 1, and no table anywhere else.
TEST_F(Extracted, UnusableDataDirectoryIsReportedBeforeAnyGame) {
    TempDir base;
    TempDir cwd;
    // A plain file where a directory is needed: nothing can be made below it, whatever rights the
    // user has, so the case also holds when the tests run as root.
    put_file(base.path() + "/file", "");
    Options options;
    options.cwd = cwd.path();
    options.faketime = FAST_CLOCK;
    options.env = {{"XDG_DATA_HOME", base.path() + "/file/data"}};
    Play play(options, binary());
    EXPECT_EQ(play.session().wait_exit(), 1);
    // The first path is the directory wanted, the second the part of it that failed. The whole
    // output is compared, so a screen drawn before the report would fail the test.
    const std::string report = "\r\ndukalo: no directory for the high-score table: " + base.path() +
                               "/file/data/dukalo\r\n- " + base.path() +
                               "/file: Not a directory\r\nSet XDG_DATA_HOME to a directory you may write (the "
                               "table goes into its dukalo folder),\r\nor unset it for ~/.local/share/dukalo.\r\n";
    EXPECT_EQ(play.session().output(), report) << printable(play.session().output());
    EXPECT_TRUE(names_in(cwd.path()).empty());
    // Still the plain file alone: the failed attempt has left nothing behind.
    EXPECT_EQ(names_in(base.path()), std::set<std::string>{"file"});
}

}  // namespace
