// A second (third, ...) program on the same files, for the Windows tests of the lock
// and the replace, and an interpreter that only logs how it was started:
//   game RELEASE POINTS NAME       waits for the named event (none for "-"), then ends
//                                  a won 7 x 7 game
//   hold NAME READY RELEASE        opens NAME, sets the event READY, waits for the event
//                                  RELEASE, then rewrites NAME as the one record " held"
//   open NAME OUT WAITING          opens NAME, setting the event WAITING as it begins to
//                                  wait for the lock, and copies its first record into OUT
//   crash NAME                     opens NAME, starts a rewrite and dies midway
//   /c ...                         (as COMSPEC) appends its command line to the file
//                                  named by DUKALO_TEST_LOG
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "harness/failing_calls.hpp"
#include "io/console.hpp"
#include "io/record_file.hpp"
#include "io/testing.hpp"
#include "scores/high_scores.hpp"

namespace {

RecordFile file;
Field<79> record;

void wait_for_event(const char* name) {
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name);
    if (event == nullptr) {
        ExitProcess(4);
    }
    WaitForSingleObject(event, 30000);
    CloseHandle(event);
}

void set_event(const char* name) {
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
    if (event == nullptr || SetEvent(event) == 0) {
        ExitProcess(4);
    }
    CloseHandle(event);
}

// The pause after the table gets its Enter from a file of this program's own.
void console_on_typed_enter() {
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    const std::string typed = std::string(folder, length) + "typed-" + std::to_string(GetCurrentProcessId());
    std::ofstream(typed, std::ios::binary) << "\n";
    const int in = _open(typed.c_str(), _O_RDONLY | _O_BINARY);
    const int out = _open("NUL", _O_WRONLY | _O_BINARY);
    console_attach(in, out, ConsoleMode::RAW);
    terminal_reset();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "/c") == 0) {
        const char* log = std::getenv("DUKALO_TEST_LOG");
        std::ofstream(log, std::ios::binary | std::ios::app) << GetCommandLineA() << "\n";
        return 0;
    }
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "game" && argc == 5) {
        console_on_typed_enter();
        if (std::strcmp(argv[2], "-") != 0) {
            wait_for_event(argv[2]);
        }
        const int32_t points = std::atoi(argv[3]);
        Field<8> name;
        const size_t given = std::strlen(argv[4]);
        for (size_t k = 0; k < 8; ++k) {
            name.bytes[k] = k < given ? argv[4][k] : ' ';
        }
        const int32_t n = 7;
        const int32_t computer = 0;
        update_high_scores(Points{points, computer}, n, name);
        console_flush();
        return 0;
    }
    if (command == "hold" && argc == 5) {
        open_existing(file, Text(argv[2], static_cast<int32_t>(std::strlen(argv[2]))));
        set_event(argv[3]);
        wait_for_event(argv[4]);
        rewind_file(file);
        write_file_record(file, {" held"});
        close_file(file);
        return 0;
    }
    if (command == "open" && argc == 5) {
        // The open's one wait is for the update's lock (a mutex): the stand-in of
        // WaitForSingleObject tells the test as the call begins.
        const std::string waiting = argv[4];
        before_call("wait", 1, [waiting] { set_event(waiting.c_str()); });
        open_existing(file, Text(argv[2], static_cast<int32_t>(std::strlen(argv[2]))));
        read_record(file, {read_aw(79, record)}, RETURN_NONE);
        close_file(file);
        std::ofstream(argv[3], std::ios::binary) << std::string(record.bytes, 79);
        return 0;
    }
    if (command == "crash" && argc == 3) {
        open_existing(file, Text(argv[2], static_cast<int32_t>(std::strlen(argv[2]))));
        rewind_file(file);
        write_file_record(file, {" half"});
        ExitProcess(3);
    }
    return 2;
}
