#pragma once
// What the program shows of typed bytes itself (keys typed ahead of a read, the line
// shown again after a repaint): a terminal's echo, by the rule its screens go by, so
// that no typed byte reaches the terminal as a control.
#include <cstdint>

#include "io/ansi_filter.hpp"
#include "io/append_buffer.hpp"

// The most bytes one typed byte shows as.
inline constexpr int32_t ECHO_BYTES_PER_BYTE = 2;
// The most bytes one key shows as, for each byte of the line it edits (a kill takes
// back every column with a backspace, a blank and a backspace).
inline constexpr int32_t EDIT_ECHO_BYTES_PER_BYTE = 3 * ECHO_BYTES_PER_BYTE;

// Typed bytes as a terminal's echo shows them, and nothing that drives it: a line feed
// as CR LF, the other C0 controls and DEL as ^X (^? for DEL). In UTF-8 (mode UTF8)
// every other character is itself, but a C1 control, a character past U+FFFF (which no
// screen sends) and each ill-formed part show as "?", as the typed line takes them;
// elsewhere each byte goes as a code page 437 terminal draws it.
void echo_typed(ConsoleMode mode, const char* typed, int32_t count, AppendBuffer& out);

// The keys that edit a line (0: none): as the system's line input has them.
struct EditKeys {
    unsigned char erase = 0x7F;
    unsigned char kill = 0x15;
    unsigned char word_erase = 0x17;
    unsigned char end_of_input = 0x04;
};

// A line the program edits and echoes itself, where the system's line input does not
// hold its beginning (keys typed ahead, a line shown again after a repaint): bytes
// [0, length) typed so far and shown, but for the last incomplete bytes of a UTF-8
// character still being typed.
struct EditedLine {
    char* bytes;
    int32_t length;
    int32_t capacity;
    int32_t incomplete;
};

enum class KeyEffect : uint8_t {
    TYPED,        // the line goes on
    LINE_ENDED,   // the key was Enter: the line ends with a line feed
    INPUT_ENDED,  // the end-of-input key on an empty line
};

// One key for the line, as a terminal's line input takes it: Backspace (DEL, BS or the
// erase key) takes back the last character, the kill key the whole line, the word-erase
// key the last word; each shows as blanks over what it takes. Any other key is added
// (room is kept for the line feed) and echoed by echo_typed.
KeyEffect edit_line(ConsoleMode mode, const EditKeys& keys, EditedLine& line, unsigned char key, AppendBuffer& out);
