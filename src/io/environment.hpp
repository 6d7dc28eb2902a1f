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
    // Set by terminals that draw double-width lines: xterm, Konsole, Windows Terminal;
    // TERM_PROGRAM names WezTerm, mintty and Terminal.app among others.
    const char* xterm_version;
    const char* konsole_version;
    const char* wt_session;
    const char* term_program;
    // Set inside tmux and screen, which swallow double-width lines.
    const char* tmux;
    const char* sty;
    // "1" or "0": the 40-column screens at double width or not, whatever the terminal.
    const char* dukalo_40col;
    // "1": the reader's plain lines instead of the screens, for launchers that pass no option.
    const char* dukalo_reader;
    // The language of the texts: a list of languages, and the locale's variables.
    const char* language;
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
};

// Read once, at the first call.
const Environment& environment();

// True when TERM names a terminal, with any value but "dumb": such a terminal
// interprets the escape sequences itself, with no console driver to load.
bool term_names_terminal();

// DUKALO_READER=1 asks for the reader's plain lines.
bool reader_wanted(const Environment& environment);

// XDG_DATA_HOME when it is an absolute path; empty when unset, empty or relative
// (the XDG base directories say a relative one is to be ignored).
Text xdg_data_home();
// HOME, empty when unset.
Text home_directory();
// Whether the 40-column screens are drawn with double-width lines: DUKALO_40COL=1 or 0
// decides; otherwise on where the terminal is known to draw them (console_draws: the
// system's own console does), never inside tmux or screen.
bool double_width_wanted(const Environment& environment, bool console_draws);
