#pragma once
// The user's own directory for the game's files, as the XDG base directories place
// it: $XDG_DATA_HOME/dukalo, by default ~/.local/share/dukalo, where ~ is HOME, or,
// with HOME unset or empty, the home directory that the user database gives.
#include "io/record.hpp"

// The directory's path; empty when there is none (no absolute XDG_DATA_HOME, no HOME
// and no home in the user database). Valid until the next call of these functions.
Text data_directory();

// At start-up, before any game: the directory made (mode 0700, with its missing
// parents) or found, and able to keep the named file: the file there may be read and
// written, or the directory takes a new one. Where not, the error output says so at
// once, with the directory that failed, the system's reason and the variable to set,
// and the program ends with status 1. Nothing is written anywhere else.
void check_data_directory(Text name);

// The path of the named file in that directory, which is made first (mode 0700)
// when missing. The path is given even when the directory cannot be made: the
// file's open then fails with the usual error report. With no directory at all the
// name alone is given (check_data_directory has ended the program before then).
// The path stays valid until the next call.
Text data_file_path(Text name);
