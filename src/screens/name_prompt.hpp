#pragma once
// The player's name: the prompt on a cleared screen, or the reader's question.

// Clears the screen and asks on row 20, the typing in reverse video after ">>>" with a
// no-advance record pending.
void show_name_prompt();

// The reader's question, and what the name is for, said at the repeat key.
void ask_name();
void tell_name_facts();
