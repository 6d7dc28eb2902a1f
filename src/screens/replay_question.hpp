#pragma once
// The question after the game-over screen, whether to play again.

// On row 24, the typing after it, with a no-advance record pending.
void show_replay_question();

// The reader's question.
void ask_replay();
