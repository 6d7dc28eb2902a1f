// Record files on disk: the reading rules, the bytes written, the cut, the error
// report, and that a rewrite is all-or-nothing and excludes other processes.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/files.hpp"
#include "harness/pty.hpp"
#include "harness/texts.hpp"
#include "io/record_file.hpp"
#include "io/testing.hpp"

namespace {

// Without root the file permissions apply as they are; as root the child becomes nobody.
void drop_privileges() {
    if (geteuid() == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(3);
        }
    }
}

class RecordFileTest : public InTempDirectory {
protected:
    void TearDown() override {
        close_file(file_);
        InTempDirectory::TearDown();
    }

    // Every record of a file read as A40, up to the end of the file.
    std::vector<std::string> all_records(const std::string& name) {
        open_existing(file_, Text(name.data(), static_cast<int32_t>(name.size())));
        std::vector<std::string> records;
        for (int32_t guard = 0; guard < 1000; ++guard) {
            Field<40> line;
            const int32_t status = read_record(file_, {read_aw(40, line)}, RETURN_END);
            if (status != 0) {
                EXPECT_EQ(status, -1);
                break;
            }
            records.push_back(text_of(line));
        }
        close_file(file_);
        return records;
    }

    RecordFile file_;
};

struct ReadCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> records;
};

TEST_F(RecordFileTest, RecordsEndAtLineFeedsWhateverTheLineEnds) {
    const std::string long_line(5000, 'x');
    const std::vector<ReadCase> cases = {
        {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
        {"lone LF", "ab\ncd\n", {"ab", "cd"}},
        {"mixed", "ab\ncd\r\nef\n", {"ab", "cd", "ef"}},
        {"last line without line end", "ab\r\ncd", {"ab", "cd"}},
        {"CR hides the rest up to LF", "ab\rzz\r\ncd\n", {"ab", "cd"}},
        {"CR without LF at the end", "ab\r\ncd\rzz", {"ab", "cd"}},
        {"empty records", "\r\n\n \r\n", {"", "", ""}},
        {"empty file", "", {}},
        {"Ctrl-Z at the very end", "ab\r\ncd\r\n\x1a\x1a", {"ab", "cd"}},
        {"Ctrl-Z ending a last line", "ab\r\ncd\x1a", {"ab", "cd"}},
        {"only Ctrl-Z", "\x1a\x1a\x1a", {}},
        {"Ctrl-Z inside is data",
         "a\x1a"
         "b\r\n\x1a\r\n",
         {"a\x1a"
          "b",
          "\x1a"}},
        {"record longer than the buffer", long_line + "\r\ny\r\n", {std::string(40, 'x'), "y"}},
        {"zero bytes are data", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
        {"a file of one byte", "x", {"x"}},
        {"a file of one line end", "\n", {""}},
        // 4,097 bytes: one past the buffer, which holds 4,096.
        {"the line end past the buffer", std::string(4095, 'p') + "\r\n", {std::string(40, 'p')}},
        {"the last record one byte past the buffer", std::string(4094, 'q') + "\r\nr", {std::string(40, 'q'), "r"}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        put_file("in.txt", c.bytes);
        std::vector<std::string> expected;
        for (const std::string& record : c.records) {
            expected.push_back(padded_to(record, 40));
        }
        EXPECT_EQ(all_records("in.txt"), expected);
    }
}

TEST_F(RecordFileTest, EndOfFileStaysTheEnd) {
    put_file("in.txt", "only");
    open_existing(file_, "in.txt");
    Field<4> line;
    EXPECT_EQ(read_record(file_, {read_aw(4, line)}, RETURN_END), 0);
    EXPECT_EQ(text_of(line), "only");
    EXPECT_EQ(read_record(file_, {read_aw(4, line)}, RETURN_END), -1);
    EXPECT_EQ(read_record(file_, {read_aw(4, line)}, RETURN_END_AND_ERROR), -1);
}

TEST_F(RecordFileTest, WideFieldTakesItsRightmostCharacters) {
    std::string record;
    for (int k = 1; k <= 60; ++k) {
        record += static_cast<char>('A' + k % 26);
    }
    put_file("in.txt", record + "\r\n");
    open_existing(file_, "in.txt");
    Field<79> text;
    ASSERT_EQ(read_record(file_, {read_aw(80, text)}, RETURN_NONE), 0);
    EXPECT_EQ(text_of(text), padded_to(record.substr(1), 79));
}

TEST_F(RecordFileTest, LayoutConsumingLessStillMovesToTheNextRecord) {
    put_file("in.txt", "abcdef\r\nxyz\r\n");
    open_existing(file_, "in.txt");
    Field<2> part;
    ASSERT_EQ(read_record(file_, {read_aw(2, part)}, RETURN_NONE), 0);
    ASSERT_EQ(read_record(file_, {read_aw(2, part)}, RETURN_NONE), 0);
    EXPECT_EQ(text_of(part), "xy");
}

// The integer-field rule is tabled with the record layouts; here a bad field gives its
// status, and the record after it is read as usual.
TEST_F(RecordFileTest, IntegerFields) {
    struct Case {
        const char* record;
        int32_t status;
        int32_t first;
        int32_t second;
    };
    const Case cases[] = {{"   7   8", 0, 7, 8}, {"12ab", STATUS_BAD_INTEGER, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        put_file("in.txt", std::string(c.record) + "\r\nnext\r\n");
        open_existing(file_, "in.txt");
        int32_t first = 111;
        int32_t second = 222;
        const int32_t status = read_record(file_, {read_iw(4, first), read_iw(4, second)}, RETURN_END_AND_ERROR);
        EXPECT_EQ(status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(second, c.second);
        }
        Field<4> next;
        EXPECT_EQ(read_record(file_, {read_aw(4, next)}, RETURN_END_AND_ERROR), 0);
        EXPECT_EQ(text_of(next), "next");
        close_file(file_);
    }
}

TEST_F(RecordFileTest, WrittenRecordsAreTheirBytesThenCrLf) {
    create_file(file_, "out.txt");
    write_file_record(file_, {" "});
    write_file_record(file_, {" ", iw(4, -7), ".", aw(3, "abc"), "\xB3"});
    write_file_record(file_, {" ", iw(2, 123)});
    close_file(file_);
    EXPECT_EQ(file_bytes("out.txt"), " \r\n   -7.abc\xB3\r\n **\r\n");
    EXPECT_EQ(directory_names(), std::set<std::string>{"out.txt"});
}

TEST_F(RecordFileTest, FirstWriteAfterAReadCutsTheFileThere) {
    put_file("f.txt", "r1\r\nr2\r\nr3\r\nr4\r\nr5\r\n");
    open_existing(file_, "f.txt");
    Field<2> line;
    read_record(file_, {read_aw(2, line)}, RETURN_NONE);
    read_record(file_, {read_aw(2, line)}, RETURN_NONE);
    write_file_record(file_, {" new"});
    write_file_record(file_, {" more"});
    close_file(file_);
    EXPECT_EQ(file_bytes("f.txt"), "r1\r\nr2\r\n new\r\n more\r\n");
}

TEST_F(RecordFileTest, RewindThenWriteLeavesOnlyTheNewRecords) {
    std::string old_contents;
    for (int k = 0; k < 25; ++k) {
        old_contents += std::string(70, static_cast<char>('a' + k % 26)) + "\r\n";
    }
    for (const int count : {25, 3, 0}) {
        SCOPED_TRACE(count);
        put_file("f.txt", old_contents);
        open_existing(file_, "f.txt");
        Field<70> line;
        for (int k = 0; k < 10; ++k) {
            read_record(file_, {read_aw(70, line)}, RETURN_NONE);
        }
        rewind_file(file_);
        std::string expected;
        for (int k = 0; k < count; ++k) {
            write_file_record(file_, {" ", iw(2, k)});
            expected += " " + std::string(k < 10 ? " " : "") + std::to_string(k) + "\r\n";
        }
        close_file(file_);
        // Nothing written after the rewind leaves the file as it was.
        EXPECT_EQ(file_bytes("f.txt"), count == 0 ? old_contents : expected);
        EXPECT_EQ(directory_names(), std::set<std::string>{"f.txt"});
    }
}

TEST_F(RecordFileTest, RewindAfterWritingReadsTheNewContents) {
    put_file("f.txt", "old 1\r\nold 2\r\nold 3\r\n");
    open_existing(file_, "f.txt");
    rewind_file(file_);
    write_file_record(file_, {" new"});
    rewind_file(file_);
    EXPECT_EQ(file_bytes("f.txt"), " new\r\n");
    Field<4> line;
    EXPECT_EQ(read_record(file_, {read_aw(4, line)}, RETURN_END), 0);
    EXPECT_EQ(text_of(line), " new");
    EXPECT_EQ(read_record(file_, {read_aw(4, line)}, RETURN_END), -1);
    // And a second rewrite through the same connection replaces it again.
    rewind_file(file_);
    write_file_record(file_, {" again"});
    close_file(file_);
    EXPECT_EQ(file_bytes("f.txt"), " again\r\n");
}

TEST_F(RecordFileTest, RewriteKeepsThePermissionBits) {
    put_file("f.txt", "old\r\n");
    ASSERT_EQ(chmod("f.txt", 0640), 0);
    open_existing(file_, "f.txt");
    write_file_record(file_, {" new"});
    close_file(file_);
    struct stat status {};
    ASSERT_EQ(stat("f.txt", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(file_bytes("f.txt"), " new\r\n");
}

TEST_F(RecordFileTest, ExistenceCheckCreatesNothing) {
    EXPECT_FALSE(file_exists("missing.txt"));
    EXPECT_TRUE(directory_names().empty());
    put_file("here.txt", "");
    EXPECT_TRUE(file_exists("here.txt"));
    open_existing(file_, "here.txt");
    EXPECT_TRUE(file_exists("here.txt"));
}

TEST_F(RecordFileTest, OpenWithStatusOfAMissingFile) {
    int32_t status = -5;
    EXPECT_FALSE(open_existing(file_, "c:\\config.sys", status));
    EXPECT_EQ(status, STATUS_FILE_NOT_FOUND);
    EXPECT_FALSE(file_.is_open);
    close_file(file_);  // nothing open: nothing happens
    put_file("c:\\config.sys", "DEVICE=C:\\DOS\\ANSI.SYS\r\n");
    EXPECT_TRUE(open_existing(file_, "c:\\config.sys", status));
    EXPECT_EQ(status, 0);
}

TEST_F(RecordFileTest, CreatedFileIsNewAndEmpty) {
    create_file(file_, "new.txt");
    EXPECT_TRUE(file_exists("new.txt"));
    EXPECT_EQ(file_bytes("new.txt"), "");
    close_file(file_);
    EXPECT_EQ(file_bytes("new.txt"), "");
}

TEST_F(RecordFileTest, MissingFileCreationAppearsWholeAtClose) {
    create_missing_file(file_, "d.txt");
    write_file_record(file_, {" one"});
    EXPECT_FALSE(file_exists("d.txt"));
    write_file_record(file_, {" two"});
    close_file(file_);
    EXPECT_EQ(file_bytes("d.txt"), " one\r\n two\r\n");
    EXPECT_EQ(directory_names(), std::set<std::string>{"d.txt"});
}

TEST_F(RecordFileTest, CreatedFileTakesTheMaskButKeepsItsOwnersAccess) {
    struct MaskCase {
        mode_t mask;
        mode_t mode;
    };
    // 0777 is the mask a process starts with under emscripten.
    const MaskCase cases[] = {{022, 0644}, {002, 0664}, {0, 0666}, {077, 0600}, {0277, 0600}, {0777, 0600}};
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.mask);
        const mode_t old_mask = umask(c.mask);
        create_missing_file(file_, "d.txt");
        write_file_record(file_, {" one"});
        close_file(file_);
        umask(old_mask);
        struct stat status {};
        ASSERT_EQ(stat("d.txt", &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_EQ(all_records("d.txt"), std::vector<std::string>{padded_to(" one", 40)});
        ASSERT_EQ(unlink("d.txt"), 0);
    }
}

TEST_F(RecordFileTest, MissingFileCreatedMeanwhileIsKept) {
    create_missing_file(file_, "d.txt");
    write_file_record(file_, {" mine"});
    put_file("d.txt", "theirs\r\n");
    close_file(file_);
    EXPECT_EQ(file_bytes("d.txt"), "theirs\r\n");
    EXPECT_EQ(directory_names(), std::set<std::string>{"d.txt"});
}

using RecordFileDeathTest = RecordFileTest;

TEST_F(RecordFileDeathTest, ErrorReports) {
    put_file("short.txt", "one\r\n");
    put_file("bad.txt", "12ab\r\n");
    EXPECT_EXIT(
        {
            RecordFile file;
            open_existing(file, "nothere.txt");
        },
        ::testing::ExitedWithCode(1), error_report(6416, "OPEN", "nothere.txt"));
    EXPECT_EXIT(
        {
            RecordFile file;
            create_file(file, "short.txt");
        },
        ::testing::ExitedWithCode(1), error_report(6415, "OPEN", "short.txt"));
    EXPECT_EXIT(
        {
            RecordFile file;
            open_existing(file, "short.txt");
            read_record(file, {}, RETURN_NONE);
            read_record(file, {}, RETURN_NONE);
        },
        ::testing::ExitedWithCode(1), error_report(6501, "READ", "short.txt"));
    EXPECT_EXIT(
        {
            RecordFile file;
            int32_t value = 0;
            open_existing(file, "bad.txt");
            read_record(file, {read_iw(4, value)}, RETURN_END);
        },
        ::testing::ExitedWithCode(1), error_report(6101, "READ", "bad.txt"));
}

TEST_F(RecordFileDeathTest, FullDiskEndsTheProgramAndLeavesTheOldFile) {
    std::string old_contents;
    for (int k = 0; k < 50; ++k) {
        old_contents += "old record " + std::to_string(k) + "\r\n";
    }
    put_file("f.txt", old_contents);
    // Limits below what the new contents need, early and part-way. (The captured
    // error output is a file under the same limit, so the report must fit in it.)
    for (const rlim_t limit : {rlim_t{200}, rlim_t{1000}}) {
        SCOPED_TRACE(limit);
        EXPECT_EXIT(
            {
                limit_file_size(limit);
                RecordFile file;
                open_existing(file, "f.txt");
                rewind_file(file);
                for (int k = 0; k < 50; ++k) {
                    write_file_record(file, {" a new and longer record", iw(4, k)});
                }
                close_file(file);
            },
            ::testing::ExitedWithCode(1), error_report(6422, "WRITE", "f.txt"));
        EXPECT_EQ(file_bytes("f.txt"), old_contents);
        EXPECT_EQ(directory_names(), std::set<std::string>{"f.txt"});
    }
    EXPECT_EXIT(
        {
            limit_file_size(200);
            RecordFile file;
            create_file(file, "new.txt");
            for (int k = 0; k < 50; ++k) {
                write_file_record(file, {" record", iw(4, k)});
            }
        },
        ::testing::ExitedWithCode(1), error_report(6422, "WRITE", "new.txt"));
}

TEST_F(RecordFileDeathTest, AccessRefused) {
    ASSERT_EQ(chmod(".", 0777), 0);
    put_file("none.txt", "secret\r\n");
    put_file("ro.txt", "read only\r\n");
    ASSERT_EQ(chmod("none.txt", 0), 0);
    ASSERT_EQ(chmod("ro.txt", 0444), 0);
    EXPECT_EXIT(
        {
            drop_privileges();
            RecordFile file;
            int32_t status = 0;
            const bool opened = open_existing(file, "none.txt", status);
            _exit(!opened && status == STATUS_ACCESS_REFUSED && !file.is_open ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            drop_privileges();
            RecordFile file;
            open_existing(file, "none.txt");
        },
        ::testing::ExitedWithCode(1), error_report(6414, "OPEN", "none.txt"));
    // A read-only file opens for reading; writing it is refused although the
    // directory would allow a file to be put in its place.
    EXPECT_EXIT(
        {
            drop_privileges();
            RecordFile file;
            open_existing(file, "ro.txt");
            Field<9> line;
            if (read_record(file, {read_aw(9, line)}, RETURN_NONE) != 0 || text_of(line) != "read only") {
                _exit(2);
            }
            rewind_file(file);
            write_file_record(file, {" replaced"});
        },
        ::testing::ExitedWithCode(1), error_report(6421, "WRITE", "ro.txt"));
    EXPECT_EQ(file_bytes("ro.txt"), "read only\r\n");
}

// ---- Rewrites under unlucky set-ups: what the file is stays what it was ----

struct stat status_of(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status;
}

bool is_link(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The names beginning with a dot in the directory: the store's temporaries.
std::set<std::string> hidden_names(const std::string& directory) {
    std::set<std::string> hidden;
    for (const std::string& name : directory_names(directory)) {
        if (name[0] == '.') {
            hidden.insert(directory + "/" + name);
        }
    }
    return hidden;
}

// Another user when the suite runs as root, so that directory and file modes apply.
const Player* player() { return geteuid() == 0 ? &NOBODY : nullptr; }

// A player reads the first record of the file under the name and replaces the rest
// with " new" (or with count longer records): 0 when done, the report's status otherwise.
int rewrite_by_player(const std::string& name, int count = 0, rlim_t limit = 0) {
    return run_in_child(
        [&] {
            if (limit != 0) {
                limit_file_size(limit);
            }
            RecordFile file;
            open_existing(file, Text(name.data(), static_cast<int32_t>(name.size())));
            Field<3> line;
            read_record(file, {read_aw(3, line)}, RETURN_NONE);
            if (count == 0) {
                write_file_record(file, {" new"});
            }
            for (int k = 0; k < count; ++k) {
                write_file_record(file, {" a new and longer record", iw(4, k)});
            }
            close_file(file);
            return 0;
        },
        player());
}

struct RewriteSetUp {
    const char* what;
    std::function<void()> prepare;
    std::string name;               // what the program opens
    std::string stored;             // the file the name leads to
    std::vector<std::string> also;  // other names of that file
    bool in_place;                  // the same file afterwards, not a new one
};

const std::string OLD = "old\r\nrest\r\n";

void shared_file(const std::string& path) {
    put_file(path, OLD);
    chmod(path.c_str(), 0666);
}

void shared_directory(const std::string& path) {
    mkdir(path.c_str(), 0777);
    chmod(path.c_str(), 0777);
}

TEST_F(RecordFileTest, RewriteKeepsWhatTheFileIs) {
    const std::vector<RewriteSetUp> cases = {
        {"a plain file", [] { shared_file("f.txt"); }, "f.txt", "f.txt", {}, false},
        {"a directory the player cannot write",
         [] {
             shared_directory("closed");
             shared_file("closed/f.txt");
             chmod("closed", 0555);
         },
         "closed/f.txt",
         "closed/f.txt",
         {},
         true},
        {"a symbolic link into another directory",
         [] {
             shared_directory("shared");
             shared_directory("mine");
             shared_file("shared/f.txt");
             symlink("../shared/f.txt", "mine/f.txt");
         },
         "mine/f.txt",
         "shared/f.txt",
         {},
         false},
        {"a chain of links, one of them absolute",
         [] {
             shared_directory("shared");
             shared_file("shared/f.txt");
             char here[PATH_MAX];
             symlink((std::string(getcwd(here, sizeof here)) + "/shared/f.txt").c_str(), "a.txt");
             symlink("a.txt", "b.txt");
         },
         "b.txt",
         "shared/f.txt",
         {"a.txt"},
         false},
        {"a link into a directory the player cannot write",
         [] {
             shared_directory("locked");
             shared_file("locked/f.txt");
             chmod("locked", 0555);
             symlink("locked/f.txt", "l.txt");
         },
         "l.txt",
         "locked/f.txt",
         {},
         true},
        {"a file with a second hard link",
         [] {
             shared_file("f.txt");
             link("f.txt", "g.txt");
         },
         "f.txt",
         "f.txt",
         {"g.txt"},
         true},
    };
    for (const RewriteSetUp& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir case_dir;
        ASSERT_EQ(chmod(case_dir.path().c_str(), 0777), 0);
        ASSERT_EQ(chdir(case_dir.path().c_str()), 0);
        // Made by the player, as the game would have made them.
        ASSERT_EQ(run_in_child(
                      [&] {
                          c.prepare();
                          return 0;
                      },
                      player()),
                  0);
        const bool was_link = is_link(c.name);
        const ino_t before = status_of(c.stored).st_ino;
        EXPECT_EQ(rewrite_by_player(c.name), 0);
        EXPECT_EQ(file_bytes(c.stored), "old\r\n new\r\n");
        EXPECT_EQ(file_bytes(c.name), "old\r\n new\r\n");
        for (const std::string& other : c.also) {
            EXPECT_EQ(file_bytes(other), "old\r\n new\r\n") << other;
        }
        EXPECT_EQ(is_link(c.name), was_link);
        EXPECT_EQ(status_of(c.stored).st_ino == before, c.in_place);
        EXPECT_EQ(status_of(c.stored).st_mode & 07777, 0666u);
        for (const char* directory : {".", "closed", "shared", "mine", "locked"}) {
            EXPECT_EQ(hidden_names(directory), std::set<std::string>{});
        }
        for (const char* directory : {"closed", "locked"}) {
            chmod(directory, 0777);
        }
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
}

TEST_F(RecordFileTest, RewriteInPlaceThatFindsNoRoomLeavesTheOldFile) {
    // Fifty records do not fit under the limit: the room is asked for before any old byte changes.
    ASSERT_EQ(chmod(".", 0777), 0);
    shared_directory("closed");
    shared_file("closed/f.txt");
    ASSERT_EQ(chmod("closed", 0555), 0);
    EXPECT_EQ(rewrite_by_player("closed/f.txt", 50, 200), 1);
    EXPECT_EQ(file_bytes("closed/f.txt"), OLD);
    // And with room, the long rewrite in place is whole.
    EXPECT_EQ(rewrite_by_player("closed/f.txt", 200), 0);
    const std::string written = file_bytes("closed/f.txt");
    EXPECT_EQ(written.size(), 5u + 200u * 30u);
    EXPECT_EQ(written.substr(written.size() - 30), " a new and longer record 199\r\n");
    ASSERT_EQ(chmod("closed", 0777), 0);
}

TEST_F(RecordFileTest, RewriteKeepsTheGroupThatSharesTheFile) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root: two players of a shared group are played by other uids";
    }
    constexpr gid_t SHARED = 65530;
    const Player ana{65531, 65531, {SHARED}};
    const Player ivo{65532, 65532, {SHARED}};
    const Player guest{65533, 65533, {}};
    // A directory and a table writable by the group, the table made by Ana.
    ASSERT_EQ(chmod(".", 0755), 0);
    ASSERT_EQ(mkdir("table", 0770), 0);
    ASSERT_EQ(chown("table", 0, SHARED), 0);
    put_file("table/f.txt", OLD);
    ASSERT_EQ(chown("table/f.txt", ana.uid, SHARED), 0);
    ASSERT_EQ(chmod("table/f.txt", 0660), 0);
    const auto rewrite_as = [](const Player& who, const char* text) {
        const Text record(text, static_cast<int32_t>(std::strlen(text)));
        return run_in_child(
            [record] {
                RecordFile file;
                open_existing(file, "table/f.txt");
                write_file_record(file, {record});
                close_file(file);
                return 0;
            },
            &who);
    };
    ASSERT_EQ(rewrite_as(ivo, " by ivo"), 0);
    EXPECT_EQ(file_bytes("table/f.txt"), " by ivo\r\n");
    EXPECT_EQ(status_of("table/f.txt").st_gid, SHARED);
    EXPECT_EQ(status_of("table/f.txt").st_mode & 07777, 0660u);
    // Ana's next rewrite must still be allowed through the group.
    EXPECT_EQ(rewrite_as(ana, " by ana"), 0);
    EXPECT_EQ(file_bytes("table/f.txt"), " by ana\r\n");
    // A player outside the group, of a table everyone may write: rewritten in place,
    // so owner and group stay.
    ASSERT_EQ(chmod("table", 0777), 0);
    ASSERT_EQ(chmod("table/f.txt", 0666), 0);
    const struct stat before = status_of("table/f.txt");
    EXPECT_EQ(rewrite_as(guest, " by a guest"), 0);
    EXPECT_EQ(file_bytes("table/f.txt"), " by a guest\r\n");
    const struct stat after = status_of("table/f.txt");
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, SHARED);
    EXPECT_EQ(hidden_names("table"), std::set<std::string>{});
}

TEST_F(RecordFileTest, OnlyPlainFilesAreOpened) {
    // A FIFO would block the open (or every read) for ever; a directory or a device holds no records.
    ASSERT_EQ(chmod(".", 0777), 0);
    ASSERT_EQ(mkfifo("fifo", 0666), 0);
    ASSERT_EQ(chmod("fifo", 0666), 0);
    ASSERT_EQ(mkfifo("read-only fifo", 0444), 0);
    ASSERT_EQ(mkdir("directory", 0777), 0);
    ASSERT_EQ(symlink("/dev/null", "device"), 0);
    for (const std::string name : {"fifo", "read-only fifo", "directory", "device"}) {
        SCOPED_TRACE(name);
        const int status = run_in_child(
            [&] {
                RecordFile file;
                int32_t opened = 0;
                const bool open = open_existing(file, Text(name.data(), static_cast<int32_t>(name.size())), opened);
                return !open && opened == STATUS_ACCESS_REFUSED && !file.is_open ? 0 : 2;
            },
            player());
        EXPECT_EQ(status, 0) << "(128 + 14: the open blocked)";
    }
}

// A record is read to its line feed however far it is, and every Ctrl-Z at the end is
// dropped however many there are: a huge file costs the reads of its bytes, one buffer
// at a time, and nothing more.
TEST_F(RecordFileTest, HugeFilesCostTheReadsOfTheirBytes) {
    struct HugeCase {
        const char* what;
        std::function<void()> make;
        std::vector<std::string> records;  // A4 of each record, up to the end
    };
    const auto sparse = [](off_t size, const std::string& tail) {
        const int fd = open("huge.txt", O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), size), static_cast<ssize_t>(tail.size()));
        close(fd);
    };
    const std::string zeros(4, '\0');
    const std::vector<HugeCase> cases = {
        {"16 MiB of zero bytes, no line end", [&] { sparse(off_t{16} << 20, ""); }, {zeros}},
        {"16 MiB of zero bytes, then a line", [&] { sparse(off_t{16} << 20, "\r\nnext\r\n"); }, {zeros, "next"}},
        {"a line of 100000 bytes, then a line",
         [] { put_file("huge.txt", std::string(100000, 'x') + "\r\nnext\r\n"); },
         {"xxxx", "next"}},
        {"a line of 60000 bytes, then a line",
         [] { put_file("huge.txt", std::string(60000, 'x') + "\r\nnext\r\n"); },
         {"xxxx", "next"}},
        {"a line of 70000 bytes after its CR, then a line",
         [] { put_file("huge.txt", "ab\r" + std::string(70000, 'x') + "\nnext"); },
         {"ab  ", "next"}},
        {"8 MiB of Ctrl-Z after a record",
         [] { put_file("huge.txt", "ab\r\n" + std::string(8 << 20, '\x1a')); },
         {"ab  "}},
        {"65537 Ctrl-Z after a record without its line end",
         [] { put_file("huge.txt", "ab" + std::string(65537, '\x1a')); },
         {"ab  "}},
        {"nothing but 100000 Ctrl-Z", [] { put_file("huge.txt", std::string(100000, '\x1a')); }, {}},
    };
    for (const HugeCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        struct stat status {};
        ASSERT_EQ(stat("huge.txt", &status), 0);
        const int64_t reads_before = file_read_count();
        open_existing(file_, "huge.txt");
        std::vector<std::string> records;
        Field<4> line;
        while (records.size() < 10 && read_record(file_, {read_aw(4, line)}, RETURN_END) == 0) {
            records.push_back(text_of(line));
        }
        close_file(file_);
        EXPECT_EQ(records, c.records);
        // Each byte is read once, a buffer at a time: the records from the start, the
        // Ctrl-Z mark from the end.
        EXPECT_LE(file_read_count() - reads_before, status.st_size / FILE_BUFFER_CAPACITY + 4);
        std::remove("huge.txt");
    }
}

TEST_F(RecordFileTest, KilledRewritesLeaveNoTemporaries) {
    put_file("f.txt", OLD);
    // Killed part-way, three times: what each began is not the file.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(run_in_child([] {
                      RecordFile file;
                      open_existing(file, "f.txt");
                      write_file_record(file, {" half"});
                      return kill(getpid(), SIGKILL);
                  }),
                  128 + SIGKILL);
    }
    EXPECT_EQ(file_bytes("f.txt"), OLD);
    EXPECT_LE(directory_names().size(), 2u);
    open_existing(file_, "f.txt");
    write_file_record(file_, {" new"});
    close_file(file_);
    EXPECT_EQ(file_bytes("f.txt"), " new\r\n");
    EXPECT_EQ(directory_names(), std::set<std::string>{"f.txt"});
    // The same for first creations killed before the file took its name.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(run_in_child([] {
                      RecordFile file;
                      create_missing_file(file, "d.txt");
                      write_file_record(file, {" half"});
                      return kill(getpid(), SIGKILL);
                  }),
                  128 + SIGKILL);
    }
    EXPECT_LE(directory_names().size(), 2u);
    create_missing_file(file_, "d.txt");
    write_file_record(file_, {" whole"});
    close_file(file_);
    EXPECT_EQ(file_bytes("d.txt"), " whole\r\n");
    EXPECT_EQ(directory_names(), (std::set<std::string>{"d.txt", "f.txt"}));
    // Killed after the new file took its name, before the temporary's name went: that
    // name is left on the file itself. The next rewrite, which holds the file's lock,
    // takes it away (and must not wait for that lock through the second name).
    ASSERT_EQ(link("d.txt", ".d.txt.new"), 0);
    EXPECT_EQ(run_in_child([] {
                  RecordFile file;
                  open_existing(file, "d.txt");
                  write_file_record(file, {" next"});
                  close_file(file);
                  return 0;
              }),
              0);
    EXPECT_EQ(file_bytes("d.txt"), " next\r\n");
    EXPECT_EQ(directory_names(), (std::set<std::string>{"d.txt", "f.txt"}));
}

TEST_F(RecordFileTest, AnotherPlayersLeftoverIsTakenOver) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root: the leftover belongs to another uid";
    }
    ASSERT_EQ(chmod(".", 0777), 0);
    shared_file("f.txt");
    // What a rewrite of the player's own table by uid 65533, killed part-way, leaves.
    const Player other{65533, 65533, {}};
    ASSERT_EQ(chown("f.txt", other.uid, other.gid), 0);
    ASSERT_EQ(run_in_child(
                  [] {
                      RecordFile file;
                      open_existing(file, "f.txt");
                      write_file_record(file, {" half"});
                      return kill(getpid(), SIGKILL);
                  },
                  &other),
              128 + SIGKILL);
    ASSERT_EQ(hidden_names(".").size(), 1u);
    EXPECT_EQ(rewrite_by_player("f.txt"), 0);
    EXPECT_EQ(file_bytes("f.txt"), "old\r\n new\r\n");
    EXPECT_EQ(directory_names(), std::set<std::string>{"f.txt"});
}

// Whether a system call, at its entry, asks to wait for a lock: flock without LOCK_NB,
// or a waiting fcntl lock.
bool waits_for_a_lock(const __ptrace_syscall_info& call) {
    if (call.op != PTRACE_SYSCALL_INFO_ENTRY) {
        return false;
    }
    const auto& entry = call.entry;
    if (entry.nr == SYS_flock) {
        return (entry.args[1] & LOCK_EX) != 0 && (entry.args[1] & LOCK_NB) == 0;
    }
    return entry.nr == SYS_fcntl && (entry.args[1] == F_SETLKW || entry.args[1] == F_OFD_SETLKW);
}

// Traces the child (stopped in a read of go's pipe until go is written) from its start to
// its first call that waits for a lock, and lets it go on into that call: the kernel
// tells each of its system calls as it begins, so the test needs no look at a clock. The
// descriptor of the lock; -1 when the child ended first, UNTRACEABLE when the system
// refuses to trace it.
constexpr int UNTRACEABLE = -2;
int descriptor_the_child_waits_to_lock(pid_t child, int go) {
    if (ptrace(PTRACE_SEIZE, child, 0, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0 ||
        ptrace(PTRACE_INTERRUPT, child, 0, 0) != 0) {
        return UNTRACEABLE;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status) || write(go, "g", 1) != 1) {
        return -1;
    }
    int pass_on = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, child, 0, pass_on) != 0 || waitpid(child, &status, 0) != child ||
            !WIFSTOPPED(status)) {
            return -1;
        }
        pass_on = 0;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info call{};
            if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call) <= 0) {
                return -1;
            }
            if (waits_for_a_lock(call)) {
                const int fd = static_cast<int>(call.entry.args[0]);
                return ptrace(PTRACE_DETACH, child, 0, 0) == 0 ? fd : -1;
            }
        } else if (status >> 16 == 0) {
            pass_on = WSTOPSIG(status);  // a signal for the child, not a stop of the tracing
        }
    }
}

// The file a descriptor of another process leads to.
ino_t inode_of_descriptor(pid_t process, int fd) {
    struct stat opened {};
    const std::string path = "/proc/" + std::to_string(process) + "/fd/" + std::to_string(fd);
    return stat(path.c_str(), &opened) == 0 ? opened.st_ino : 0;
}

TEST_F(RecordFileTest, OpenForWritingWaitsForTheHolderAndSeesItsRewrite) {
    put_file("f.txt", "old\r\n");
    int go[2];
    int result[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Forked before the parent opens, so no lock is shared with it.
        close(go[1]);
        close(result[0]);
        char byte = 0;
        if (read(go[0], &byte, 1) != 1) {
            _exit(2);
        }
        RecordFile file;
        open_existing(file, "f.txt");
        Field<4> line;
        read_record(file, {read_aw(4, line)}, RETURN_NONE);
        _exit(write(result[1], line.bytes, 4) == 4 ? 0 : 2);
    }
    close(go[0]);
    close(result[1]);
    open_existing(file_, "f.txt");
    const ino_t old_file = status_of("f.txt").st_ino;
    // The child goes on into a wait for the lock that this process holds, on the old file.
    const int locked = descriptor_the_child_waits_to_lock(child, go[1]);
    ASSERT_NE(locked, UNTRACEABLE) << "ptrace refused: " << std::strerror(errno);
    ASSERT_GE(locked, 0) << "the child never waited for a lock";
    EXPECT_EQ(inode_of_descriptor(child, locked), old_file);
    rewind_file(file_);
    write_file_record(file_, {" new"});
    close_file(file_);
    // The waiter opened the old file; after the lock it must find the new one.
    pollfd ready{result[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 5000), 1);
    char seen[4] = {};
    EXPECT_EQ(read(result[0], seen, 4), 4);
    EXPECT_EQ(std::string(seen, 4), " new");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(go[1]);
    close(result[0]);
}

// A file cut short by another program while it is read: the reads go on to an end of
// file, and every record they give is one the file held.
TEST_F(RecordFileTest, FileThatShrinksWhileReadEndsItsRecords) {
    for (const int64_t cut : {0L, 7L, 4000L, 4096L, 4097L, 6000L}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        std::string bytes;
        std::set<std::string> lines;
        for (int k = 0; k < 1000; ++k) {
            const std::string line = "line " + std::to_string(k);
            lines.insert(padded_to(line, 40));
            bytes += line + "\r\n";
        }
        // The line that the cut ends part-way is the file's last record now.
        const size_t start = cut == 0 ? 0 : bytes.rfind('\n', static_cast<size_t>(cut) - 1) + 1;
        std::string partial = bytes.substr(start, static_cast<size_t>(cut) - start);
        if (!partial.empty() && partial.back() == '\r') {
            partial.pop_back();
        }
        lines.insert(padded_to(partial, 40));
        put_file("in.txt", bytes);
        open_existing(file_, "in.txt");
        Field<40> line;
        ASSERT_EQ(read_record(file_, {read_aw(40, line)}, RETURN_END), 0);
        ASSERT_EQ(truncate("in.txt", cut), 0);
        int32_t status = 0;
        int32_t records = 1;
        while ((status = read_record(file_, {read_aw(40, line)}, RETURN_END_AND_ERROR)) == 0 && records <= 1000) {
            EXPECT_EQ(lines.count(text_of(line)), 1U) << text_of(line);
            ++records;
        }
        EXPECT_EQ(status, -1);
        EXPECT_LE(records, 1000);
        close_file(file_);
    }
}

// A symbolic link whose text is as long as a name may be, or longer: the file it names
// is rewritten (in place when the link cannot be followed), and the link stays a link.
TEST_F(RecordFileTest, LinksWithLongTextsAreRewrittenThroughThemselves) {
    ASSERT_EQ(mkdir("d", 0755), 0);
    put_file("d/f.txt", OLD);
    for (const size_t length : {size_t{100}, size_t{511}, size_t{512}, size_t{600}, size_t{4000}}) {
        SCOPED_TRACE("link text of " + std::to_string(length) + " bytes");
        // "./././/d/f.txt" of the length asked.
        std::string text;
        for (size_t k = 0; k + 1 < length - 7; k += 2) {
            text += "./";
        }
        text += ((length - 7) % 2 == 1 ? "/" : "") + std::string("d/f.txt");
        ASSERT_EQ(text.size(), length);
        unlink("link.txt");
        ASSERT_EQ(symlink(text.c_str(), "link.txt"), 0);
        struct stat through {};
        ASSERT_EQ(stat("link.txt", &through), 0);
        put_file("d/f.txt", OLD);
        open_existing(file_, "link.txt");
        Field<3> first;
        read_record(file_, {read_aw(3, first)}, RETURN_NONE);
        write_file_record(file_, {" new"});
        close_file(file_);
        EXPECT_TRUE(is_link("link.txt"));
        EXPECT_EQ(file_bytes("d/f.txt"), "old\r\n new\r\n");
        EXPECT_EQ(directory_names("."), (std::set<std::string>{"d", "link.txt"}));
        EXPECT_EQ(directory_names("d"), (std::set<std::string>{"f.txt"}));
    }
}

// The open descriptors of this process, and the locks it holds.
int open_descriptors() { return static_cast<int>(directory_names("/proc/self/fd").size()); }
// Counted on the process's own descriptors ("lock:" lines of their fdinfo): /proc/locks is
// read a page at a time, and other processes' locks that come and go meanwhile make its
// lines skip or repeat; a lock goes with an open descriptor, so none is missed.
int held_locks() {
    int held = 0;
    for (const std::string& fd : directory_names("/proc/self/fd")) {
        std::ifstream info("/proc/self/fdinfo/" + fd);
        std::string line;
        while (std::getline(info, line)) {
            held += line.rfind("lock:", 0) == 0 ? 1 : 0;
        }
    }
    return held;
}

// A table with two names is rewritten in place; opened again it shows the new records
// under both names, and each close gives back every descriptor and lock.
TEST_F(RecordFileTest, ReopenAfterARewriteInPlace) {
    put_file("f.txt", OLD);
    ASSERT_EQ(link("f.txt", "other.txt"), 0);
    const int descriptors = open_descriptors();
    ASSERT_EQ(held_locks(), 0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        open_existing(file_, "f.txt");
        EXPECT_EQ(held_locks(), 1);
        Field<3> first;
        read_record(file_, {read_aw(3, first)}, RETURN_NONE);
        write_file_record(file_, {" round", iw(2, round)});
        close_file(file_);
        EXPECT_EQ(open_descriptors(), descriptors);
        EXPECT_EQ(held_locks(), 0);
        const std::string expected = "old\r\n round " + std::to_string(round) + "\r\n";
        EXPECT_EQ(file_bytes("f.txt"), expected);
        EXPECT_EQ(file_bytes("other.txt"), expected);
        EXPECT_EQ(status_of("f.txt").st_nlink, 2U);
        EXPECT_EQ(all_records("other.txt").size(), 2U);
        EXPECT_EQ(open_descriptors(), descriptors);
        EXPECT_EQ(held_locks(), 0);
    }
}

// A sticky folder that a group shares, the table another player's: the folder takes the
// new file but refuses it the table's name. The rewrite ends with the report or goes
// through; the table is never left as it was without a word, and no temporary stays.
TEST_F(RecordFileTest, ReplacementThatTheFolderRefusesIsNoSilentLoss) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root: the table's owner and its player are other uids";
    }
    constexpr gid_t SHARED = 65530;
    const Player ana{65531, 65531, {SHARED}};
    const Player ivo{65532, 65532, {SHARED}};
    ASSERT_EQ(chmod(".", 0755), 0);
    ASSERT_EQ(mkdir("table", 0770), 0);
    ASSERT_EQ(chown("table", 0, SHARED), 0);
    ASSERT_EQ(chmod("table", 01770), 0);
    put_file("table/f.txt", OLD);
    ASSERT_EQ(chown("table/f.txt", ana.uid, SHARED), 0);
    ASSERT_EQ(chmod("table/f.txt", 0660), 0);
    const int status = run_in_child(
        [] {
            RecordFile file;
            open_existing(file, "table/f.txt");
            Field<3> first;
            read_record(file, {read_aw(3, first)}, RETURN_NONE);
            write_file_record(file, {" by ivo"});
            close_file(file);
            return 0;
        },
        &ivo);
    const std::string table = file_bytes("table/f.txt");
    EXPECT_TRUE((status == 0 && table == "old\r\n by ivo\r\n") || (status == 1 && table == OLD))
        << "status " << status << ", table:\n"
        << table;
    EXPECT_EQ(hidden_names("table"), std::set<std::string>{});
    EXPECT_EQ(status_of("table/f.txt").st_uid, ana.uid);
}

}  // namespace
