#include "io/console.hpp"

#include <cstring>

#include "io/append_buffer.hpp"
#include "io/cp437.hpp"
#include "io/eight_bit.hpp"
#include "io/environment.hpp"
#include "io/language.hpp"
#include "io/screen_model.hpp"
#include "io/system.hpp"
#include "io/testing.hpp"
#include "io/typed_input.hpp"

namespace {

constexpr int32_t OUTPUT_CAPACITY = 32768;
constexpr int32_t INPUT_CAPACITY = 4096;
constexpr int32_t RAW_LINE_CAPACITY = 1024;

int64_t write_count = 0;
AnsiFilter filter;
bool interprets_escapes = false;

char output_bytes[OUTPUT_CAPACITY];
// What is collected for the next write.
AppendBuffer output{output_bytes, OUTPUT_CAPACITY};

char input[INPUT_CAPACITY];
int32_t input_start = 0;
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

// The PC screen has 25 rows; a taller terminal scrolls only its first 25.
constexpr int32_t PC_ROWS = 25;
constexpr int32_t PC_COLUMNS = 80;
constexpr char PC_SCROLL_REGION[] = ESC "[1;25r";
bool scroll_region_wanted = false;
bool scroll_region_set = false;
// Set by the first escape sequence written: the program believes the console interprets them.
bool escapes_written = false;
// The console refused output: nothing more is written to it.
bool console_failed = false;
// The reader's lines: nothing is ever drawn again.
bool lines_only = false;

// What the terminal has been sent, as it shows it.
ScreenModel model;
// The 40-column screens are drawn with double-width lines.
bool double_width = false;

// A sequence of the console layer's own, made once at compile time.
struct Sequence {
    char bytes[192];
    int32_t length;
};

constexpr Sequence sequence(const char* first, const char* step, int32_t steps, const char* last) {
    Sequence made{};
    AppendBuffer out{made.bytes, sizeof made.bytes};
    append_string(out, first);
    for (int32_t k = 0; k < steps; ++k) {
        append_string(out, step);
    }
    append_string(out, last);
    made.length = out.overflowed ? -1 : out.length;
    return made;
}

// Every row marked double width, from the top left where a clear leaves the cursor,
// which goes back there. Cursor down, unlike a line feed, never scrolls.
constexpr Sequence MARK_ROWS = sequence(ESC "#6", ESC "[B" ESC "#6", PC_ROWS - 1, ESC "[H");
static_assert(MARK_ROWS.length > 0);

// What leaves the terminal as the program found it: normal attributes, nothing
// concealed, and what else the output changed put back: the whole screen scrolling
// (after a scroll region was set), line wrap on (after it was turned off), and while
// the 40-column rows are marked double width, the cursor's row and those below it
// single width again, for the shell.
// Nothing at all where the program wrote no escape sequence: a terminal it believes
// cannot interpret them gets plain text only.
constexpr char NORMAL_RENDITION[] = ESC "[0m";
constexpr char WHOLE_SCREEN_SCROLLING[] = ESC "7" ESC "[r" ESC "8";
constexpr char WRAP_ON[] = ESC "[?7h";
constexpr Sequence SINGLE_WIDTH_BELOW = sequence(ESC "7" ESC "#5", ESC "[B" ESC "#5", PC_ROWS - 1, ESC "8");
static_assert(SINGLE_WIDTH_BELOW.length > 0);
// The worst case, every piece at once, is the capacity the back-ends size their copies by.
static_assert(static_cast<int32_t>(sizeof NORMAL_RENDITION + sizeof LINE_DRAWING_OFF + sizeof WHOLE_SCREEN_SCROLLING +
                                   sizeof WRAP_ON) -
                  4 + SINGLE_WIDTH_BELOW.length ==
              LEAVING_TEXT_CAPACITY);
char leaving[LEAVING_TEXT_CAPACITY];

// A repaint, with what was typed shown again after it.
char repaint_bytes[REPAINT_CAPACITY + ECHO_BYTES_PER_BYTE * INPUT_CAPACITY];

// An error report is under way: a console failing meanwhile leaves that report to be made.
bool reporting = false;

// The console failed to take output (it has gone, or its disk is full): the program
// cannot go on unseen. The report goes to the error output; the way out writes no more.
void console_write_failed() {
    console_failed = true;
    if (!reporting) {
        console_error_report(ErrorReport{
            .code = "F6421", .statement = "WRITE", .name = "CON", .message = "writing to the console failed"});
    }
}

// Bytes for the console in one write, unless it has failed already.
void write_console(const char* bytes, int32_t length) {
    ++write_count;
    if (!console_failed && system_console_write(bytes, length) != 0) {
        console_write_failed();
    }
}

// Everything collected reaches the console in one write.
void write_output() {
    if (output.length > 0) {
        const int32_t length = output.length;
        output.length = 0;
        write_console(output.bytes, length);
    }
}

// Bytes that have passed the filter, for the terminal and its model.
void put_filtered(const char* bytes, int32_t length) {
    if (output.length > output.capacity - length) {
        write_output();
    }
    append_bytes(output, bytes, length);
    model_feed(model, bytes, length);
}

// The console layer's own sequences, which the PC driver did not know, pass the filter by.
void put_unfiltered(Text text) {
    escapes_written = escapes_written || text.length > 0;
    put_filtered(text.bytes, text.length);
}

// Typed bytes as the program echoes them: in ASCII, where G0 held the line-drawing set.
void put_echo(const char* bytes, int32_t length) {
    if (filter.line_drawing) {
        filter.line_drawing = false;
        put_unfiltered(LINE_DRAWING_OFF);
    }
    put_filtered(bytes, length);
}

void set_scroll_region() {
    scroll_region_set = true;
    put_unfiltered(PC_SCROLL_REGION);
}

// The first escape sequence of the run: from here on the console is believed to
// interpret them, and the taller terminal gets its 25-row region first.
void first_escape() {
    escapes_written = true;
    if (scroll_region_wanted && !scroll_region_set) {
        set_scroll_region();
    }
}

// The unread bytes to the front of the input, to make room behind them.
void compact_input() {
    const int32_t unread = input_end - input_start;
    if (input_start > 0 && unread > 0) {
        std::memmove(input, input + input_start, static_cast<size_t>(unread));
    }
    input_end = unread > 0 ? unread : 0;
    input_start = 0;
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

// The terminal lost the screen: all of it is drawn again from the model in one write,
// what is collected included, then, while a read waits, what the terminal's echo had
// shown of the line being typed. Returns how many typed bytes came into the input.
int32_t repaint() {
    const WindowSize window = system_console_size();
    if (window.rows > PC_ROWS) {
        // A window made taller gets the region too.
        scroll_region_set = true;
    }
    compact_input();
    // Keys typed ahead stay where they are, unseen, until a read takes them; a line the
    // program edits is in the input already.
    const int32_t typed = keyboard == KeyboardInput::ECHOED ? take_typed(input + input_end) : 0;
    // A window now shorter than the PC screen has no room for the region.
    AppendBuffer out{repaint_bytes, sizeof repaint_bytes};
    out.length = model_repaint(model, scroll_region_set && (window.rows == 0 || window.rows >= PC_ROWS), repaint_bytes);
    const int32_t drawn = out.length;
    echo_typed(filter.mode, input + input_end, typed, out);
    model_feed(model, repaint_bytes + drawn, out.length - drawn);
    input_end += typed;
    output.length = 0;
    // The repaint leaves G0 holding ASCII.
    filter.line_drawing = false;
    model.line_drawing = false;
    write_console(repaint_bytes, out.length);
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
    echo_typed(filter.mode, input + from, to - from, out);
    put_echo(shown, out.length);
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
    for (int32_t k = input_start; k < input_end - input_unshown; ++k) {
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
    for (int32_t k = input_start; k < input_end; ++k) {
        if (input[k] == '\n') {
            // A whole line first; the part held is edited by a later read.
            return;
        }
    }
    line_held = false;
    EditKeys keys;
    system_console_edit_keys(keys);
    set_keyboard(KeyboardInput::ONE_KEY);
    EditedLine line{input + input_start, input_end - input_start, INPUT_CAPACITY - input_start, 0};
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
        const KeyEffect effect = edit_line(filter.mode, keys, line, static_cast<unsigned char>(key), out);
        put_echo(echo_bytes, out.length);
        input_end = input_start + line.length;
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

int32_t digit_count(int32_t value) {
    int32_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// A text on as many lines as the window needs, broken between words only, each line
// shorter than the window (a full one would wrap early on some terminals).
void put_between_words(Text text, int32_t columns) {
    int32_t line = 0;
    int32_t k = 0;
    while (k < text.length) {
        int32_t end = k;
        while (end < text.length && text.bytes[end] != ' ') {
            ++end;
        }
        const int32_t word = end - k;
        if (line > 0 && line + 1 + word >= columns) {
            console_put("\r\n");
            line = 0;
        } else if (line > 0) {
            console_put(" ");
            ++line;
        }
        console_put(text.bytes + k, word);
        line += word;
        k = end + 1;
    }
    console_put("\r\n");
}

// A lost screen is drawn again; the reader's lines are not, they were said already.
bool repainted_typing() { return system_console_screen_lost() && !lines_only && repaint() > 0; }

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
        while (input_start < input_end) {
            const char byte = input[input_start++];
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
            input_start = input_end = 0;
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

// The console as the program found it, everything collected on it first.
void leave_console() {
    if (filter.mode != ConsoleMode::RAW) {
        put_unfiltered(console_leaving_text());
    }
    // No repaint now: the terminal is left as the program found it.
    write_output();
    system_keyboard_restore();
}

}  // namespace

void console_start(ConsoleOutput written) {
    ConsoleFacts facts{false, EightBitSet::NONE, false, 0, 0, false};
    system_console_start(facts);
    lines_only = written == ConsoleOutput::LINES;
    filter.mode = facts.locale_is_cp437 ? ConsoleMode::CP437 : ConsoleMode::UTF8;
    model_start(model, filter.mode == ConsoleMode::UTF8);
    if (!facts.locale_is_cp437 && facts.eight_bit_set != EightBitSet::NONE) {
        filter.mode = ConsoleMode::EIGHT_BIT;
        filter.eight_bit_set = facts.eight_bit_set;
        model_start_eight_bit(model, facts.eight_bit_set);
    }
    interprets_escapes = facts.interprets_escapes;
    double_width = double_width_wanted(environment(), facts.draws_double_width);
    scroll_region_wanted = facts.rows > PC_ROWS && !lines_only;
    // Where the console is not known to interpret escape sequences, the region waits
    // for the program's first one (after the driver check has found the driver).
    if (scroll_region_wanted && console_interprets_escapes()) {
        set_scroll_region();
    }
}

bool console_interprets_escapes() { return interprets_escapes || term_names_terminal(); }

void console_attach(int in_fd, int out_fd, ConsoleMode mode) {
    system_console_attach(ConsoleFiles{in_fd, out_fd});
    filter = AnsiFilter{};
    filter.mode = mode;
    model_start(model, mode == ConsoleMode::UTF8);
    if (mode == ConsoleMode::EIGHT_BIT) {
        // The tests' 8-bit terminal: the C locale's ASCII.
        filter.eight_bit_set = EightBitSet::ASCII;
        model_start_eight_bit(model, EightBitSet::ASCII);
    }
    double_width = false;
    output.length = 0;
    input_start = input_end = 0;
    input_ended = false;
    input_unshown = 0;
    keyboard = KeyboardInput::KEPT;
    line_held = false;
    escapes_written = false;
    console_failed = false;
    lines_only = false;
}

void console_set_double_width(bool on) { double_width = on; }

const ScreenModel& console_model() { return model; }

Text console_leaving_text() {
    // Put together here each time from plain flags, so that an interrupt handler may call it.
    AppendBuffer out{leaving, sizeof leaving};
    const auto add = [&out](Text text) { append_bytes(out, text.bytes, text.length); };
    if (escapes_written) {
        add(NORMAL_RENDITION);
        if (filter.mode == ConsoleMode::EIGHT_BIT) {
            add(LINE_DRAWING_OFF);
        }
        if (scroll_region_set) {
            add(WHOLE_SCREEN_SCROLLING);
        }
        if (filter.wrap_off) {
            add(WRAP_ON);
        }
        if (double_width && filter.forty_columns) {
            add(Text(SINGLE_WIDTH_BELOW.bytes, SINGLE_WIDTH_BELOW.length));
        }
    }
    return Text(leaving, out.length);
}

void console_put(const char* bytes, int32_t length) {
    for (int32_t k = 0; k < length; ++k) {
        if (bytes[k] == '\x1b' && !escapes_written) {
            first_escape();
        }
        // Room for the most one byte gives, and the marks a clear brings.
        if (output.length > output.capacity - FILTER_OUTPUT_LIMIT - MARK_ROWS.length) {
            write_output();
        }
        char* const at = output.bytes + output.length;
        const int32_t filtered = filter_byte(filter, static_cast<unsigned char>(bytes[k]), at);
        model.forty_columns = filter.forty_columns;
        model_feed(model, at, filtered);
        output.length += filtered;
        if (model.cleared) {
            // A clear (an erase or a mode change) leaves every row single width.
            model.cleared = false;
            if (double_width && filter.forty_columns) {
                put_filtered(MARK_ROWS.bytes, MARK_ROWS.length);
            }
        }
    }
}

void console_put(Text text) { console_put(text.bytes, text.length); }

void console_flush() {
    if (console_failed) {
        output.length = 0;
        return;
    }
    if (system_console_screen_lost() && !lines_only) {
        (void)repaint();
        return;
    }
    // Every write leaves G0 holding ASCII, for a repaint and the way out.
    if (filter.line_drawing) {
        filter.line_drawing = false;
        put_unfiltered(LINE_DRAWING_OFF);
    }
    write_output();
}

int64_t console_write_count() { return write_count; }

void console_wait_for_window() {
    const WindowSize window = system_console_size();
    const int32_t rows = window.rows;
    const int32_t columns = window.columns;
    if (rows == 0 || columns == 0 || (rows >= PC_ROWS && columns >= PC_COLUMNS)) {
        return;
    }
    // A terminal that takes the window-size request becomes large enough by itself: no
    // notice then, and nothing drawn yet that its resize could have lost.
    write_output();
    if (console_interprets_escapes() &&
        system_console_ask_size(rows > PC_ROWS ? rows : PC_ROWS, columns > PC_COLUMNS ? columns : PC_COLUMNS)) {
        (void)system_console_screen_lost();
        return;
    }
    static Record notice;
    begin_record(notice);
    append_text(notice, translated("Prozor ima "));
    append_integer(notice, iw(digit_count(columns), columns));
    append_text(notice, " x ");
    append_integer(notice, iw(digit_count(rows), rows));
    append_text(notice, translated(" znakova, a igra treba 80 x 25: povecaj prozor ili pritisni ENTER."));
    put_between_words(Text(notice.bytes, notice.length), columns);
    begin_read();
    console_flush();
    for (;;) {
        // Enter: the game goes on in the window as it is.
        for (int32_t k = input_start; k < input_end - input_unshown; ++k) {
            if (input[k] == '\n') {
                input_start = k + 1;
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
            const WindowSize now = system_console_size();
            if (now.rows >= PC_ROWS && now.columns >= PC_COLUMNS) {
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
    if (filter.mode == ConsoleMode::UTF8) {
        length = utf8_to_cp437(raw, length);
    } else if (filter.mode == ConsoleMode::EIGHT_BIT) {
        eight_bit_to_cp437(raw, length, filter.eight_bit_set);
    }
    const int32_t kept = length < capacity ? length : capacity;
    std::memcpy(line, raw, static_cast<size_t>(kept));
    return kept;
}

int32_t console_character_count(const char* line, int32_t length) {
    return filter.mode == ConsoleMode::UTF8 ? utf8_character_count(line, length) : length;
}

void console_run_command(const char* line, int32_t length) {
    static char command[RAW_LINE_CAPACITY + 1];
    const char* interpreter = environment().comspec;
    if (interpreter == nullptr || interpreter[0] == '\0' || length > RAW_LINE_CAPACITY) {
        return;
    }
    std::memcpy(command, line, static_cast<size_t>(length));
    command[length] = '\0';
    console_flush();
    system_keyboard_restore();
    system_run_command(interpreter, command);
    system_keyboard_line_mode();
}

bool output_bytes(const char* bytes, int32_t length) { return system_output_write(bytes, length) == 0; }

void error_bytes(const char* bytes, int32_t length) { system_error_write(bytes, length); }

void console_exit(int status) {
    leave_console();
    system_exit(status);
}

void console_error_report(const ErrorReport& report) {
    reporting = true;
    leave_console();
    static char bytes[512];
    AppendBuffer out{bytes, sizeof bytes};
    const auto add = [&out](Text text) { append_bytes(out, text.bytes, text.length); };
    add("\nrun-time error ");
    add(report.code);
    add(": ");
    add(report.statement);
    add("(");
    add(report.name);
    add(")\n- ");
    add(report.message);
    add("\n");
    system_error_write(bytes, out.length);
    system_exit(1);
}
