#pragma once

// The title and rules screen: the name, the credits and the rules, then a pause
// until Enter. Expects the 80-column mode just set, with the cursor at the top left.
void show_title_screen();

// The reader's title: the name, then the rules and the reader's keys when asked for
// (the first time), otherwise how to hear them; a pause until Enter, at which the
// repeat key says the rules again.
void tell_title_screen(const bool& with_rules);
