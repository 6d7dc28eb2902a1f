#pragma once
// The functions of the page that runs the program (web/library.js, over web/page.js).
// Those marked "waits" suspend the program and give the page back to the browser until
// the page answers.
#include <cstdint>

extern "C" {

// One write of the program's output to the page's terminal.
void dukalo_terminal_write(const char* bytes, int32_t length);
// Waits: the next typed line, or what is left of it, up to capacity bytes; 0 at the
// end of input.
int32_t dukalo_terminal_read(char* bytes, int32_t capacity);
// The error output, shown on the same terminal.
void dukalo_error_write(const char* bytes, int32_t length);

// The language the page shows the game in ("en", "hr"), up to capacity bytes: how many.
int32_t dukalo_language(char* bytes, int32_t capacity);

// Hours, minutes, seconds and hundredths of the page's clock.
void dukalo_time_of_day(int32_t* fields);
// Waits: the milliseconds pass on the page's clock.
void dukalo_sleep(int32_t milliseconds);
// Waits: the first byte of the next key typed on the page's terminal within the
// milliseconds of the page's clock, or -1 when none came (a replay's keys).
int32_t dukalo_key(int32_t milliseconds);

// Waits: 1 once the exclusive lock of the name, shared by every tab of the site, is
// held; 0 when the browser has no locks to give.
int32_t dukalo_lock(const char* name);
void dukalo_unlock(const char* name);
// Waits: the file at the path takes the contents stored under its name by any tab.
void dukalo_store_refresh(const char* path);
// Waits: the whole file at the path is stored under its name in one step: 0, or
// STORE_FULL, or STORE_REFUSED.
int32_t dukalo_store_save(const char* path);
}

inline constexpr int32_t STORE_FULL = 1;
inline constexpr int32_t STORE_REFUSED = 2;
