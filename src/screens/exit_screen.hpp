#pragma once
// The last screen of the run: the thanks in the 80-column mode, or the reader's lines.

void show_exit_screen();
void tell_exit();
