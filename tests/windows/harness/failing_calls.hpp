#pragma once
// The Windows stand-in for the POSIX fault hook: the test program's own import table is
// pointed at stand-ins for the system calls of the store and the console, which pass
// every call on until told to fail the Nth call of one kind with an error of the
// system's (the call does nothing then), or to make it transfer only half of what it
// was asked. It also stands in for a console: handles that the console calls take for
// a console window of a given size, with typed units to read and the written units
// kept, and it keeps the control handler that the program registers and turns the
// program's end into an exception, so that a test can call the handler and look.
#include <windows.h>

#include <functional>
#include <string>

// The kinds, each counted apart:
//   open (CreateFileW), write (WriteFile), read (ReadFile), console_write (WriteConsoleW),
//   console_read (ReadConsoleW), flush (FlushFileBuffers), move (MoveFileExW),
//   delete_file (DeleteFileW), size (GetFileSizeEx), identity (GetFileInformationByHandle),
//   mutex (CreateMutexW), wait (WaitForSingleObject), and SetFileInformationByHandle by
//   its class: cut (the end of file), reserve (the allocation), dispose (delete on
//   close), attributes (the basic information).
// Installs the stand-ins (once) and forgets any fault and count.
void failing_calls_reset();
// The Nth call of the kind from now on (from 1) fails with the error; 0 makes a
// transfer of half (at least one byte or unit).
void fail_call(const std::string& kind, long at, DWORD error);
// The Nth open of a name that ends so (as "open_of") fails with the error.
void fail_open_of(const std::wstring& name_end, long at, DWORD error);
// Calls of the kind since the reset.
long calls_made(const std::string& kind);
// Runs the action once, just before the Nth call of the kind from now on (from 1) is
// passed on or failed: the test acts at a known step of the program's, not after a time.
void before_call(const std::string& kind, long at, std::function<void()> action);
// The names CreateMutexW was given since the reset, one a line.
std::wstring mutex_names();

// The two handles stand for a console's input and its window of rows x columns with
// escape processing on: the console calls on them go to the stand-in, GetStdHandle
// gives them, reads take the typed units (a line, up to its "\r\n", at a time; FALSE
// with ERROR_BROKEN_PIPE once all are taken), and the units written are kept.
void fake_console(HANDLE in, HANDLE out, const std::wstring& typed, SHORT rows, SHORT columns);
// What was written to the fake console since fake_console (or the last clear).
std::wstring fake_console_output();
// The output and the counts of calls start afresh, the fake console kept (after the
// program's start, whose look at the console is not what a test is about).
void fake_console_clear();

// ExitProcess as the stand-in makes it: thrown, with the exit code.
struct ProcessExit {
    UINT code;
};
// The control handler the program registered last, or nullptr.
PHANDLER_ROUTINE control_handler();
