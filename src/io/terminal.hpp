#pragma once
// The Terminal: console records, list output and typed lines under the record rule,
// where a line advance comes before a record, never after it.
#include <cstdint>

#include "io/record.hpp"

struct TerminalState {
    bool wrote_since_read;
    bool no_advance_pending;
};

// The typed lines of a game, for its recording and its replay: at most
// TYPED_LINES_KEPT lines, each kept to its first TYPED_LINE_KEPT bytes.
inline constexpr int32_t TYPED_LINES_KEPT = 400;
inline constexpr int32_t TYPED_LINE_KEPT = 60;

// From here on every line that read_field reads is kept, until the next start.
void keep_typed_lines();
// How many lines were kept, or -1 when there were more than the room for them.
int32_t kept_line_count();
Text kept_line(int32_t k);

// A replay: from here on read_field reads the lines fed here, in order, instead of the
// keyboard, after the replay's pause for typing (io/replay.hpp), and shows each as the
// keyboard echoes a typed line. Starts an empty feed.
void start_line_feed();
// False when the feed is full.
bool feed_line(const char* bytes, int32_t length);
// The next records begin as after a read: no line advance before the first.
void begin_as_after_read();

void write_record(Layout layout);
void write_list(Layout items);
void read_field(int32_t w, FieldRef field);
void pause_for_enter(Text prompt);

// The reader's lines: plain text in reading order, no escape sequence, each line ended
// by CR LF and no longer than a braille display's 40 cells.
inline constexpr int32_t TOLD_LINE_CELLS = 40;
// The reader's key that says the current question again with its facts, at every question.
inline constexpr char REPEAT_KEY = '?';
// Adds a piece to the line being told; a piece that would make it too long begins the
// next line instead, without the blanks it begins with.
void tell_piece(Layout piece);
// Ends the line being told (nothing when none is).
void tell_end();
// One whole line.
void tell_line(Layout line);
// A question: ends no line, so that what is typed follows it on its line (the line
// being told before it, if any, is ended first).
void tell_question(Layout question);
// The reader's pause: the question, then a typed line, which a line of two or more
// characters gives to the command interpreter as at pause_for_enter. Returns the one
// character typed, or a blank.
char tell_pause(Layout question);

// Ends the program: CR LF first when something was written since the last read.
[[noreturn]] void end_program(int status);
