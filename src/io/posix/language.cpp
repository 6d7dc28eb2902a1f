#include "io/system.hpp"

// The locale's variables say it all.
Text system_language() { return Text("", 0); }
