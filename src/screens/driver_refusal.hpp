#pragma once
// The start-up check's refusal: why the game cannot start without the console driver,
// then the system's advice.

// C:\CONFIG.SYS is missing.
void show_missing_config();
// It names no ANSI driver.
void show_missing_driver();
