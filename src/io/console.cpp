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
// concealed, and (after a scroll region was set) the whole screen scrolling again.
// The first four bytes alone are the normal rendition.
constexpr char LEAVING_WITH_REGION[] = ESC "[0m" ESC "7" ESC "[r" ESC "8";
constexpr int32_t NORMAL_RENDITION_LENGTH = 4;
// The PC screen has 25 rows; a taller terminal scrolls only its first 25.
constexpr int32_t PC_ROWS = 25;
bool scroll_region_set = false;

// The console layer's own sequences, which the PC driver did not know, pass the filter by.
void put_unfiltered(Text text) {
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
    if (facts.rows > PC_ROWS) {
        scroll_region_set = true;
        put_unfiltered(ESC "[1;25r");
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
}

Text console_leaving_text() {
    return scroll_region_set ? Text(LEAVING_WITH_REGION) : Text(LEAVING_WITH_REGION, NORMAL_RENDITION_LENGTH);
}

void console_put(const char* bytes, int32_t length) {
    for (int32_t k = 0; k < length; ++k) {
        if (output_length > OUTPUT_CAPACITY - FILTER_OUTPUT_LIMIT) {
            console_flush();
        }
        output_length += filter_byte(filter, static_cast<unsigned char>(bytes[k]), output + output_length);
    }
}

void console_put(Text text) { console_put(text.bytes, text.length); }

void console_flush() {
    if (output_length > 0) {
        ++write_count;
        (void)system_console_write(output, output_length);
        output_length = 0;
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
