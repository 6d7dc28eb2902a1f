// The page's terminal always interprets escape sequences: the refusal never comes.
#include "io/system.hpp"

const char* system_refusal_advice() { return ""; }
