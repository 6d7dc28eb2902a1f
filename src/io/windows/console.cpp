// The console device on Windows: the console's own escape processing and line input,
// UTF-16 both ways, the control handler, and the interpreter run as "COMSPEC /c LINE".
// Redirected input and output are the same UTF-8 byte stream as on other systems.
#define WIN32_LEAN_AND_MEAN
#include "io/console.hpp"

#include <io.h>
#include <windows.h>

#include <cstring>

#include "io/system.hpp"
#include "io/testing.hpp"
#include "io/typed_input.hpp"
#include "io/windows/cell_console.hpp"
#include "io/windows/write_all.hpp"

namespace {

// One screen update is at most the console layer's buffer; UTF-8 never takes fewer
// bytes than UTF-16 takes units, so a chunk of this many bytes converts whole.
constexpr int32_t WIDE_CAPACITY = 32768;
constexpr int32_t TYPED_CAPACITY = 512;
// Three UTF-8 bytes a unit at most (a surrogate pair gives four for two).
constexpr int32_t TYPED_BYTES_CAPACITY = 3 * TYPED_CAPACITY;
constexpr int32_t COMMAND_CAPACITY = 2048;
constexpr wchar_t CONTROL_Z = 26;
// The way-out text and the line end after it.
constexpr int32_t LEAVING_LINE_CAPACITY = LEAVING_TEXT_CAPACITY + 2;
// What Windows gives a console program that an interrupt ends.
constexpr UINT INTERRUPTED_EXIT = STATUS_CONTROL_C_EXIT;

HANDLE in_handle = INVALID_HANDLE_VALUE;
HANDLE out_handle = INVALID_HANDLE_VALUE;
bool in_is_console = false;
bool out_is_console = false;

// The console does not process escape sequences: it is drawn through its cells.
bool cell_mode = false;

bool modes_saved = false;
DWORD saved_in_mode = 0;
DWORD saved_out_mode = 0;
bool out_mode_saved = false;

// While a command runs, interrupts are its business, not the game's.
volatile LONG command_running = 0;

wchar_t wide[WIDE_CAPACITY];

wchar_t typed[TYPED_CAPACITY];
char typed_bytes[TYPED_BYTES_CAPACITY];
int32_t typed_start = 0;
int32_t typed_end = 0;
// The next typed character begins a line: Ctrl-Z there ends the input.
bool at_line_start = true;
bool input_over = false;

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

// The console's handles, input and output.
struct ConsoleHandles {
    HANDLE in;
    HANDLE out;
};

void look_at_handles(ConsoleHandles handles) {
    in_handle = handles.in;
    out_handle = handles.out;
    in_is_console = is_console(in_handle);
    out_is_console = is_console(out_handle);
    typed_start = typed_end = 0;
    at_line_start = true;
    input_over = false;
}

// Every unit to the console, again after a partial write.
int write_console(const wchar_t* units, int32_t count) {
    while (count > 0) {
        DWORD done = 0;
        if (WriteConsoleW(out_handle, units, static_cast<DWORD>(count), &done, nullptr) == 0) {
            return static_cast<int>(GetLastError());
        }
        if (done == 0) {
            return ERROR_WRITE_FAULT;
        }
        units += done;
        count -= static_cast<int32_t>(done);
    }
    return 0;
}

int write_bytes(HANDLE handle, const char* bytes, int64_t length) {
    return static_cast<int>(write_all(handle, -1, bytes, length, 0x40000000));
}

// Where a chunk of UTF-8 may end: not inside a character's sequence.
int32_t whole_characters(const char* bytes, int32_t length) {
    int32_t end = length;
    int32_t back = 0;
    while (back < 3 && end > 0 && (static_cast<unsigned char>(bytes[end - 1]) & 0xC0) == 0x80) {
        --end;
        ++back;
    }
    if (end > 0 && static_cast<unsigned char>(bytes[end - 1]) >= 0xC0) {
        const unsigned char lead = static_cast<unsigned char>(bytes[end - 1]);
        const int32_t needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        return needed == back ? length : end - 1;
    }
    return length;
}

void restore_modes() {
    if (modes_saved) {
        SetConsoleMode(in_handle, saved_in_mode);
    }
    if (out_mode_saved) {
        SetConsoleMode(out_handle, saved_out_mode);
    }
}

BOOL WINAPI on_control(DWORD event) {
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && command_running != 0) {
        return TRUE;
    }
    // What is collected is dropped; the console is left as the program found it, the
    // cursor on a fresh line. The text is ASCII: one unit a byte. Drawn through its cells,
    // the console keeps its attributes: a line end is all.
    static wchar_t leaving[LEAVING_LINE_CAPACITY];
    static char bytes[LEAVING_LINE_CAPACITY];
    const Text text = cell_mode ? Text("", 0) : console_leaving_text();
    int32_t count = 0;
    for (int32_t k = 0; k < text.length && count < LEAVING_TEXT_CAPACITY; ++k) {
        bytes[count++] = text.bytes[k];
    }
    bytes[count++] = '\r';
    bytes[count++] = '\n';
    if (out_is_console) {
        for (int32_t k = 0; k < count; ++k) {
            leaving[k] = static_cast<unsigned char>(bytes[k]);
        }
        (void)write_console(leaving, count);
    } else {
        (void)write_bytes(out_handle, bytes, count);
    }
    restore_modes();
    ExitProcess(INTERRUPTED_EXIT);
}

void set_modes() {
    if (modes_saved) {
        DWORD line_mode = saved_in_mode | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
        line_mode &= ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_INPUT);
        SetConsoleMode(in_handle, line_mode);
    }
    if (out_mode_saved) {
        SetConsoleMode(out_handle, saved_out_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

// Typed UTF-16 from the console as UTF-8 in typed_bytes; false at the end of input.
bool read_typed() {
    for (;;) {
        DWORD got = 0;
        if (ReadConsoleW(in_handle, typed, TYPED_CAPACITY, &got, nullptr) == 0) {
            // An interrupt aborts the read; its handler ends the program meanwhile.
            if (GetLastError() == ERROR_OPERATION_ABORTED) {
                Sleep(10);
                continue;
            }
            return false;
        }
        if (got == 0) {
            Sleep(10);
            continue;
        }
        if (at_line_start && typed[0] == CONTROL_Z) {
            return false;
        }
        at_line_start = typed[got - 1] == L'\n';
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, typed, static_cast<int>(got), typed_bytes,
                                              TYPED_BYTES_CAPACITY, nullptr, nullptr);
        if (bytes <= 0) {
            return false;
        }
        typed_start = 0;
        typed_end = bytes;
        if (cell_mode) {
            cell_console_echoed(typed_bytes, bytes);
        }
        return true;
    }
}

// Redirected input: the bytes as they come, up to a Ctrl-Z that begins a line.
int32_t read_redirected(char* bytes, int32_t capacity) {
    DWORD got = 0;
    if (ReadFile(in_handle, bytes, static_cast<DWORD>(capacity), &got, nullptr) == 0) {
        const DWORD error = GetLastError();
        return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -1;
    }
    for (DWORD k = 0; k < got; ++k) {
        if (at_line_start && bytes[k] == CONTROL_Z) {
            input_over = true;
            return static_cast<int32_t>(k);
        }
        at_line_start = bytes[k] == '\n';
    }
    return static_cast<int32_t>(got);
}

// The ANSI code page's text (what the C library's environment holds) as UTF-16.
int32_t widen(UINT code_page, const char* text, wchar_t* out, int32_t capacity) {
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0) {
        return 0;
    }
    const int count = MultiByteToWideChar(code_page, 0, text, length, out, capacity);
    return count > 0 ? count : -1;
}

}  // namespace

void system_console_start(ConsoleFacts& facts) {
    look_at_handles(ConsoleHandles{GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE)});
    // Characters reach the console as UTF-16, whatever its code page.
    facts.locale_is_cp437 = false;
    facts.interprets_escapes = false;
    if (in_is_console && GetConsoleMode(in_handle, &saved_in_mode) != 0) {
        modes_saved = true;
    }
    if (out_is_console && GetConsoleMode(out_handle, &saved_out_mode) != 0) {
        out_mode_saved = true;
    }
    SetConsoleCtrlHandler(on_control, TRUE);
    set_modes();
    DWORD mode = 0;
    if (out_mode_saved && GetConsoleMode(out_handle, &mode) != 0 && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
        facts.interprets_escapes = true;
    }
    // A console may accept escape processing and still show the sequences as text (wine's
    // console window): one that processes them does not move the cursor for one. One that
    // does, or refuses the mode (before Windows 10), is drawn through its cells from the
    // screen model, and so interprets the sequences as the PC's driver did.
    if (out_is_console && (!facts.interprets_escapes || !console_processes_sequences(out_handle))) {
        cell_mode = true;
        facts.interprets_escapes = true;
        cell_console_start(out_handle);
    }
    // Left to the environment (WT_SESSION for Windows Terminal, DUKALO_40COL): the
    // console host's drawing of double-width lines cannot be checked here, and wine's
    // console lays the rows out wrongly after them.
    facts.draws_double_width = false;
    const WindowSize size = system_console_size();
    facts.rows = size.rows;
    facts.columns = size.columns;
}

WindowSize system_console_size() {
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (out_is_console && GetConsoleScreenBufferInfo(out_handle, &screen) != 0) {
        return WindowSize{screen.srWindow.Bottom - screen.srWindow.Top + 1,
                          screen.srWindow.Right - screen.srWindow.Left + 1};
    }
    return WindowSize{0, 0};
}

// The console keeps its window's contents across a resize, and a console program is
// never stopped: the screen is never lost, and the console keeps what was typed.
bool system_console_screen_lost() { return false; }

int32_t system_console_take_typed(char* /*bytes*/, int32_t /*capacity*/, bool& /*ended*/) { return 0; }

void system_keyboard_input(KeyboardInput /*input*/) {
    // The console echoes a line only while ReadConsole reads it: keys typed ahead wait
    // unseen in its input buffer and show as the next read takes them.
}

void system_console_edit_keys(EditKeys& /*keys*/) {
    // The console edits its lines itself.
}

void system_console_attach(ConsoleFiles files) {
    // The C library gives a descriptor's handle as a number.
    // NOLINTBEGIN(performance-no-int-to-ptr)
    look_at_handles(ConsoleHandles{reinterpret_cast<HANDLE>(_get_osfhandle(files.in_fd)),
                                   reinterpret_cast<HANDLE>(_get_osfhandle(files.out_fd))});
    // NOLINTEND(performance-no-int-to-ptr)
}

int system_console_write(const char* bytes, int64_t length) {
    if (!out_is_console) {
        return write_bytes(out_handle, bytes, length);
    }
    if (cell_mode) {
        return cell_console_write(out_handle, bytes, length);
    }
    while (length > 0) {
        const int32_t most = length > WIDE_CAPACITY ? WIDE_CAPACITY : static_cast<int32_t>(length);
        int32_t chunk = most == length ? most : whole_characters(bytes, most);
        if (chunk == 0) {
            chunk = most;
        }
        const int units = MultiByteToWideChar(CP_UTF8, 0, bytes, chunk, wide, WIDE_CAPACITY);
        if (units <= 0) {
            return static_cast<int>(GetLastError());
        }
        const int error = write_console(wide, units);
        if (error != 0) {
            return error;
        }
        bytes += chunk;
        length -= chunk;
    }
    return 0;
}

int32_t system_console_read(char* bytes, int32_t capacity) {
    if (input_over) {
        return 0;
    }
    if (!in_is_console) {
        return read_redirected(bytes, capacity);
    }
    if (typed_start == typed_end && !read_typed()) {
        input_over = true;
        return 0;
    }
    const int32_t left = typed_end - typed_start;
    const int32_t given = left < capacity ? left : capacity;
    std::memcpy(bytes, typed_bytes + typed_start, static_cast<size_t>(given));
    typed_start += given;
    return given;
}

void system_keyboard_restore() { restore_modes(); }

void system_keyboard_line_mode() { set_modes(); }

void system_keyboard_key_mode() {
    if (modes_saved) {
        DWORD key_mode = saved_in_mode | ENABLE_PROCESSED_INPUT;
        key_mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
        SetConsoleMode(in_handle, key_mode);
    }
}

int32_t system_console_key(int32_t milliseconds) {
    // Input from a file or a pipe gives no keys: the replay goes on by itself.
    if (!in_is_console) {
        return -2;
    }
    if (WaitForSingleObject(in_handle, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0) {
        return -1;
    }
    INPUT_RECORD record{};
    DWORD count = 0;
    if (ReadConsoleInputW(in_handle, &record, 1, &count) == 0 || count != 1) {
        return -2;
    }
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    if (record.EventType != KEY_EVENT || key.bKeyDown == 0 || key.uChar.UnicodeChar == 0) {
        return -1;
    }
    return key.uChar.UnicodeChar < 0x80 ? static_cast<int32_t>(key.uChar.UnicodeChar) : ' ';
}

void system_run_command(const char* interpreter, const char* line) {
    // "COMSPEC" /c LINE: the interpreter's name is quoted, the line given as typed.
    static wchar_t command[COMMAND_CAPACITY];
    int32_t length = 0;
    command[length++] = L'"';
    const int32_t name = widen(CP_ACP, interpreter, command + length, COMMAND_CAPACITY / 2);
    if (name <= 0) {
        return;
    }
    length += name;
    static constexpr wchar_t SWITCH[] = L"\" /c ";
    for (const wchar_t* s = SWITCH; *s != L'\0'; ++s) {
        command[length++] = *s;
    }
    const int32_t typed_line = widen(CP_UTF8, line, command + length, COMMAND_CAPACITY - length - 1);
    if (typed_line < 0) {
        return;
    }
    length += typed_line;
    command[length] = L'\0';

    // The command gets the game's own input and output, redirected or not.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_handle;
    startup.hStdOutput = out_handle;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    SetHandleInformation(in_handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(out_handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(startup.hStdError, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process{};
    InterlockedExchange(&command_running, 1);
    if (CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) != 0) {
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    InterlockedExchange(&command_running, 0);
}

void system_error_write(const char* bytes, int32_t length) {
    (void)write_bytes(GetStdHandle(STD_ERROR_HANDLE), bytes, length);
}

int system_output_write(const char* bytes, int32_t length) {
    return write_bytes(GetStdHandle(STD_OUTPUT_HANDLE), bytes, length);
}

void system_exit(int status) {
    restore_modes();
    ExitProcess(static_cast<UINT>(status));
}
