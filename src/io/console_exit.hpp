#pragma once
// Inside the console layer: the console failed to take output (it has gone, or its
// disk is full), and the program cannot go on unseen: the error report, unless one is
// under way already.
void console_write_failed();
