#pragma once
// After the PC's refusal to start without the ANSI driver, what to do on this system.

// The system's one line on the error output, after everything collected for the
// console has reached it; nothing where the system has no advice of its own.
void write_refusal_advice();
