#pragma once

// The 80-column mode with the attributes reset, the cursor at the top left: where
// the title screen begins.
void start_title_screen();

// The title and rules screen: the name, the credits and the rules, then a pause
// until Enter. Expects the 80-column mode just set, with the cursor at the top left.
void show_title_screen();

// The reader's title: the name, then the rules and the reader's keys when asked for
// (the first time), otherwise how to hear them; a pause until Enter, at which the
// repeat key says the rules again.
void tell_title_screen(bool with_rules);
