#pragma once
// What the process environment says about the platform.

// True when the terminal names itself in TERM with any value but "dumb": such a
// terminal interprets the escape sequences itself, with no console driver to load.
bool terminal_interprets_escapes();
