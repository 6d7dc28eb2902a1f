#pragma once
// The size menu: the four sizes and the prompt on row 20 in the 40-column mode, or the
// reader's answers and question.

// The menu in the 40-column mode, then its prompt (shown again at each refused answer):
// the cursor after ">>>" on row 20, with a no-advance record pending.
void show_size_menu();
void show_size_prompt();

// The reader's menu: the answers, one a line; the question; the answer typed is none of them.
void tell_size_menu();
void ask_size();
void tell_size_refused();
