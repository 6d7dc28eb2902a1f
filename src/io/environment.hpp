#pragma once
// The process environment, read in this one place.
#include "io/record.hpp"

struct Environment {
    // Each is null when the variable is unset.
    const char* term;
    // The command interpreter for lines typed at a pause.
    const char* comspec;
    // Where the installed game keeps the user's files (the XDG base directories).
    const char* xdg_data_home;
    const char* home;
};

// Read once, at the first call.
const Environment& environment();

// True when TERM names a terminal, with any value but "dumb": such a terminal
// interprets the escape sequences itself, with no console driver to load.
bool term_names_terminal();

// XDG_DATA_HOME when it is an absolute path; empty when unset, empty or relative
// (the XDG base directories say a relative one is to be ignored).
Text xdg_data_home();
// HOME, empty when unset.
Text home_directory();
