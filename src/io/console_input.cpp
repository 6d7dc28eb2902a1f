// Typed input: the lines a read takes, shown as typed (the keys typed ahead too), and
// the Enter that the small window's notice waits for.
#include "io/console_input.hpp"

#include <cstring>

#include "io/console.hpp"
#include "io/console_output.hpp"
#include "io/cp437.hpp"
#include "io/eight_bit.hpp"
#include "io/repaint.hpp"
#include "io/system.hpp"
#include "io/typed_input.hpp"

namespace {

constexpr int32_t RAW_LINE_CAPACITY = 1024;

char input[INPUT_CAPACITY];
int32_t input_next = 0;
int32_t input_end = 0;
bool input_ended = false;
// The last bytes of the input that no one has shown yet: keys typed ahead, taken while
// the terminal's echo was off. They show when a read takes them.
int32_t input_unshown = 0;
// How the system's line input takes the keys: kept unseen while the program is busy.
KeyboardInput keyboard = KeyboardInput::KEPT;
// The input ends with part of a line that came out of the system's line input (typed
// ahead, or taken to be shown again after a repaint), which therefore no longer holds
// it: the program edits the rest of that line itself.
bool line_held = false;

// The unread bytes to the front of the input, to make room behind them.
void compact_input() {
    const int32_t unread = input_end - input_next;
    if (input_next > 0 && unread > 0) {
        std::memmove(input, input + input_next, static_cast<size_t>(unread));
    }
    input_end = unread > 0 ? unread : 0;
    input_next = 0;
}

// Typed bytes not yet read, out of the system's line input into the input: shown by the
// terminal's echo while a read waits, else kept unseen. How many.
int32_t take_typed(char* into) {
    bool ended = false;
    const int32_t typed = system_console_take_typed(into, INPUT_CAPACITY - input_end, ended);
    if (ended) {
        input_ended = true;
    }
    if (typed > 0) {
        line_held = into[typed - 1] != '\n';
    }
    return typed;
}

// Shows what the terminal's echo did not: the bytes typed ahead that the read beginning
// takes, up to and with the first line end among them (an Enter ends the read as usual).
void show_typed_ahead() {
    const int32_t from = input_end - input_unshown;
    int32_t to = from;
    while (to < input_end && input[to] != '\n') {
        ++to;
    }
    if (to < input_end) {
        ++to;
    }
    static char shown[ECHO_BYTES_PER_BYTE * INPUT_CAPACITY];
    AppendBuffer out{shown, sizeof shown};
    echo_typed(output_mode(), input + from, to - from, out);
    output_echo(shown, out.length);
    input_unshown = input_end - to;
}

void set_keyboard(KeyboardInput wanted) {
    if (keyboard != wanted) {
        keyboard = wanted;
        system_keyboard_input(wanted);
    }
}

// A whole line is in the input, shown.
bool shown_line_ready() {
    for (int32_t k = input_next; k < input_end - input_unshown; ++k) {
        if (input[k] == '\n') {
            return true;
        }
    }
    return false;
}

// A read begins: the keys typed ahead come out of the system's line input, and those
// of this read show, as if typed now. Where the read waits for more, the line input
// takes the keys for it at once, before the screen is written: a key typed meanwhile
// is then echoed, by the system or by the program.
void begin_read() {
    compact_input();
    if (!input_ended) {
        const int32_t typed = take_typed(input + input_end);
        input_end += typed;
        input_unshown += typed;
    }
    show_typed_ahead();
    if (!input_ended && !shown_line_ready()) {
        set_keyboard(line_held ? KeyboardInput::ONE_KEY : KeyboardInput::ECHOED);
    }
}

// The terminal's echo on: the read waits for the system's line input.
void echo_while_waiting() { set_keyboard(KeyboardInput::ECHOED); }

// The read is over: what the echo showed meanwhile (a paste's later lines) comes out
// of the line input as shown, then keys typed are kept unseen again.
void end_read() {
    compact_input();
    if (keyboard == KeyboardInput::ECHOED && !input_ended) {
        input_end += take_typed(input + input_end);
    }
    set_keyboard(KeyboardInput::KEPT);
}

// The rest of a line that the program edits, key by key, each echoed as the terminal's
// line input would, to its Enter (or the end of input): then the input holds it whole.
void edit_to_line_end() {
    compact_input();
    for (int32_t k = input_next; k < input_end; ++k) {
        if (input[k] == '\n') {
            // A whole line first; the part held is edited by a later read.
            return;
        }
    }
    line_held = false;
    EditKeys keys;
    system_console_edit_keys(keys);
    set_keyboard(KeyboardInput::ONE_KEY);
    EditedLine line{input + input_next, input_end - input_next, INPUT_CAPACITY - input_next, 0};
    static char echo_bytes[EDIT_ECHO_BYTES_PER_BYTE * INPUT_CAPACITY];
    for (;;) {
        // The echo so far shows before the wait (the screen drawn again first, when lost).
        console_flush();
        char key = 0;
        const int32_t got = system_console_read(&key, 1);
        if (got == CONSOLE_INTERRUPTED) {
            continue;
        }
        if (got <= 0) {
            input_ended = true;
            break;
        }
        AppendBuffer out{echo_bytes, sizeof echo_bytes};
        const KeyEffect effect = edit_line(output_mode(), keys, line, static_cast<unsigned char>(key), out);
        output_echo(echo_bytes, out.length);
        input_end = input_next + line.length;
        if (effect == KeyEffect::LINE_ENDED) {
            break;
        }
        if (effect == KeyEffect::INPUT_ENDED) {
            input_ended = true;
            break;
        }
    }
    // A key typed after the Enter stays typed, kept unseen.
    set_keyboard(KeyboardInput::KEPT);
}

// Appends typed bytes to the input; false when the wait ended because the screen was lost.
bool read_into_input() {
    compact_input();
    const int32_t got = system_console_read(input + input_end, INPUT_CAPACITY - input_end);
    if (got == CONSOLE_INTERRUPTED) {
        return false;
    }
    if (got <= 0) {
        input_ended = true;
    } else {
        input_end += got;
        // The system's line input gave it: it held it, and holds what follows.
        line_held = false;
    }
    return true;
}

// A lost screen is drawn again; the reader's lines are not, they were said already.
bool repainted_typing() { return system_console_screen_lost() && !output_is_lines_only() && repaint() > 0; }

void read_more() {
    echo_while_waiting();
    for (;;) {
        if (repainted_typing()) {
            return;
        }
        if (read_into_input()) {
            return;
        }
    }
}

// Copies the next typed line, without its line end, cut to capacity; the rest of the line is dropped.
int32_t take_line(char* line, int32_t capacity) {
    int32_t length = 0;
    bool any = false;
    for (;;) {
        if (line_held && !input_ended) {
            edit_to_line_end();
        }
        while (input_next < input_end) {
            const char byte = input[input_next++];
            any = true;
            if (byte == '\n') {
                if (length > 0 && length <= capacity && line[length - 1] == '\r') {
                    --length;
                }
                return length < capacity ? length : capacity;
            }
            if (length < capacity) {
                line[length] = byte;
            }
            ++length;
        }
        if (input_ended) {
            return any ? (length < capacity ? length : capacity) : -1;
        }
        if (input_end == INPUT_CAPACITY) {
            // A line longer than the whole buffer: what is kept is already copied.
            input_next = input_end = 0;
            input_unshown = 0;
            line_held = false;
        }
        read_more();
    }
}

int32_t next_line(char* line, int32_t capacity) {
    begin_read();
    console_flush();
    const int32_t length = take_line(line, capacity);
    end_read();
    return length;
}

}  // namespace

void input_start() {
    input_next = input_end = 0;
    input_ended = false;
    input_unshown = 0;
    keyboard = KeyboardInput::KEPT;
    line_held = false;
}

Text input_take_echoed() {
    compact_input();
    // Keys typed ahead stay where they are, unseen, until a read takes them; a line the
    // program edits is in the input already.
    const int32_t typed = keyboard == KeyboardInput::ECHOED ? take_typed(input + input_end) : 0;
    input_end += typed;
    return Text(input + input_end - typed, typed);
}

WindowSize console_small_window() {
    const WindowSize window = system_console_size();
    const int32_t rows = window.rows;
    const int32_t columns = window.columns;
    if (rows == 0 || columns == 0 || (rows >= PC_ROWS && columns >= PC_COLUMNS)) {
        return WindowSize{0, 0};
    }
    // A terminal that takes the window-size request becomes large enough by itself: no
    // notice then, and nothing drawn yet that its resize could have lost.
    output_write_collected();
    if (console_interprets_escapes() &&
        system_console_ask_size(rows > PC_ROWS ? rows : PC_ROWS, columns > PC_COLUMNS ? columns : PC_COLUMNS)) {
        (void)system_console_screen_lost();
        return WindowSize{0, 0};
    }
    return WindowSize{rows, columns};
}

void console_wait_for_window() {
    begin_read();
    console_flush();
    for (;;) {
        // Enter: the game goes on in the window as it is.
        for (int32_t k = input_next; k < input_end - input_unshown; ++k) {
            if (input[k] == '\n') {
                input_next = k + 1;
                end_read();
                return;
            }
        }
        if (input_ended) {
            end_read();
            return;
        }
        echo_while_waiting();
        if (system_console_screen_lost()) {
            const WindowSize window = system_console_size();
            if (window.rows >= PC_ROWS && window.columns >= PC_COLUMNS) {
                end_read();
                return;
            }
            (void)repaint();
        }
        (void)read_into_input();
    }
}

int32_t console_read_raw_line(char* line, int32_t capacity) { return next_line(line, capacity); }

int32_t console_read_line(char* line, int32_t capacity) {
    static char raw[RAW_LINE_CAPACITY];
    int32_t length = next_line(raw, RAW_LINE_CAPACITY);
    if (length < 0) {
        return -1;
    }
    if (output_mode() == ConsoleMode::UTF8) {
        length = utf8_to_cp437(raw, length);
    } else if (output_mode() == ConsoleMode::EIGHT_BIT) {
        eight_bit_to_cp437(raw, length, output_eight_bit_set());
    }
    const int32_t kept = length < capacity ? length : capacity;
    std::memcpy(line, raw, static_cast<size_t>(kept));
    return kept;
}

int32_t console_character_count(const char* line, int32_t length) {
    return output_mode() == ConsoleMode::UTF8 ? utf8_character_count(line, length) : length;
}
