/*
 * Asks about another game, at a fixed screen position or as a reader's line.
 */
#include "screens/replay_question.hpp"

#include "io/language.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"

namespace {

// The reader's text (English in po/en.po).
constexpr Text REPLAY_QUESTION = "Jos jednom (d/n) ?";

}  // namespace

// The untranslated question has 18 characters from column 20, so typing starts at column 38.
void show_replay_question() { write_record({" ", ESC "[24;20H", translated("Jos jednom (d/n) ?"), NO_ADVANCE}); }

void ask_replay() { tell_question({translated(REPLAY_QUESTION), " "}); }
