#pragma once

// Returns when the console can show the escape sequences: the terminal interprets
// them itself, or the configuration file "c:\config.sys" mentions the ANSI driver.
// Otherwise it explains what is missing and ends the program with status 0.
void check_display_driver();
