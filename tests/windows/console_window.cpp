// Runs the game in the console it is started in (a console window of its own, from
// "wine start"), types at it through the console's input and reads its screen back
// through the console's cells, as a player sees it:
//   console_window OUT GAME PROMPT=LINE...
// For each step it waits until the window's top 25 rows show PROMPT, writes the screen
// to OUT, then types LINE and Enter; when the game has ended, the screen again and
// "exit CODE". A screen is "screen", its 25 rows as UTF-8, then for each row its cells'
// attributes (two hex digits each).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr int ROWS = 25;
constexpr int COLUMNS = 80;
constexpr DWORD STEP_LIMIT_MILLISECONDS = 20000;

CHAR_INFO cells[ROWS * COLUMNS];

bool read_cells(HANDLE out) {
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (GetConsoleScreenBufferInfo(out, &screen) == 0) {
        return false;
    }
    SMALL_RECT region{screen.srWindow.Left, screen.srWindow.Top, static_cast<SHORT>(screen.srWindow.Left + COLUMNS - 1),
                      static_cast<SHORT>(screen.srWindow.Top + ROWS - 1)};
    return ReadConsoleOutputW(out, cells, COORD{COLUMNS, ROWS}, COORD{0, 0}, &region) != 0;
}

std::string row_text(int row) {
    std::wstring wide;
    for (int column = 0; column < COLUMNS; ++column) {
        wide += cells[row * COLUMNS + column].Char.UnicodeChar;
    }
    char bytes[COLUMNS * 4];
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), COLUMNS, bytes, sizeof bytes, nullptr, nullptr);
    return std::string(bytes, length > 0 ? static_cast<size_t>(length) : 0);
}

void write_screen(FILE* report) {
    std::fprintf(report, "screen\n");
    for (int row = 0; row < ROWS; ++row) {
        std::fprintf(report, "%s\n", row_text(row).c_str());
    }
    for (int row = 0; row < ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            std::fprintf(report, "%02x", cells[row * COLUMNS + column].Attributes & 0xFF);
        }
        std::fprintf(report, "\n");
    }
}

bool shows(HANDLE out, const std::string& text) {
    if (!read_cells(out)) {
        return false;
    }
    for (int row = 0; row < ROWS; ++row) {
        if (row_text(row).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void type(HANDLE in, const std::string& line) {
    const std::string keys = line + "\r";
    for (const char key : keys) {
        INPUT_RECORD events[2]{};
        for (int k = 0; k < 2; ++k) {
            events[k].EventType = KEY_EVENT;
            events[k].Event.KeyEvent.bKeyDown = k == 0;
            events[k].Event.KeyEvent.wRepeatCount = 1;
            events[k].Event.KeyEvent.wVirtualKeyCode = key == '\r' ? VK_RETURN : 0;
            events[k].Event.KeyEvent.uChar.UnicodeChar = static_cast<unsigned char>(key);
        }
        DWORD written = 0;
        WriteConsoleInputW(in, events, 2, &written);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    FILE* report = std::fopen(argv[1], "wb");
    if (report == nullptr) {
        return 4;
    }
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string line = std::string("\"") + argv[2] + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) == 0) {
        return 3;
    }
    bool steps_done = true;
    for (int k = 3; k < argc && steps_done; ++k) {
        const std::string step = argv[k];
        const size_t equals = step.find('=');
        const std::string prompt = step.substr(0, equals);
        // The prompt on the screen is the signal; the game reads soon after.
        const DWORD start = GetTickCount();
        while (!shows(out, prompt)) {
            if (GetTickCount() - start > STEP_LIMIT_MILLISECONDS ||
                WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
                steps_done = false;
                break;
            }
        }
        if (steps_done) {
            write_screen(report);
            type(in, equals == std::string::npos ? "" : step.substr(equals + 1));
        }
    }
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(process.hProcess, STEP_LIMIT_MILLISECONDS) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        TerminateProcess(process.hProcess, 99);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    read_cells(out);
    write_screen(report);
    std::fprintf(report, "exit %lx%s\n", code, steps_done ? "" : " (a prompt never came)");
    std::fclose(report);
    return 0;
}
