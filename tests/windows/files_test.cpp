// The record-file store of Windows: the replace leaves no temporary, a program ended
// midway leaves the old file, writers wait for the lock whatever spelling of the path
// they use, games finishing together all keep their entries, and a reader holding the
// file for a moment does not make the replace fail.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness/capture.hpp"
#include "harness/files.hpp"
#include "io/record_file.hpp"
#include "processes.hpp"
#include "score_files.hpp"
#include "scores/high_scores.hpp"
#include "scores/score_file.hpp"

namespace {

using namespace score_files;

Field<8> name_field(const std::string& name) {
    Field<8> field;
    const std::string text = padded_to(name, 8);
    std::copy(text.begin(), text.end(), field.bytes);
    return field;
}

// One won game as the game ends it, Enter typed at the pause.
void run_update(int32_t points, int32_t n, const std::string& name) {
    Capture capture("\n", ConsoleMode::RAW);
    const Field<8> player_name = name_field(name);
    const int32_t computer = 0;
    update_high_scores(points, n, player_name, computer);
}

bool appears(const std::string& path, DWORD milliseconds) {
    for (DWORD waited = 0; waited < milliseconds; waited += 10) {
        if (std::filesystem::exists(path)) {
            return true;
        }
        Sleep(10);
    }
    return false;
}

using WindowsFiles = InTempDirectory;

TEST_F(WindowsFiles, RewriteLeavesOnlyTheFile) {
    put_file(SCORE_FILE, default_file());
    run_update(50, 6, "ANA");
    Table expected = default_table();
    expected.columns[0][0] = Entry{padded_to("ANA", 8), 50};
    EXPECT_EQ(file_bytes(SCORE_FILE), rewritten_file(expected));
    EXPECT_EQ(directory_names(), std::set<std::string>{SCORE_FILE});
    // And a first creation too.
    std::filesystem::remove(SCORE_FILE);
    run_update(40, 6, "IVA");
    EXPECT_EQ(directory_names(), std::set<std::string>{SCORE_FILE});
}

TEST_F(WindowsFiles, ProgramEndedMidRewriteLeavesTheOldFileAndNoTemporary) {
    put_file(SCORE_FILE, default_file());
    Process crash(helper("crash " + SCORE_FILE));
    ASSERT_TRUE(crash.started());
    EXPECT_EQ(crash.wait(), 3);
    EXPECT_EQ(file_bytes(SCORE_FILE), default_file());
    EXPECT_EQ(directory_names(), std::set<std::string>{SCORE_FILE});
}

// The lock is named after the file, not after the name given: a relative name, the full
// path in another letter case and a path through a subdirectory's parent all wait.
TEST_F(WindowsFiles, WriterWaitsForTheHolderWhateverThePathsSpelling) {
    std::filesystem::create_directory("sub");
    std::string upper_full = (std::filesystem::current_path() / SCORE_FILE).string();
    std::transform(upper_full.begin(), upper_full.end(), upper_full.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::string spellings[] = {SCORE_FILE, upper_full, "sub\\..\\" + SCORE_FILE};
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        put_file(SCORE_FILE, " first\r\n");
        std::filesystem::remove("ready");
        std::filesystem::remove("seen");
        Release release;
        Process holder(helper("hold " + SCORE_FILE + " ready " + release.name()));
        ASSERT_TRUE(appears("ready", 10000));
        Process opener(helper("open \"" + spelling + "\" seen"));
        // The opener must still be waiting while the holder has the file.
        EXPECT_FALSE(appears("seen", 500));
        EXPECT_TRUE(opener.running());
        release.release();
        EXPECT_EQ(holder.wait(), 0);
        EXPECT_EQ(opener.wait(), 0);
        EXPECT_EQ(file_bytes("seen"), padded_to(" held", 79));
    }
}

// Games in their own processes, released at the same moment: every win lands.
TEST_F(WindowsFiles, GamesFinishingTogetherAllKeepTheirEntries) {
    constexpr int GAMES = 6;
    for (const bool file_present : {false, true}) {
        SCOPED_TRACE(file_present ? "existing file" : "no file yet");
        std::filesystem::remove(SCORE_FILE);
        if (file_present) {
            put_file(SCORE_FILE, default_file());
        }
        Release release;
        std::vector<std::unique_ptr<Process>> games;
        for (int g = 0; g < GAMES; ++g) {
            games.push_back(std::make_unique<Process>(
                helper("game " + release.name() + " " + std::to_string(100 + g) + " G" + std::to_string(g))));
            ASSERT_TRUE(games.back()->started());
        }
        release.release();
        for (auto& game : games) {
            EXPECT_EQ(game->wait(), 0);
        }
        Table expected = default_table();
        for (int g = 0; g < GAMES; ++g) {
            expected.columns[1][static_cast<size_t>(g)] =
                Entry{padded_to("G" + std::to_string(GAMES - 1 - g), 8), 100 + GAMES - 1 - g};
        }
        EXPECT_EQ(file_bytes(SCORE_FILE), rewritten_file(expected));
        EXPECT_EQ(directory_names(), std::set<std::string>{SCORE_FILE});
    }
}

// Another program (a virus scanner, an indexer) looking at the file at the moment of
// the replace makes it wait, not fail.
TEST_F(WindowsFiles, ReplaceWaitsOutAMomentaryReader) {
    put_file(SCORE_FILE, default_file());
    HANDLE reader =
        CreateFileA(SCORE_FILE.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    std::thread closer([reader] {
        Sleep(400);
        CloseHandle(reader);
    });
    run_update(50, 6, "ANA");
    closer.join();
    Table expected = default_table();
    expected.columns[0][0] = Entry{padded_to("ANA", 8), 50};
    EXPECT_EQ(file_bytes(SCORE_FILE), rewritten_file(expected));
    EXPECT_EQ(directory_names(), std::set<std::string>{SCORE_FILE});
}

TEST_F(WindowsFiles, RewriteKeepsTheFilesAttributes) {
    put_file(SCORE_FILE, default_file());
    ASSERT_TRUE(SetFileAttributesA(SCORE_FILE.c_str(), FILE_ATTRIBUTE_HIDDEN));
    run_update(50, 6, "ANA");
    EXPECT_NE(GetFileAttributesA(SCORE_FILE.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(directory_names(), std::set<std::string>{SCORE_FILE});
}

// The file's identity: the same file afterwards means a rewrite in place.
uint64_t file_index(const std::string& path) {
    const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &information) != 0;
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
    return known ? (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow : 0;
}

// Where new contents would lose something of the file, it is rewritten in place: its
// other names see the new records, and a folder that takes no new file beside it (here
// a name so long that no temporary's name fits the folder) still gets its table written.
TEST_F(WindowsFiles, RewriteInPlaceWhereANewFileWouldLoseSomething) {
    struct Case {
        const char* what;
        std::string name;
        std::vector<std::string> also;  // other names of the file
        bool in_place;
    };
    const std::string longest(251, 'n');
    const Case cases[] = {
        {"a plain file", "f.txt", {}, false},
        {"a second hard link", "f.txt", {"g.txt"}, true},
        {"a name that leaves no room for a temporary's", longest, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir case_dir;
        std::filesystem::current_path(case_dir.path());
        put_file(c.name, "old\r\nrest\r\n");
        for (const std::string& other : c.also) {
            ASSERT_TRUE(CreateHardLinkA(other.c_str(), c.name.c_str(), nullptr));
        }
        const uint64_t before = file_index(c.name);
        ASSERT_NE(before, 0u);
        RecordFile file;
        open_existing(file, Text(c.name.data(), static_cast<int32_t>(c.name.size())));
        Field<3> line;
        ASSERT_EQ(read_record(file, {read_aw(3, line)}, RETURN_NONE), 0);
        write_file_record(file, {" new"});
        close_file(file);
        EXPECT_EQ(file_bytes(c.name), "old\r\n new\r\n");
        for (const std::string& other : c.also) {
            EXPECT_EQ(file_bytes(other), "old\r\n new\r\n") << other;
        }
        EXPECT_EQ(file_index(c.name) == before, c.in_place);
        std::set<std::string> names{c.name};
        names.insert(c.also.begin(), c.also.end());
        EXPECT_EQ(directory_names(), names);
        std::filesystem::current_path(dir_.path());
    }
}

using WindowsFilesDeathTest = WindowsFiles;

// A file that another program keeps from being written is read but not rewritten: the
// win ends with the error report and the file as it was.
TEST_F(WindowsFilesDeathTest, FileKeptFromWritingRefusesTheRewrite) {
    put_file(SCORE_FILE, default_file());
    HANDLE keeper = CreateFileA(SCORE_FILE.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(keeper, INVALID_HANDLE_VALUE);
    EXPECT_EXIT(run_update(50, 6, "ANA"), ::testing::ExitedWithCode(1), "run-time error F6421: WRITE\\(d&v\\.rez\\)");
    CloseHandle(keeper);
    EXPECT_EQ(file_bytes(SCORE_FILE), default_file());
    EXPECT_EQ(directory_names(), std::set<std::string>{SCORE_FILE});
}

TEST_F(WindowsFiles, OpenStatuses) {
    RecordFile file;
    int32_t status = 0;
    EXPECT_FALSE(open_existing(file, "missing.txt", status));
    EXPECT_EQ(status, STATUS_FILE_NOT_FOUND);
    EXPECT_FALSE(open_existing(file, "no-such-folder\\missing.txt", status));
    EXPECT_EQ(status, STATUS_FILE_NOT_FOUND);
    EXPECT_FALSE(file_exists("missing.txt"));
    EXPECT_TRUE(directory_names().empty());
}

}  // namespace
