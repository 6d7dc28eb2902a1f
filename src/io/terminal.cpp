#include "io/terminal.hpp"

#include <cstring>

#include "io/console.hpp"
#include "io/replay.hpp"
#include "io/testing.hpp"

namespace {

TerminalState state{false, false};

// Text columns after the leading blank, so a full list record is 80 bytes.
constexpr int32_t LIST_BUDGET = 79;
constexpr int32_t LINE_CAPACITY = 256;
// A pause takes at most 128 bytes, its line end included.
constexpr int32_t PAUSE_LINE_CAPACITY = 126;

// A record that continues a no-advance one goes out whole; otherwise its first byte is dropped and
// never shown.
void emit(const Record& record) {
    if (state.no_advance_pending) {
        console_put(record.bytes, record.length);
    } else {
        if (state.wrote_since_read) {
            console_put("\r\n");
        }
        if (record.length > 1) {
            console_put(record.bytes + 1, record.length - 1);
        }
    }
    state.wrote_since_read = true;
    state.no_advance_pending = record.no_advance;
}

void start_list_record(Record& record, int32_t& budget) {
    begin_record(record);
    append_text(record, " ");
    budget = LIST_BUDGET;
}

// One store for the lines a recording keeps and the lines a replay feeds.
enum class LineUse : uint8_t { NONE, KEEP, FEED };
struct TypedLines {
    LineUse use;
    int32_t count;
    bool overflow;
    int32_t next;
    int32_t lengths[TYPED_LINES_KEPT];
    char bytes[TYPED_LINES_KEPT][TYPED_LINE_KEPT];
};
TypedLines typed_lines{};

// Field by field: the store is too large for a temporary on the stack.
void start_lines(LineUse use) {
    typed_lines.use = use;
    typed_lines.count = 0;
    typed_lines.overflow = false;
    typed_lines.next = 0;
}

bool store_line(const char* bytes, int32_t length) {
    if (typed_lines.count == TYPED_LINES_KEPT) {
        typed_lines.overflow = true;
        return false;
    }
    const int32_t kept = length < TYPED_LINE_KEPT ? length : TYPED_LINE_KEPT;
    std::memcpy(typed_lines.bytes[typed_lines.count], bytes, static_cast<size_t>(kept));
    typed_lines.lengths[typed_lines.count] = kept;
    ++typed_lines.count;
    return true;
}

// The next fed line, shown as the keyboard's echo shows a typed one; -1 when none is left.
int32_t fed_line(char* line, int32_t capacity) {
    if (typed_lines.next == typed_lines.count) {
        return -1;
    }
    replay_wait(REPLAY_TYPING_MILLISECONDS);
    const int32_t k = typed_lines.next++;
    const int32_t length = typed_lines.lengths[k] < capacity ? typed_lines.lengths[k] : capacity;
    std::memcpy(line, typed_lines.bytes[k], static_cast<size_t>(length));
    console_put(line, length);
    console_put("\r\n");
    return length;
}

[[noreturn]] void end_of_input() {
    console_error_report(
        ErrorReport{.code = "F6501", .statement = "READ", .name = "CON", .message = "end of file encountered"});
}

// The line being told: its bytes and whether a piece has begun it.
Record told;
bool telling = false;

void put_told_line() {
    const Text line = trimmed(Text(told.bytes, told.length));
    console_put(line.bytes, line.length < TOLD_LINE_CELLS ? line.length : TOLD_LINE_CELLS);
    console_put("\r\n");
    telling = false;
    told.length = 0;
    // A told line leaves nothing pending: a read or the end adds no line end.
    state = TerminalState{false, false};
}

// Typed lines, read after what was collected is written.
int32_t read_typed_line(char* line, int32_t capacity) {
    const int32_t length = console_read_raw_line(line, capacity);
    if (length < 0) {
        end_of_input();
    }
    return length;
}

}  // namespace

const TerminalState& terminal_state() { return state; }

void terminal_reset() { state = TerminalState{false, false}; }

void keep_typed_lines() { start_lines(LineUse::KEEP); }

int32_t kept_line_count() { return typed_lines.overflow ? -1 : typed_lines.count; }

Text kept_line(int32_t k) { return Text(typed_lines.bytes[k], typed_lines.lengths[k]); }

void start_line_feed() { start_lines(LineUse::FEED); }

bool feed_line(const char* bytes, int32_t length) { return store_line(bytes, length); }

void begin_as_after_read() { state = TerminalState{false, false}; }

void write_record(Layout layout) {
    static Record record;
    build_record(layout, record);
    emit(record);
}

void write_list(Layout items) {
    static Record record;
    int32_t budget = 0;
    start_list_record(record, budget);
    bool after_integer = false;
    for (const Edit& item : items) {
        if (item.kind == Edit::I) {
            // Integers take 11 columns, 12 after another integer: the extra one separates them.
            int32_t width = after_integer ? 12 : 11;
            if (width > budget) {
                // An integer is never cut: it begins the next record.
                emit(record);
                start_list_record(record, budget);
                width = 11;
            }
            append_integer(record, iw(width, item.value));
            budget -= width;
            after_integer = true;
            continue;
        }
        Text rest = item.text;
        while (rest.length >= budget) {
            append_text(record, Text(rest.bytes, budget));
            rest = Text(rest.bytes + budget, rest.length - budget);
            emit(record);
            start_list_record(record, budget);
        }
        append_text(record, rest);
        budget -= rest.length;
        after_integer = false;
    }
    emit(record);
}

void read_field(int32_t w, FieldRef field) {
    if (state.wrote_since_read && !state.no_advance_pending) {
        console_put("\r\n");
    }
    state.no_advance_pending = false;
    static char line[LINE_CAPACITY];
    const int32_t length =
        typed_lines.use == LineUse::FEED ? fed_line(line, LINE_CAPACITY) : console_read_line(line, LINE_CAPACITY);
    if (length < 0) {
        end_of_input();
    }
    if (typed_lines.use == LineUse::KEEP) {
        (void)store_line(line, length);
    }
    take_text(Text(line, length), w, field);
    state.wrote_since_read = false;
}

// Leaves both flags as they were. The prompt ends at its first NUL, if it has one.
void pause_for_enter(Text prompt) {
    if (state.wrote_since_read) {
        console_put("\r\n");
    }
    int32_t shown = 0;
    while (shown < prompt.length && prompt.bytes[shown] != '\0') {
        ++shown;
    }
    console_put(prompt.bytes, shown);
    console_put("\r\n");
    static char line[PAUSE_LINE_CAPACITY];
    int32_t length = console_read_raw_line(line, PAUSE_LINE_CAPACITY);
    if (length < 0) {
        end_of_input();
    }
    // Trailing blanks don't count: "d  " is one character and runs nothing, "dir" is run as a
    // command.
    while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t')) {
        --length;
    }
    if (console_character_count(line, length) >= 2) {
        console_run_command(line, length);
    }
}

void tell_piece(Layout piece) {
    static Record added;
    build_record(piece, added);
    Text rest(added.bytes, added.length);
    // The blanks a piece ends with may stand past the line's end: they go with a break.
    if (telling && told.length + trimmed(rest).length > TOLD_LINE_CELLS) {
        put_told_line();
    }
    if (!telling) {
        begin_record(told);
        while (rest.length > 0 && rest.bytes[0] == ' ') {
            rest = Text(rest.bytes + 1, rest.length - 1);
        }
    }
    telling = true;
    append_text(told, rest);
}

void tell_end() {
    if (telling) {
        put_told_line();
    }
}

void tell_line(Layout line) {
    tell_end();
    tell_piece(line);
    tell_end();
}

void tell_question(Layout question) {
    tell_end();
    tell_piece(question);
    const Text asked(told.bytes, told.length < TOLD_LINE_CELLS ? told.length : TOLD_LINE_CELLS);
    console_put(asked);
    telling = false;
    told.length = 0;
    // The typing follows the question: a read adds no line end before it.
    state = TerminalState{true, true};
}

char tell_pause(Layout question) {
    tell_question(question);
    state.no_advance_pending = false;
    static char line[PAUSE_LINE_CAPACITY];
    int32_t length = read_typed_line(line, PAUSE_LINE_CAPACITY);
    state.wrote_since_read = false;
    while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t')) {
        --length;
    }
    if (console_character_count(line, length) >= 2) {
        console_run_command(line, length);
        return ' ';
    }
    return length == 1 ? line[0] : ' ';
}

void end_program(int status) {
    // The CR LF is written even after a no-advance record.
    if (state.wrote_since_read) {
        console_put("\r\n");
    }
    console_exit(status);
}
