#pragma once
// Other programs beside the test: the helper of file_helper.cpp, started and waited for.
#include <windows.h>

#include <string>
#include <vector>

// A file beside the test program (the build puts every program in one folder).
inline std::string beside_test(const std::string& name) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string own(path, length);
    return own.substr(0, own.find_last_of("\\/") + 1) + name;
}

inline const std::string FILE_HELPER = beside_test("file_helper.exe");

class Process {
public:
    explicit Process(const std::string& command_line) {
        std::vector<char> line(command_line.begin(), command_line.end());
        line.push_back('\0');
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            handle_ = process.hProcess;
        }
    }
    ~Process() {
        if (handle_ != nullptr) {
            if (WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT) {
                TerminateProcess(handle_, 99);
            }
            CloseHandle(handle_);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return handle_ != nullptr; }
    bool running() const { return handle_ != nullptr && WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT; }
    // The exit code, or -1 when it has not ended within the time.
    long wait(DWORD milliseconds = 20000) {
        if (handle_ == nullptr || WaitForSingleObject(handle_, milliseconds) != WAIT_OBJECT_0) {
            return -1;
        }
        DWORD code = 0;
        GetExitCodeProcess(handle_, &code);
        return static_cast<long>(code);
    }

private:
    HANDLE handle_ = nullptr;
};

inline std::string helper(const std::string& arguments) { return "\"" + FILE_HELPER + "\" " + arguments; }

// A manual-reset event of a name of its own, for a signal between the test and its
// helpers: set() by this program, or by a helper given name() (file_helper's set_event).
class NamedEvent {
public:
    NamedEvent()
        : name_("dukalo-test-event-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count_++)) {
        event_ = CreateEventA(nullptr, TRUE, FALSE, name_.c_str());
    }
    ~NamedEvent() { CloseHandle(event_); }
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;
    const std::string& name() const { return name_; }
    void set() { SetEvent(event_); }
    // True once it is set, false when the time limit passes first.
    bool wait(DWORD milliseconds = 20000) const { return WaitForSingleObject(event_, milliseconds) == WAIT_OBJECT_0; }

private:
    static inline int count_ = 0;
    std::string name_;
    HANDLE event_;
};
