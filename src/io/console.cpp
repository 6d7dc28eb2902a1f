#include "io/console.hpp"

#include <cstring>

#include "io/cp437.hpp"
#include "io/environment.hpp"
#include "io/system.hpp"
#include "io/testing.hpp"

namespace {

constexpr int32_t OUTPUT_CAPACITY = 32768;
constexpr int32_t INPUT_CAPACITY = 4096;
constexpr int32_t RAW_LINE_CAPACITY = 1024;

int64_t write_count = 0;
AnsiFilter filter;
bool interprets_escapes = false;

char output[OUTPUT_CAPACITY];
int32_t output_length = 0;

char input[INPUT_CAPACITY];
int32_t input_start = 0;
int32_t input_end = 0;
bool input_ended = false;

// What leaves the terminal as the program found it: normal attributes, nothing
// concealed, and what else the output changed put back: the whole screen scrolling
// (after a scroll region was set), line wrap on (after it was turned off). Nothing
// at all where the program wrote no escape sequence: a terminal it believes cannot
// interpret them gets plain text only.
constexpr char NORMAL_RENDITION[] = ESC "[0m";
constexpr char WHOLE_SCREEN_SCROLLING[] = ESC "7" ESC "[r" ESC "8";
constexpr char WRAP_ON[] = ESC "[?7h";
char leaving[sizeof NORMAL_RENDITION + sizeof WHOLE_SCREEN_SCROLLING + sizeof WRAP_ON];
// The PC screen has 25 rows; a taller terminal scrolls only its first 25.
constexpr int32_t PC_ROWS = 25;
constexpr char PC_SCROLL_REGION[] = ESC "[1;25r";
bool scroll_region_wanted = false;
bool scroll_region_set = false;
// Set by the first escape sequence written: the program believes the console interprets them.
bool escapes_written = false;
// The console refused output: nothing more is written to it.
bool console_failed = false;

// The console layer's own sequences, which the PC driver did not know, pass the filter by.
void put_unfiltered(Text text) {
    escapes_written = escapes_written || text.length > 0;
    if (output_length > OUTPUT_CAPACITY - text.length) {
        console_flush();
    }
    std::memcpy(output + output_length, text.bytes, static_cast<size_t>(text.length));
    output_length += text.length;
}

// Called only once every buffered byte is taken (a line longer than the whole buffer
// has its kept part copied already), so the buffer starts over empty.
void read_more() {
    input_start = input_end = 0;
    const int32_t got = system_console_read(input, INPUT_CAPACITY);
    if (got <= 0) {
        input_ended = true;
        return;
    }
    input_end = got;
}

// Copies the next typed line, without its line end, cut to capacity; the rest of the line is dropped.
int32_t next_line(char* line, int32_t capacity) {
    console_flush();
    int32_t length = 0;
    bool any = false;
    for (;;) {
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
        read_more();
    }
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

// An error report is under way: a console failing meanwhile leaves that report to be made.
bool reporting = false;

// The console failed to take output (it has gone, or its disk is full): the program
// cannot go on unseen. The report goes to the error output; the way out writes no more.
void console_write_failed() {
    console_failed = true;
    if (!reporting) {
        console_error_report("F6421", "WRITE", "CON", "writing to the console failed");
    }
}

// The console as the program found it, everything collected on it first.
void leave_console() {
    if (filter.mode != ConsoleMode::RAW) {
        put_unfiltered(console_leaving_text());
    }
    console_flush();
    system_keyboard_restore();
}

}  // namespace

void console_start() {
    ConsoleFacts facts{false, false, 0, 0};
    system_console_start(facts);
    filter.mode = facts.locale_is_cp437 ? ConsoleMode::CP437 : ConsoleMode::UTF8;
    interprets_escapes = facts.interprets_escapes;
    scroll_region_wanted = facts.rows > PC_ROWS;
    // Where the console is not known to interpret escape sequences, the region waits
    // for the program's first one (after the driver check has found the driver).
    if (scroll_region_wanted && console_interprets_escapes()) {
        set_scroll_region();
    }
}

bool console_interprets_escapes() { return interprets_escapes || term_names_terminal(); }

void console_attach(int in_fd, int out_fd, ConsoleMode mode) {
    system_console_attach(in_fd, out_fd);
    filter = AnsiFilter{};
    filter.mode = mode;
    output_length = 0;
    input_start = input_end = 0;
    input_ended = false;
    escapes_written = false;
    console_failed = false;
}

Text console_leaving_text() {
    // Put together here each time from plain flags, so that an interrupt handler may call it.
    int32_t length = 0;
    const auto add = [&length](Text text) {
        for (int32_t k = 0; k < text.length; ++k) {
            leaving[length++] = text.bytes[k];
        }
    };
    if (escapes_written) {
        add(NORMAL_RENDITION);
        if (scroll_region_set) {
            add(WHOLE_SCREEN_SCROLLING);
        }
        if (filter.wrap_off) {
            add(WRAP_ON);
        }
    }
    return Text(leaving, length);
}

void console_put(const char* bytes, int32_t length) {
    for (int32_t k = 0; k < length; ++k) {
        if (bytes[k] == '\x1b' && !escapes_written) {
            first_escape();
        }
        if (output_length > OUTPUT_CAPACITY - FILTER_OUTPUT_LIMIT) {
            console_flush();
        }
        output_length += filter_byte(filter, static_cast<unsigned char>(bytes[k]), output + output_length);
    }
}

void console_put(Text text) { console_put(text.bytes, text.length); }

void console_flush() {
    if (console_failed) {
        output_length = 0;
    }
    if (output_length > 0) {
        ++write_count;
        const int error = system_console_write(output, output_length);
        output_length = 0;
        if (error != 0) {
            console_write_failed();
        }
    }
}

int64_t console_write_count() { return write_count; }

int32_t console_read_raw_line(char* line, int32_t capacity) { return next_line(line, capacity); }

int32_t console_read_line(char* line, int32_t capacity) {
    static char raw[RAW_LINE_CAPACITY];
    int32_t length = next_line(raw, RAW_LINE_CAPACITY);
    if (length < 0) {
        return -1;
    }
    if (filter.mode == ConsoleMode::UTF8) {
        length = utf8_to_cp437(raw, length);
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

void console_exit(int status) {
    leave_console();
    system_exit(status);
}

void console_error_report(Text code, Text statement, Text name, Text message) {
    reporting = true;
    leave_console();
    static char report[512];
    int32_t length = 0;
    const auto add = [&](Text text) {
        for (int32_t k = 0; k < text.length && length < static_cast<int32_t>(sizeof report); ++k) {
            report[length++] = text.bytes[k];
        }
    };
    add("\nrun-time error ");
    add(code);
    add(": ");
    add(statement);
    add("(");
    add(name);
    add(")\n- ");
    add(message);
    add("\n");
    system_error_write(report, length);
    system_exit(1);
}
