// Runs the game in its own console the way a shell would, with console modes of its
// own choosing, and reports what the modes are after the game has ended:
//   console_probe GAME   prints "before IN OUT after IN OUT exit CODE" and "normal"
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Interrupts are the game's: the probe lives on to report.
BOOL WINAPI stay(DWORD) { return TRUE; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    SetConsoleCtrlHandler(stay, TRUE);
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    // Modes a game would not choose: no echo, no escape processing, no wrap.
    SetConsoleMode(in, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT);
    SetConsoleMode(out, ENABLE_PROCESSED_OUTPUT);
    DWORD in_before = 0;
    DWORD out_before = 0;
    GetConsoleMode(in, &in_before);
    GetConsoleMode(out, &out_before);
    std::string line = std::string("\"") + argv[1] + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    DWORD code = 0xFFFFFFFF;
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    DWORD in_after = 0;
    DWORD out_after = 0;
    GetConsoleMode(in, &in_after);
    GetConsoleMode(out, &out_after);
    char report[128];
    const int length = std::snprintf(report, sizeof report, "before %lx %lx after %lx %lx exit %lx\r\nnormal\r\n",
                                     in_before, out_before, in_after, out_after, code);
    DWORD written = 0;
    WriteConsoleA(out, report, static_cast<DWORD>(length), &written, nullptr);
    return 0;
}
