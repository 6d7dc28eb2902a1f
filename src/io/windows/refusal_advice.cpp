// On Windows the refusal's own advice (the ANSI driver in C:\CONFIG.SYS) is the PC's answer.
#include "io/system.hpp"

const char* system_refusal_advice() { return ""; }
