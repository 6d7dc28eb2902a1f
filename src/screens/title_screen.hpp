#pragma once

// The title and rules screen: the name, the credits and the rules, then a pause
// until Enter. Expects the 80-column mode just set, with the cursor at the top left.
void show_title_screen();
