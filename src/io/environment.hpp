#pragma once
// The process environment, read in this one place.

struct Environment {
    // Each is null when the variable is unset.
    const char* term;
    // The command interpreter for lines typed at a pause.
    const char* comspec;
};

// Read once, at the first call.
const Environment& environment();

// True when TERM names a terminal, with any value but "dumb": such a terminal
// interprets the escape sequences itself, with no console driver to load.
bool term_names_terminal();
