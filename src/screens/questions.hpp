#pragma once
// The reader's texts of the run's own questions: the size menu, the name, the replay
// and the exit. Each question ends its line, so that the typing follows it.
#include <cstdint>

// The menu's answers, one a line.
void tell_size_menu();
void ask_size();
// The typed answer is none of the menu's.
void tell_size_refused();
void ask_name();
// What the name is for, said at the repeat key.
void tell_name_facts();
void ask_replay();
// The last lines of the run.
void tell_exit();
