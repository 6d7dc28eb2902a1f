#pragma once
// The user's own directory for the game's files, as the XDG base directories place
// it: $XDG_DATA_HOME/dukalo, by default ~/.local/share/dukalo.
#include "io/record.hpp"

// The path of the named file in that directory, which is made first (mode 0700)
// when missing. The path is given even when the directory cannot be made: the
// file's open then fails with the usual error report. With neither HOME nor an
// absolute XDG_DATA_HOME there is no such directory, and the name alone is given.
// The path stays valid until the next call.
Text data_file_path(Text name);
