// The contract of a record-file store: one table of calls through io/system.hpp, each
// row with the one answer every store must give, run against the POSIX store here, the
// Windows store under wine and the web store under node. A row whose fixture the system
// cannot make (a symbolic link without the right, a hard link in a browser's file
// system) is skipped and says so; every other row must pass.
//   store_contract DIRECTORY DEVICE
// DIRECTORY: an empty folder of the test's own; DEVICE: a path that names a device.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "io/system.hpp"

namespace fs = std::filesystem;

namespace {

// The answer of one row. main counts the three apart, and only FAILED changes the exit code, so a
// row may answer SKIPPED solely when its fixture could not be made.
enum Outcome { PASSED, FAILED, SKIPPED };

// The directory from the command line. main removes it with all it holds before the first row and
// again after the last, so it must never name a folder with anything to keep.
std::string folder;
// Each row's own folder under it: a name once used is never used again (the web's file
// system in memory can still find a name that a replace and a removal took away).
std::string row_folder;
std::string device;
// What the failed check expected, printed by main beside the row's name. It holds a bare pointer,
// which stays valid because the rows pass string literals to check.
const char* failure = "";

// Rests on row_folder, which main sets before each row. The string comes back by value, so a
// path_of(...).c_str() written inside a call lasts only until that full expression ends.
std::string path_of(const char* name) { return (fs::path(row_folder) / name).string(); }

// The stream closes as the function returns, so the bytes are handed over before the row's next
// call to the store. An earlier file of that name is cut to nothing first.
void put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Reads by name through the standard library, not through the store under test, so it is a second
// witness. A file that cannot be opened reads as empty, which is why the rows compare with text
// that is not empty.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Looks at the name itself without following a link, so a link to nothing still counts as
// existing. An error counts as absent.
bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Makes the link, then looks whether a link is really there, without following it, so links that
// dangle or loop pass too. False makes the calling row answer SKIPPED.
bool symlink(const std::string& to, const std::string& link) {
    std::error_code error;
    fs::create_symlink(to, link, error);
    return !error && fs::is_symlink(fs::symlink_status(link, error));
}

// Turns a condition into an outcome and notes the text only on failure. Rows with several steps
// return check(false, ...) at the first one that goes wrong, so the text names that step.
Outcome check(bool holds, const char* what) {
    if (!holds) {
        failure = what;
        return FAILED;
    }
    return PASSED;
}

// Each row starts from an empty folder of its own and a store with nothing open.
struct Store {
    StoreState store{};
    ShareState share{};
    // Closes on every way out of a row, early returns included. Rows that close by hand to test
    // the answer are closed here a second time, so the store has to bear a close with nothing
    // open.
    ~Store() { system_close(store); }
};

Outcome open_of_a_missing_file() {
    Store s;
    return check(system_open(s.store, path_of("missing").c_str(), true, true) == STATUS_FILE_NOT_FOUND,
                 "a missing file answers STATUS_FILE_NOT_FOUND");
}

Outcome open_and_read_of_a_plain_file() {
    const std::string path = path_of("table");
    put(path, "abcdef");
    Store s;
    if (system_open(s.store, path.c_str(), true, false) != 0) {
        return check(false, "a plain file opens for reading");
    }
    int64_t size = 0;
    char bytes[16] = {};
    int32_t got = 0;
    if (system_size(s.store, size) != 0 || size != 6) {
        return check(false, "its size is its bytes");
    }
    // Asks for 16 bytes where only 4 are left: offset 2 of the 6 bytes "abcdef" gives "cdef". A
    // short read is a success, and got tells its length.
    if (system_read_at(s.store, 2, bytes, 16, got) != 0 || got != 4 || std::memcmp(bytes, "cdef", 4) != 0) {
        return check(false, "a read at an offset gives the bytes from there");
    }
    // Offset 6 is exactly the size. got still holds 4 from the read before, so the store must set
    // it to 0 itself and not just leave it alone.
    return check(system_read_at(s.store, 6, bytes, 16, got) == 0 && got == 0, "a read at the end gives nothing");
}

Outcome open_falls_back_to_what_is_allowed() {
    // Read only: the store is asked for what the file allows, one access at a time.
    const std::string path = path_of("table");
    put(path, "abc");
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::replace);
    Store s;
    const int32_t read_only = system_open(s.store, path.c_str(), true, false);
    // The permissions go back before the answer is judged, so the file is left writable whether
    // the row passes or fails.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    return check(read_only == 0, "a read-only file opens for reading");
}

Outcome open_of_a_directory_is_refused() {
    const std::string path = path_of("folder");
    fs::create_directory(path);
    Store s;
    return check(system_open(s.store, path.c_str(), true, false) == STATUS_ACCESS_REFUSED,
                 "a directory is not a plain file: STATUS_ACCESS_REFUSED");
}

Outcome open_of_a_device_is_refused() {
    Store s;
    // The path comes from the command line because devices are named differently from system to
    // system.
    return check(system_open(s.store, device.c_str(), true, false) == STATUS_ACCESS_REFUSED,
                 "a device is not a plain file: STATUS_ACCESS_REFUSED");
}

Outcome create_makes_a_new_file_only() {
    const std::string path = path_of("new");
    {
        Store s;
        // The chain stops at the first call that does not answer 0. The close is part of it
        // because its own status is checked here, which the destructor does not do.
        if (system_create(s.store, path.c_str()) != 0 || system_append(s.store, StoreHandle::OPEN_FILE, "ab", 2) != 0 ||
            system_close(s.store) != 0) {
            return check(false, "a new file is made and written");
        }
    }
    if (contents(path) != "ab") {
        return check(false, "the new file holds what was written");
    }
    // A fresh store, so the refusal has to come from the file on disk and not from anything the
    // first store remembers.
    Store again;
    return check(system_create(again.store, path.c_str()) == STATUS_FILE_EXISTS,
                 "a name that is taken answers STATUS_FILE_EXISTS");
}

Outcome a_plain_name_is_its_own_target() {
    const std::string path = path_of("table");
    put(path, "x");
    // One more than the capacity, for the ending zero.
    char target[FILE_NAME_CAPACITY + 1] = {};
    // Compares the files and not the spelling, so a store may write the same path in another form.
    // The comparison runs only once a target was given.
    return check(system_follow_links(path.c_str(), target) && fs::equivalent(target, path),
                 "a plain file's target is itself");
}

Outcome links_lead_to_the_file_they_name() {
    const std::string file = path_of("table");
    const std::string link = path_of("link");
    put(file, "x");
    if (!symlink(file, link)) {
        return SKIPPED;
    }
    char target[FILE_NAME_CAPACITY + 1] = {};
    // fs::equivalent follows links, so a target that was still the link itself would pass it. The
    // last test rules that out by looking at the target's name without following it.
    if (!system_follow_links(link.c_str(), target) || !fs::equivalent(target, file) || fs::is_symlink(target)) {
        return check(false, "a symbolic link's target is the file it names");
    }
    Store s;
    return check(system_open(s.store, link.c_str(), true, true) == 0 && system_names_this_file(s.store, link.c_str()) &&
                     system_names_this_file(s.store, file.c_str()),
                 "the file opened through a link is the one both names lead to");
}

Outcome a_dangling_link_leads_to_the_name_it_holds() {
    const std::string missing = path_of("later");
    const std::string link = path_of("link");
    if (!symlink(missing, link)) {
        return SKIPPED;
    }
    char target[FILE_NAME_CAPACITY + 1] = {};
    // Only the last part of the name is compared: there is no file yet for fs::equivalent to look
    // at, and the folder before it may be spelled in another way.
    return check(system_follow_links(link.c_str(), target) && fs::path(target).filename() == "later",
                 "a link to no file leads to the name it holds");
}

Outcome a_loop_of_links_leads_nowhere() {
    const std::string a = path_of("a");
    const std::string b = path_of("b");
    // The first link, a to b, dangles until the second, b to a, closes the loop. The helper
    // accepts it because it does not follow what it made.
    if (!symlink(b, a) || !symlink(a, b)) {
        return SKIPPED;
    }
    char target[FILE_NAME_CAPACITY + 1] = {};
    return check(!system_follow_links(a.c_str(), target), "a loop of links has no target");
}

Outcome another_file_is_not_this_one() {
    const std::string path = path_of("table");
    const std::string other = path_of("other");
    put(path, "x");
    // The same byte as in the first file, so the two cannot be told apart by contents or size,
    // only by which file they are.
    put(other, "x");
    Store s;
    return check(system_open(s.store, path.c_str(), true, false) == 0 &&
                     system_names_this_file(s.store, path.c_str()) && !system_names_this_file(s.store, other.c_str()) &&
                     !system_names_this_file(s.store, path_of("missing").c_str()),
                 "only the open file's names name it");
}

Outcome names_of_a_file_are_counted() {
    const std::string path = path_of("table");
    put(path, "x");
    int32_t count = 0;
    {
        Store s;
        if (system_open(s.store, path.c_str(), true, false) != 0 || system_name_count(s.store, count) != 0 ||
            count != 1) {
            return check(false, "a file of one name has one");
        }
    }
    std::error_code error;
    fs::create_hard_link(path, path_of("second"), error);
    if (error) {
        return SKIPPED;
    }
    // Opened anew after the hard link was made, the first store having closed at the end of its
    // block. The count must now be 2, whichever of the two names was opened.
    Store s;
    return check(
        system_open(s.store, path.c_str(), true, false) == 0 && system_name_count(s.store, count) == 0 && count == 2,
        "a second hard link makes two names");
}

Outcome a_temporary_takes_a_free_name_only() {
    const std::string file = path_of("table");
    const std::string temporary = path_of(".table.new");
    put(file, "x");
    Store s;
    if (system_open(s.store, file.c_str(), true, true) != 0 ||
        system_take_temporary(s.store, temporary.c_str(), false) != 0 || !exists(temporary)) {
        return check(false, "a temporary is made beside the file");
    }
    // A second store with state of its own, standing for another opener of the same file. It can
    // learn that the temporary's name is taken only from the file system.
    Store other;
    if (system_open(other.store, file.c_str(), true, true) != 0) {
        return check(false, "a second opener");
    }
    const bool refused = system_take_temporary(other.store, temporary.c_str(), false) == STATUS_FILE_EXISTS;
    // Dropped through the store that took it, not the one that was refused. The answer was saved
    // beforehand, so the check can ask about both the refusal and the removal.
    system_drop_temporary(s.store, temporary.c_str());
    return check(refused && !exists(temporary), "a taken name answers STATUS_FILE_EXISTS, a dropped one goes");
}

Outcome replace_puts_the_new_contents_in_one_step() {
    const std::string file = path_of("table");
    const std::string temporary = path_of(".table.new");
    put(file, "old");
    Store s;
    // The order is the contract's: open the file, take the temporary, write to it, flush it, and
    // only then replace, so the name never leads to half-written contents. Any answer but 0 ends
    // the chain.
    if (system_open(s.store, file.c_str(), true, true) != 0 ||
        system_take_temporary(s.store, temporary.c_str(), false) != 0 ||
        system_append(s.store, StoreHandle::NEW_CONTENTS, "new!", 4) != 0 ||
        system_flush(s.store, StoreHandle::NEW_CONTENTS) != 0 ||
        system_replace(s.store, temporary.c_str(), file.c_str()) != 0) {
        return check(false, "new contents replace the file");
    }
    char bytes[8] = {};
    int32_t got = 0;
    // Read through the same store without opening again: after the replace its open file must be
    // the new one. The old contents had 3 bytes, so 4 bytes of "new!" cannot come from them.
    if (system_read_at(s.store, 0, bytes, 8, got) != 0 || got != 4 || std::memcmp(bytes, "new!", 4) != 0) {
        return check(false, "the new contents are the open file afterwards");
    }
    // Closed before the file is read by its name, so the last check sees what a later opener would
    // find.
    system_close(s.store);
    return check(contents(file) == "new!" && !exists(temporary), "the name holds the new contents, nothing is left");
}

Outcome place_new_takes_only_a_free_name() {
    const std::string file = path_of("table");
    const std::string temporary = path_of(".table.new");
    bool placed = false;
    {
        Store s;
        // Nothing is opened first, as there is no file yet: the temporary is taken and filled with
        // no open file in the store.
        if (system_take_temporary(s.store, temporary.c_str(), false) != 0 ||
            system_append(s.store, StoreHandle::NEW_CONTENTS, "first", 5) != 0 ||
            system_place_new(s.store, temporary.c_str(), file.c_str(), placed) != 0 || !placed) {
            return check(false, "a first creation takes a free name");
        }
    }
    if (contents(file) != "first" || exists(temporary)) {
        return check(false, "the placed file holds its contents");
    }
    Store s;
    // The same steps with the name now taken. The call must answer 0 and say so through placed,
    // which is still true from the first round, so the store has to set it to false.
    if (system_take_temporary(s.store, temporary.c_str(), false) != 0 ||
        system_append(s.store, StoreHandle::NEW_CONTENTS, "second", 6) != 0 ||
        system_place_new(s.store, temporary.c_str(), file.c_str(), placed) != 0) {
        return check(false, "a late first creation ends without an error");
    }
    // The temporary that was not placed is still the caller's to remove.
    system_drop_temporary(s.store, temporary.c_str());
    return check(!placed && contents(file) == "first", "a name taken meanwhile keeps its file");
}

Outcome in_place_writes_over_and_cuts() {
    const std::string file = path_of("table");
    put(file, "abcdef");
    {
        Store s;
        // Traced: "abcdef" with "XY" written at 2 becomes "abXYef", and the cut at 4 leaves
        // "abXY". The reserve of 8 goes past the 6 bytes there, yet the cut alone settles the
        // final length.
        if (system_open(s.store, file.c_str(), true, true) != 0 || system_reserve(s.store, 8) != 0 ||
            system_write_over(s.store, 2, "XY", 2) != 0 || system_cut(s.store, 4) != 0 ||
            system_flush(s.store, StoreHandle::OPEN_FILE) != 0 || system_close(s.store) != 0) {
            return check(false, "bytes go over the old ones and the file is cut");
        }
    }
    return check(contents(file) == "abXY", "the file holds the bytes written over, up to the cut");
}

Outcome the_update_lock_is_held_and_given_up() {
    const std::string file = path_of("table");
    put(file, "x");
    // Tells whether this system takes the lock before the file is opened. If so, both opens below
    // are skipped and the lock is asked for with nothing open in the store.
    const bool before = system_share_lock_before_open();
    Store s;
    if (!before && system_open(s.store, file.c_str(), true, true) != 0) {
        return check(false, "the file opens");
    }
    const bool held = system_share_lock(s.share, s.store, file.c_str());
    // Asked again while held, the lock is still held, not waited for.
    const bool again = system_share_lock(s.share, s.store, file.c_str());
    // Given up by the unlock or by the close, whichever the system's lock goes with.
    system_share_unlock(s.share, file.c_str());
    system_close(s.store);
    Store next;
    if (!before && system_open(next.store, file.c_str(), true, true) != 0) {
        return check(false, "the file opens again");
    }
    // Succeeds only if the first holder really let go. The three answers are judged together after
    // the last unlock, so a failing row does not leave the lock held.
    const bool retaken = system_share_lock(next.share, next.store, file.c_str());
    system_share_unlock(next.share, file.c_str());
    return check(held && again && retaken, "the lock is held, held again, and given up for the next opener");
}

Outcome a_directory_is_made_once() {
    const std::string path = path_of("data");
    const std::string file = path_of("file");
    // A plain file in the way, for the last of three calls: a new directory answers 0, the same
    // one again answers 0, and this file's name must answer something else.
    put(file, "x");
    // 0, or the system's error number.
    return check(system_make_directory(path.c_str()) == 0 && fs::is_directory(path) &&
                     system_make_directory(path.c_str()) == 0 && system_make_directory(file.c_str()) != 0,
                 "a directory is made, found again, and a file is not one");
}

// One line of the table. main runs the rows in the table's order, and a row's place, counted from
// 1, names its folder.
struct Row {
    const char* name;
    Outcome (*run)();
};

// clang-format off
constexpr Row ROWS[] = {
    {"open of a missing file",                   open_of_a_missing_file},
    {"open and read of a plain file",            open_and_read_of_a_plain_file},
    {"open falls back to what is allowed",       open_falls_back_to_what_is_allowed},
    {"open of a directory is refused",           open_of_a_directory_is_refused},
    {"open of a device is refused",              open_of_a_device_is_refused},
    {"create makes a new file only",             create_makes_a_new_file_only},
    {"a plain name is its own target",           a_plain_name_is_its_own_target},
    {"links lead to the file they name",         links_lead_to_the_file_they_name},
    {"a dangling link leads to its name",        a_dangling_link_leads_to_the_name_it_holds},
    {"a loop of links leads nowhere",            a_loop_of_links_leads_nowhere},
    {"another file is not this one",             another_file_is_not_this_one},
    {"names of a file are counted",              names_of_a_file_are_counted},
    {"a temporary takes a free name only",       a_temporary_takes_a_free_name_only},
    {"replace puts new contents in one step",    replace_puts_the_new_contents_in_one_step},
    {"place-new takes only a free name",         place_new_takes_only_a_free_name},
    {"in place writes over and cuts",            in_place_writes_over_and_cuts},
    {"the update lock is held and given up",     the_update_lock_is_held_and_given_up},
    {"a directory is made once",                 a_directory_is_made_once},
};
// clang-format on

}  // namespace

// Exits with 2 on a wrong count of arguments, 1 if any row failed, and 0 otherwise, so skipped
// rows alone do not fail the run.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: store_contract DIRECTORY DEVICE\n");
        return 2;
    }
    folder = argv[1];
    device = argv[2];
    std::error_code error;
    // Clears what an interrupted run may have left, since the rows expect their names to be free.
    // With the error argument a folder that is not there raises no exception.
    fs::remove_all(folder, error);
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    int index = 0;
    for (const Row& row : ROWS) {
        // Counted up before use, so the first row works in DIRECTORY/1. The folder must be set and
        // made before row.run(), because path_of builds on it.
        row_folder = (fs::path(folder) / std::to_string(++index)).string();
        fs::create_directories(row_folder, error);
        // Reset so that a row cannot be reported with the text of an earlier failure.
        failure = "";
        switch (row.run()) {
        case PASSED:
            ++passed;
            std::printf("ok      %s\n", row.name);
            break;
        case FAILED:
            ++failed;
            std::printf("FAILED  %s: %s\n", row.name, failure);
            break;
        case SKIPPED:
            ++skipped;
            std::printf("skipped %s: the system cannot make its fixture\n", row.name);
            break;
        }
    }
    fs::remove_all(folder, error);
    std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    return failed == 0 ? 0 : 1;
}
