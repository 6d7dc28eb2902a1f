// The record-file store of Windows: the replace leaves no temporary, a program ended
// midway leaves the old file, writers wait for the lock whatever spelling of the path
// they use, games finishing together all keep their entries, and a reader holding the
// file for a moment does not make the replace fail. With the calls failing
// (harness/failing_calls.hpp): short writes still write the whole table, errors the
// store does not name are reported, a failed cut of a rewrite in place is reported, any
// failing call leaves a table (the old or the new one) and a win kept or reported.
// Offsets between 2 and 4 GiB reach their place, and the lock's name is the path's.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/capture.hpp"
#include "harness/failing_calls.hpp"
#include "harness/files.hpp"
#include "io/record_file.hpp"
#include "io/system.hpp"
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
    update_high_scores(Points{points, computer}, n, player_name);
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
        std::filesystem::remove("seen");
        NamedEvent ready;
        NamedEvent release;
        Process holder(helper("hold " + SCORE_FILE + " " + ready.name() + " " + release.name()));
        ASSERT_TRUE(ready.wait());
        NamedEvent waiting;
        Process opener(helper("open \"" + spelling + "\" seen " + waiting.name()));
        // Once the opener waits for the lock, it must stay there while the holder has the file.
        ASSERT_TRUE(waiting.wait());
        EXPECT_FALSE(std::filesystem::exists("seen"));
        EXPECT_TRUE(opener.running());
        release.set();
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
        NamedEvent release;
        std::vector<std::unique_ptr<Process>> games;
        for (int g = 0; g < GAMES; ++g) {
            games.push_back(std::make_unique<Process>(
                helper("game " + release.name() + " " + std::to_string(100 + g) + " G" + std::to_string(g))));
            ASSERT_TRUE(games.back()->started());
        }
        release.set();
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
    // The reader lets go once the replace has been refused: just before the store tries again.
    failing_calls_reset();
    before_call("move", 2, [&reader] {
        CloseHandle(reader);
        reader = INVALID_HANDLE_VALUE;
    });
    run_update(50, 6, "ANA");
    const long moves = calls_made("move");
    failing_calls_reset();
    if (reader != INVALID_HANDLE_VALUE) {
        CloseHandle(reader);
    }
    EXPECT_EQ(moves, 2) << "the reader did not refuse the first replace, or the second was refused too";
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

// For the death tests whose child must act on the parent's files: a folder named after
// the test, which the child (that runs the test again up to its death statement)
// finds and sets up again as the parent did before it.
class WindowsStoreDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = std::filesystem::current_path();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() / (std::string("dukalo-") + test->name());
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        failing_calls_reset();
        std::filesystem::current_path(old_cwd_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path old_cwd_;
    std::filesystem::path folder_;
};

std::string table_after_ana() {
    Table expected = default_table();
    expected.columns[0][0] = Entry{padded_to("ANA", 8), 50};
    return rewritten_file(expected);
}

// The table as a test starts from: the default one, with a second name (for a rewrite
// in place) or none (a replace).
void put_table(bool linked, const std::string& bytes = default_file()) {
    std::filesystem::remove("shared.rez");
    put_file(SCORE_FILE, bytes);
    if (linked) {
        ASSERT_TRUE(CreateHardLinkA("shared.rez", SCORE_FILE.c_str(), nullptr));
    }
}

std::set<std::string> names_of(bool linked) {
    return linked ? std::set<std::string>{SCORE_FILE, "shared.rez"} : std::set<std::string>{SCORE_FILE};
}

// Every write of an update (the table's, and the pause's on the console) taking half
// of what it was given: the rest follows, and the table is the whole new one.
TEST_F(WindowsFiles, ShortWritesStillWriteTheWholeTable) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "replace");
        put_table(linked);
        failing_calls_reset();
        run_update(50, 6, "ANA");
        const long writes = calls_made("write");
        ASSERT_GE(writes, 2);
        for (long at = 1; at <= writes; ++at) {
            SCOPED_TRACE(at);
            put_table(linked);
            failing_calls_reset();
            fail_call("write", at, 0);
            run_update(50, 6, "ANA");
            EXPECT_EQ(calls_made("write"), writes + 1);
            EXPECT_EQ(file_bytes(SCORE_FILE), table_after_ana());
            EXPECT_EQ(directory_names(), names_of(linked));
        }
        failing_calls_reset();
    }
}

// The table's open for writing failing with an error the store has no status of its
// own for: it is no "file not found" of a file that is there. The table is opened
// for reading instead and shown; the win ends with the report that it was not written,
// the table as it was.
TEST_F(WindowsStoreDeathTest, OpenErrorsOutsideTheNamedOnesAreReported) {
    for (const DWORD error : {ERROR_TOO_MANY_OPEN_FILES, ERROR_NOT_READY, ERROR_GEN_FAILURE, ERROR_NOT_ENOUGH_MEMORY,
                              ERROR_NETNAME_DELETED, ERROR_LOCK_VIOLATION}) {
        SCOPED_TRACE(error);
        put_table(false);
        EXPECT_EXIT(
            {
                failing_calls_reset();
                fail_open_of(L"d&v.rez", 1, error);
                run_update(50, 6, "ANA");
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(1), "run-time error F6421: WRITE\\(d&v\\.rez\\)");
        EXPECT_EQ(file_bytes(SCORE_FILE), default_file());
        EXPECT_EQ(directory_names(), names_of(false));
    }
}

// A rewrite in place writes the new records over the old, then cuts the old file's
// longer end away: a cut that fails is reported, never taken for done.
TEST_F(WindowsStoreDeathTest, AFailedCutAtTheEndOfARewriteInPlaceIsReported) {
    const std::string longer = default_file() + " an old last line\r\n";
    for (const DWORD error : {ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_GEN_FAILURE}) {
        SCOPED_TRACE(error);
        put_table(true, longer);
        EXPECT_EXIT(
            {
                failing_calls_reset();
                fail_call("cut", 1, error);
                run_update(50, 6, "ANA");
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(1), "run-time error F\\d*: \\w*\\(d&v\\.rez\\)");
        EXPECT_EQ(file_bytes("shared.rez"), file_bytes(SCORE_FILE));
        EXPECT_EQ(directory_names(), names_of(true));
    }
}

// The errors each kind of call can give; 0 is a transfer of half.
const std::map<std::string, std::vector<DWORD>>& errors_of() {
    static const std::map<std::string, std::vector<DWORD>> errors = {
        {"open", {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL, ERROR_TOO_MANY_OPEN_FILES}},
        {"write", {ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_LOCK_VIOLATION, ERROR_GEN_FAILURE}},
        {"read", {ERROR_GEN_FAILURE, ERROR_LOCK_VIOLATION, ERROR_HANDLE_EOF, 0}},
        {"flush", {ERROR_DISK_FULL, ERROR_GEN_FAILURE}},
        {"move", {ERROR_NOT_SAME_DEVICE, ERROR_DISK_FULL, ERROR_ACCESS_DENIED}},
        {"delete_file", {ERROR_ACCESS_DENIED}},
        {"size", {ERROR_GEN_FAILURE}},
        {"identity", {ERROR_GEN_FAILURE}},
        {"cut", {ERROR_DISK_FULL, ERROR_ACCESS_DENIED}},
        {"reserve", {ERROR_DISK_FULL, ERROR_INVALID_PARAMETER}},
        {"dispose", {ERROR_ACCESS_DENIED}},
        {"attributes", {ERROR_ACCESS_DENIED}},
        {"mutex", {ERROR_ACCESS_DENIED}},
        {"wait", {ERROR_INVALID_HANDLE}},
    };
    return errors;
}

// Every call of every kind that a won update makes, failed with each error it can
// give, in a program of its own: the table is the old one or the new one, byte for
// byte, its other name the same; a win not in the table is reported; no temporary stays.
void every_failing_call(bool linked) {
    {
        // The calls of a clean run, counted once, by the parent: a child, which runs the
        // test again up to its statement, must find that statement where the parent did.
        const std::string counted = std::string("DUKALO_TEST_CALLS_") + (linked ? "1" : "0");
        if (std::getenv(counted.c_str()) == nullptr) {
            put_table(linked);
            failing_calls_reset();
            run_update(50, 6, "ANA");
            std::string counts;
            for (const auto& [kind, errors] : errors_of()) {
                counts += std::to_string(calls_made(kind)) + " ";
            }
            _putenv_s(counted.c_str(), counts.c_str());
        }
        std::map<std::string, long> made;
        std::istringstream counts(std::getenv(counted.c_str()));
        for (const auto& [kind, errors] : errors_of()) {
            counts >> made[kind];
        }
        failing_calls_reset();
        int runs = 0;
        for (const auto& [kind, errors] : errors_of()) {
            for (const DWORD error : errors) {
                for (long at = 1; at <= made[kind]; ++at) {
                    SCOPED_TRACE(kind + " #" + std::to_string(at) + " error " + std::to_string(error));
                    put_table(linked);
                    ++runs;
                    EXPECT_EXIT(
                        {
                            failing_calls_reset();
                            fail_call(kind, at, error);
                            run_update(50, 6, "ANA");
                            std::_Exit(file_bytes(SCORE_FILE) == table_after_ana() ? 0 : 2);
                        },
                        [](int code) { return code == 0 || code == 1; }, "");
                    const std::string table = file_bytes(SCORE_FILE);
                    EXPECT_TRUE(table == default_file() || table == table_after_ana()) << table;
                    EXPECT_EQ(directory_names(), names_of(linked));
                    if (linked) {
                        EXPECT_EQ(file_bytes("shared.rez"), table);
                    }
                }
            }
        }
        EXPECT_GT(runs, 20);
        _putenv_s(counted.c_str(), "");
    }
}

TEST_F(WindowsStoreDeathTest, EveryFailingCallOfAReplaceLeavesATableAndTheWinKeptOrReported) {
    every_failing_call(false);
}

TEST_F(WindowsStoreDeathTest, EveryFailingCallOfARewriteInPlaceLeavesATableAndTheWinKeptOrReported) {
    every_failing_call(true);
}

// Offsets past 2 GiB, where a signed 32-bit one turns negative, and up to past 4 GiB:
// each write lands where it was asked, and is read back from there (a sparse file).
TEST_F(WindowsFiles, OffsetsBetweenTwoAndFourGiBReachTheirPlace) {
    StoreState store{};
    ASSERT_EQ(system_create(store, "big.bin"), 0);
    const int64_t offsets[] = {0x7FFFFFF0LL, 0x80000001LL, 0xC0000003LL, 0xFFFFFFF0LL, 0x100000005LL};
    for (const int64_t offset : offsets) {
        SCOPED_TRACE(offset);
        const std::string mark = "at" + std::to_string(offset);
        ASSERT_EQ(system_write_over(store, offset, mark.data(), static_cast<int64_t>(mark.size())), 0);
        int64_t size = 0;
        ASSERT_EQ(system_size(store, size), 0);
        EXPECT_EQ(size, offset + static_cast<int64_t>(mark.size()));
    }
    for (const int64_t offset : offsets) {
        SCOPED_TRACE(offset);
        const std::string mark = "at" + std::to_string(offset);
        char back[32] = {};
        int32_t got = 0;
        ASSERT_EQ(system_read_at(store, offset, back, static_cast<int32_t>(mark.size()), got), 0);
        EXPECT_EQ(std::string(back, static_cast<size_t>(got)), mark);
    }
    EXPECT_EQ(system_cut(store, 4), 0);
    EXPECT_EQ(system_close(store), 0);
    EXPECT_EQ(std::filesystem::file_size("big.bin"), 4u);
}

// FNV-1a of 64 bits over the units.
uint64_t fnv1a(const std::wstring& units) {
    uint64_t hash = 14695981039346656037ULL;
    for (const wchar_t unit : units) {
        hash = (hash ^ static_cast<uint16_t>(unit)) * 1099511628211ULL;
    }
    return hash;
}

std::wstring hex(uint64_t value) {
    wchar_t text[17];
    for (int k = 15; k >= 0; --k) {
        text[k] = L"0123456789abcdef"[value & 0xF];
        value >>= 4;
    }
    text[16] = L'\0';
    return text;
}

// The lock of a file is a mutex named after its folder's final path and its name, in
// capitals, hashed: "Global\dukalo-record-file-" and 16 hex digits; where the global
// namespace is refused, the session's own ("Local\") with the same digits.
TEST_F(WindowsFiles, TheLocksNameIsTheHashOfTheFullPath) {
    ASSERT_EQ(fnv1a(L"a"), 0xaf63dc4c8601ec8cULL);
    const HANDLE folder = CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    wchar_t final_path[MAX_PATH];
    const DWORD length = GetFinalPathNameByHandleW(folder, final_path, MAX_PATH, 0);
    CloseHandle(folder);
    ASSERT_GT(length, 0u);
    std::wstring full = std::wstring(final_path, length) + L"\\D&V.REZ";
    for (wchar_t& unit : full) {
        unit = static_cast<wchar_t>(std::towupper(unit));
    }
    const std::wstring digits = hex(fnv1a(full));
    for (const char* spelling : {"d&v.rez", "sub\\..\\D&V.rez"}) {
        SCOPED_TRACE(spelling);
        std::filesystem::create_directory("sub");
        failing_calls_reset();
        StoreState store{};
        ShareState share{};
        ASSERT_TRUE(system_share_lock(share, store, spelling));
        system_share_unlock(share, spelling);
        EXPECT_TRUE(mutex_names() == L"Global\\dukalo-record-file-" + digits + L"\n");
        failing_calls_reset();
        fail_call("mutex", 1, ERROR_ACCESS_DENIED);
        ASSERT_TRUE(system_share_lock(share, store, spelling));
        system_share_unlock(share, spelling);
        EXPECT_TRUE(mutex_names() ==
                    L"Global\\dukalo-record-file-" + digits + L"\nLocal\\dukalo-record-file-" + digits + L"\n");
    }
    failing_calls_reset();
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
