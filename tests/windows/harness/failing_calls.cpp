#include "harness/failing_calls.hpp"

#include <map>
#include <stdexcept>
#include <utility>

// The program's import slots: each holds the address its calls of the function go to.
extern "C" {
// The linker's import symbols, declared as plain pointers so that their contents can be read and
// replaced. Calls made by other modules use slots of their own and are not affected.
extern void* __imp_CreateFileW;
extern void* __imp_WriteFile;
extern void* __imp_ReadFile;
extern void* __imp_WriteConsoleW;
extern void* __imp_ReadConsoleW;
extern void* __imp_FlushFileBuffers;
extern void* __imp_MoveFileExW;
extern void* __imp_DeleteFileW;
extern void* __imp_GetFileSizeEx;
extern void* __imp_GetFileInformationByHandle;
extern void* __imp_SetFileInformationByHandle;
extern void* __imp_CreateMutexW;
extern void* __imp_WaitForSingleObject;
extern void* __imp_GetConsoleMode;
extern void* __imp_SetConsoleMode;
extern void* __imp_GetConsoleScreenBufferInfo;
extern void* __imp_GetStdHandle;
extern void* __imp_SetConsoleCtrlHandler;
extern void* __imp_ExitProcess;
}

namespace {

// The one armed fault. The position is an absolute count since the counts were last cleared, not a
// distance from now, and error 0 asks for half a transfer. The default matches no call, since
// decide() counts from 1.
struct Fault {
    std::string kind;
    long at = 0;
    DWORD error = 0;
};

// The name whose opens count as "open_of" besides "open".
std::wstring open_of_name;

// An empty end matches nothing, so no open counts as "open_of" until fail_open_of gives a name.
// The comparison is case-sensitive, and a null name is taken as empty.
bool ends_with(const wchar_t* name, const std::wstring& end) {
    const std::wstring whole = name != nullptr ? name : L"";
    return !end.empty() && whole.size() >= end.size() && whole.compare(whole.size() - end.size(), end.size(), end) == 0;
}

Fault fault;
std::map<std::string, long> counts;

struct Before {
    std::string kind;
    long at = 0;
    std::function<void()> action;
};
Before before;
std::wstring mutexes;

struct FakeConsole {
    HANDLE in = nullptr;
    HANDLE out = nullptr;
    std::wstring typed;
    size_t taken = 0;
    std::wstring written;
    DWORD in_mode = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
    DWORD out_mode = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    SHORT rows = 25;
    SHORT columns = 80;
};
FakeConsole console;
PHANDLER_ROUTINE handler = nullptr;

enum class Act { PASS, FAIL, HALF };

Act decide(const std::string& kind) {
    const long n = ++counts[kind];
    if (kind == before.kind && n == before.at) {
        // The action is copied and the global cleared before it runs: it may arm another
        // before_call, which clearing afterwards would wipe, and its own system calls cannot start
        // it again. The fault is compared after it, with n as taken before it.
        const std::function<void()> action = before.action;
        before = Before{};
        action();
    }
    if (kind != fault.kind || n != fault.at) {
        return Act::PASS;
    }
    if (fault.error == 0) {
        return Act::HALF;
    }
    SetLastError(fault.error);
    return Act::FAIL;
}

// Size 5 gives 2 and size 1 stays 1, so a shortened transfer still asks for something; 0 stays 0.
DWORD half(DWORD size) { return size > 1 ? size / 2 : size; }

// Without a fake console both its handles are null, so a null handle has to be ruled out first.
bool faked(HANDLE handle) { return handle != nullptr && (handle == console.in || handle == console.out); }

// The real function, as the slot held it before the stand-in took its place.
template <typename Function>
struct Real {
    Function function = nullptr;
};

#define STAND_IN(name) Real<decltype(&name)> real_##name

STAND_IN(CreateFileW);
STAND_IN(WriteFile);
STAND_IN(ReadFile);
STAND_IN(WriteConsoleW);
STAND_IN(ReadConsoleW);
STAND_IN(FlushFileBuffers);
STAND_IN(MoveFileExW);
STAND_IN(DeleteFileW);
STAND_IN(GetFileSizeEx);
STAND_IN(GetFileInformationByHandle);
STAND_IN(SetFileInformationByHandle);
STAND_IN(CreateMutexW);
STAND_IN(WaitForSingleObject);
STAND_IN(GetConsoleMode);
STAND_IN(SetConsoleMode);
STAND_IN(GetConsoleScreenBufferInfo);
STAND_IN(GetStdHandle);
STAND_IN(SetConsoleCtrlHandler);
STAND_IN(ExitProcess);

HANDLE WINAPI stand_in_CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                   DWORD disposition, DWORD flags, HANDLE model) {
    // An open that fails here is not offered to "open_of" and is not counted there; one that
    // passes and has a matching name adds to both counts.
    const bool failed = decide("open") == Act::FAIL;
    if (failed || (ends_with(name, open_of_name) && decide("open_of") == Act::FAIL)) {
        return INVALID_HANDLE_VALUE;
    }
    return real_CreateFileW.function(name, access, share, security, disposition, flags, model);
}

BOOL WINAPI stand_in_WriteFile(HANDLE handle, LPCVOID bytes, DWORD size, LPDWORD done, LPOVERLAPPED at) {
    const Act act = decide("write");
    if (act == Act::FAIL) {
        return FALSE;
    }
    return real_WriteFile.function(handle, bytes, act == Act::HALF ? half(size) : size, done, at);
}

BOOL WINAPI stand_in_ReadFile(HANDLE handle, LPVOID bytes, DWORD size, LPDWORD done, LPOVERLAPPED at) {
    const Act act = decide("read");
    if (act == Act::FAIL) {
        return FALSE;
    }
    return real_ReadFile.function(handle, bytes, act == Act::HALF ? half(size) : size, done, at);
}

BOOL WINAPI stand_in_WriteConsoleW(HANDLE handle, const VOID* units, DWORD count, LPDWORD done, LPVOID reserved) {
    const Act act = decide("console_write");
    if (act == Act::FAIL) {
        return FALSE;
    }
    const DWORD given = act == Act::HALF ? half(count) : count;
    if (!faked(handle)) {
        return real_WriteConsoleW.function(handle, units, given, done, reserved);
    }
    console.written.append(static_cast<const wchar_t*>(units), given);
    *done = given;
    return TRUE;
}

BOOL WINAPI stand_in_ReadConsoleW(HANDLE handle, LPVOID units, DWORD capacity, LPDWORD got, LPVOID control) {
    const Act act = decide("console_read");
    if (act == Act::FAIL) {
        return FALSE;
    }
    if (!faked(handle)) {
        return real_ReadConsoleW.function(handle, units, capacity, got, control);
    }
    if (console.taken == console.typed.size()) {
        SetLastError(ERROR_BROKEN_PIPE);
        return FALSE;
    }
    // A line at a time, as the console's line input gives it.
    const size_t end = console.typed.find(L'\n', console.taken);
    // With "ab\r\ncd" typed, the first read finds the line feed at index 3 and counts 4 units. A
    // capacity of 2 cuts that to 2, and the next read goes on from the "\r\n" because taken moves
    // only by what was given.
    size_t count = (end == std::wstring::npos ? console.typed.size() : end + 1) - console.taken;
    count = count < capacity ? count : capacity;
    if (act == Act::HALF && count > 1) {
        count /= 2;
    }
    console.typed.copy(static_cast<wchar_t*>(units), count, console.taken);
    console.taken += count;
    *got = static_cast<DWORD>(count);
    return TRUE;
}

BOOL WINAPI stand_in_FlushFileBuffers(HANDLE handle) {
    return decide("flush") == Act::FAIL ? FALSE : real_FlushFileBuffers.function(handle);
}

BOOL WINAPI stand_in_MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    return decide("move") == Act::FAIL ? FALSE : real_MoveFileExW.function(from, to, flags);
}

BOOL WINAPI stand_in_DeleteFileW(LPCWSTR name) {
    return decide("delete_file") == Act::FAIL ? FALSE : real_DeleteFileW.function(name);
}

BOOL WINAPI stand_in_GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size) {
    return decide("size") == Act::FAIL ? FALSE : real_GetFileSizeEx.function(handle, size);
}

BOOL WINAPI stand_in_GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information) {
    return decide("identity") == Act::FAIL ? FALSE : real_GetFileInformationByHandle.function(handle, information);
}

BOOL WINAPI stand_in_SetFileInformationByHandle(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS what, LPVOID information,
                                                DWORD size) {
    // The class picks the kind, so a test can fail the cutting of a file without touching its
    // other changes. Classes not named here share "set_information".
    const char* kind = what == FileEndOfFileInfo     ? "cut"
                       : what == FileAllocationInfo  ? "reserve"
                       : what == FileDispositionInfo ? "dispose"
                       : what == FileBasicInfo       ? "attributes"
                                                     : "set_information";
    return decide(kind) == Act::FAIL ? FALSE
                                     : real_SetFileInformationByHandle.function(handle, what, information, size);
}

HANDLE WINAPI stand_in_CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL owned, LPCWSTR name) {
    mutexes += (name != nullptr ? std::wstring(name) : std::wstring(L"<none>")) + L"\n";
    return decide("mutex") == Act::FAIL ? nullptr : real_CreateMutexW.function(security, owned, name);
}

DWORD WINAPI stand_in_WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return decide("wait") == Act::FAIL ? WAIT_FAILED : real_WaitForSingleObject.function(handle, milliseconds);
}

BOOL WINAPI stand_in_GetConsoleMode(HANDLE handle, LPDWORD mode) {
    if (!faked(handle)) {
        return real_GetConsoleMode.function(handle, mode);
    }
    *mode = handle == console.in ? console.in_mode : console.out_mode;
    return TRUE;
}

BOOL WINAPI stand_in_SetConsoleMode(HANDLE handle, DWORD mode) {
    if (!faked(handle)) {
        return real_SetConsoleMode.function(handle, mode);
    }
    (handle == console.in ? console.in_mode : console.out_mode) = mode;
    return TRUE;
}

BOOL WINAPI stand_in_GetConsoleScreenBufferInfo(HANDLE handle, PCONSOLE_SCREEN_BUFFER_INFO information) {
    if (!faked(handle)) {
        return real_GetConsoleScreenBufferInfo.function(handle, information);
    }
    *information = CONSOLE_SCREEN_BUFFER_INFO{};
    // COORD takes the width first, and the window's corners are inclusive: 25 rows of 80 columns
    // give right 79 and bottom 24.
    information->dwSize = COORD{console.columns, console.rows};
    information->srWindow =
        SMALL_RECT{0, 0, static_cast<SHORT>(console.columns - 1), static_cast<SHORT>(console.rows - 1)};
    return TRUE;
}

HANDLE WINAPI stand_in_GetStdHandle(DWORD which) {
    if (console.in != nullptr && which == STD_INPUT_HANDLE) {
        return console.in;
    }
    if (console.out != nullptr && which == STD_OUTPUT_HANDLE) {
        return console.out;
    }
    return real_GetStdHandle.function(which);
}

BOOL WINAPI stand_in_SetConsoleCtrlHandler(PHANDLER_ROUTINE routine, BOOL add) {
    // A removal leaves the last added routine in place. The system is told of neither, so its
    // control events do not reach the routine; a test gets it from control_handler() and calls it.
    if (add != FALSE) {
        handler = routine;
    }
    return TRUE;
}

[[noreturn]] VOID WINAPI stand_in_ExitProcess(UINT code) {
    // A run on a fake console ends in the test; any other really ends.
    if (console.in != nullptr) {
        throw ProcessExit{code};
    }
    real_ExitProcess.function(code);
    for (;;) {
    }
}

template <typename Function>
void take_slot(void*& slot, Real<Function>& real, Function stand_in) {
    DWORD old = 0;
    if (VirtualProtect(&slot, sizeof slot, PAGE_READWRITE, &old) == 0) {
        throw std::runtime_error("import table");
    }
    real.function = reinterpret_cast<Function>(slot);
    slot = reinterpret_cast<void*>(stand_in);
}

void install() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
#define TAKE(name) take_slot(__imp_##name, real_##name, &stand_in_##name)
    TAKE(CreateFileW);
    TAKE(WriteFile);
    TAKE(ReadFile);
    TAKE(WriteConsoleW);
    TAKE(ReadConsoleW);
    TAKE(FlushFileBuffers);
    TAKE(MoveFileExW);
    TAKE(DeleteFileW);
    TAKE(GetFileSizeEx);
    TAKE(GetFileInformationByHandle);
    TAKE(SetFileInformationByHandle);
    TAKE(CreateMutexW);
    TAKE(WaitForSingleObject);
    TAKE(GetConsoleMode);
    TAKE(SetConsoleMode);
    TAKE(GetConsoleScreenBufferInfo);
    TAKE(GetStdHandle);
    TAKE(SetConsoleCtrlHandler);
    TAKE(ExitProcess);
#undef TAKE
}

}  // namespace

// The console's handles become null again, so ExitProcess really ends the program from here on.
// The kept control handler is not cleared.
void failing_calls_reset() {
    install();
    fault = Fault{};
    open_of_name.clear();
    counts.clear();
    mutexes.clear();
    before = Before{};
    console = FakeConsole{};
}

void fail_call(const std::string& kind, long at, DWORD error) {
    install();
    // After three writes, at = 1 gives position 4, which the next write reaches. A new fault
    // replaces the one before, also one set by fail_open_of.
    fault = Fault{kind, calls_made(kind) + at, error};
}

void fail_open_of(const std::wstring& name_end, long at, DWORD error) {
    install();
    open_of_name = name_end;
    fault = Fault{"open_of", calls_made("open_of") + at, error};
}

long calls_made(const std::string& kind) {
    const auto found = counts.find(kind);
    return found == counts.end() ? 0 : found->second;
}

void before_call(const std::string& kind, long at, std::function<void()> action) {
    install();
    before = Before{kind, calls_made(kind) + at, std::move(action)};
}

std::wstring mutex_names() { return mutexes; }

void fake_console(HANDLE in, HANDLE out, const std::wstring& typed, SHORT rows, SHORT columns) {
    install();
    // A fresh object puts the modes back to their defaults and forgets earlier output and the
    // reading position, while the counts and an armed fault stay. The handles are not closed here,
    // so they remain the caller's.
    console = FakeConsole{};
    console.in = in;
    console.out = out;
    console.typed = typed;
    console.rows = rows;
    console.columns = columns;
}

std::wstring fake_console_output() { return console.written; }

// An armed fault or action keeps its absolute position while the counts return to 0, so arm them
// after this call.
void fake_console_clear() {
    console.written.clear();
    counts.clear();
}

PHANDLER_ROUTINE control_handler() { return handler; }
