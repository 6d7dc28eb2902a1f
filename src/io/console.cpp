#include "io/console.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "io/cp437.hpp"

extern char** environ;

namespace {

constexpr int32_t OUTPUT_CAPACITY = 32768;
// Room for the longest translation of one byte or one held-back escape sequence.
constexpr int32_t OUTPUT_SLACK = 256;
constexpr int32_t SEQUENCE_CAPACITY = 24;
constexpr int32_t INPUT_CAPACITY = 4096;
constexpr int32_t RAW_LINE_CAPACITY = 1024;

int64_t write_count = 0;
int in_fd = 0;
int out_fd = 1;
ConsoleMode mode = ConsoleMode::UTF8;

char output[OUTPUT_CAPACITY];
int32_t output_length = 0;

// An escape sequence being collected, held until it is known to be one the PC driver obeys.
char sequence[SEQUENCE_CAPACITY];
int32_t sequence_length = 0;

char input[INPUT_CAPACITY];
int32_t input_start = 0;
int32_t input_end = 0;
bool input_ended = false;

bool terminal_saved = false;
struct termios saved_terminal;
// The PC screen has 25 rows; a taller terminal scrolls only its first 25.
bool scroll_region_set = false;

// What leaves the terminal as the program found it: normal attributes, nothing
// concealed, and (after a scroll region was set) the whole screen scrolling again.
constexpr char NORMAL_RENDITION[] = ESC "[0m";
constexpr char WHOLE_SCREEN_SCROLLS[] = ESC "7" ESC "[r" ESC "8";

void out_byte(char byte) { output[output_length++] = byte; }

void out_text(const char* text) {
    while (*text != '\0') {
        out_byte(*text++);
    }
}

void out_glyph(unsigned char byte) {
    if (mode != ConsoleMode::UTF8) {
        out_byte(byte == 0 ? ' ' : static_cast<char>(byte));
        return;
    }
    const uint32_t code = CP437_GLYPHS[byte];
    if (code < 0x80) {
        out_byte(static_cast<char>(code));
    } else if (code < 0x800) {
        out_byte(static_cast<char>(0xC0 | (code >> 6)));
        out_byte(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out_byte(static_cast<char>(0xE0 | (code >> 12)));
        out_byte(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out_byte(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool is_control(unsigned char byte) {
    return byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13;
}

void out_character(unsigned char byte) {
    if (is_control(byte) || (byte >= 32 && byte < 127)) {
        out_byte(static_cast<char>(byte));
    } else {
        out_glyph(byte);
    }
}

// The parameters of a collected sequence: the bytes between "ESC[" and the final letter.
struct Parameters {
    const char* bytes;
    int32_t length;
};

bool all_numeric(Parameters p) {
    for (int32_t k = 0; k < p.length; ++k) {
        if (!((p.bytes[k] >= '0' && p.bytes[k] <= '9') || p.bytes[k] == ';')) {
            return false;
        }
    }
    return true;
}

int32_t single_number(Parameters p) {
    int32_t value = 0;
    for (int32_t k = 0; k < p.length; ++k) {
        value = value * 10 + (p.bytes[k] - '0');
        if (value > 999) {
            return -1;
        }
    }
    return value;
}

bool renditions_known(Parameters p) {
    // The renditions of the PC driver; anything else could drive the terminal further.
    int32_t k = 0;
    while (k <= p.length) {
        int32_t end = k;
        while (end < p.length && p.bytes[end] != ';') {
            ++end;
        }
        const int32_t value = single_number(Parameters{p.bytes + k, end - k});
        const bool known = value == 0 || value == 1 || value == 4 || value == 5 || value == 7 || value == 8 ||
                           (value >= 30 && value <= 37) || (value >= 40 && value <= 47);
        if (!known) {
            return false;
        }
        k = end + 1;
    }
    return true;
}

void out_sequence_as_text() {
    // Not a sequence the PC driver knows: its ESC shows as the glyph, the rest as text.
    out_glyph(27);
    for (int32_t k = 1; k < sequence_length; ++k) {
        out_character(static_cast<unsigned char>(sequence[k]));
    }
}

void out_clear_screen() { out_text(ESC "[2J" ESC "[H"); }

// A complete sequence "ESC[" parameters final: obeyed as the PC driver would, or shown.
void finish_sequence(char final) {
    Parameters p{sequence + 2, sequence_length - 2};
    const bool numeric = all_numeric(p);
    bool shown = false;
    switch (final) {
    case 'H':
    case 'f':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'K':
        shown = !numeric;
        break;
    case 's':
    case 'u':
        if (p.length != 0) {
            shown = true;
            break;
        }
        // Not every VT terminal knows the PC's save and restore; all know these.
        sequence_length = 0;
        out_text(final == 's' ? ESC "7" : ESC "8");
        return;
    case 'J':
        if (!numeric) {
            shown = true;
        } else if (single_number(p) == 2) {
            // The PC driver homes the cursor after erasing; a VT terminal does not.
            sequence_length = 0;
            out_clear_screen();
            return;
        }
        break;
    case 'm':
        shown = !numeric || !renditions_known(p);
        break;
    case 'h':
    case 'l': {
        const bool prefixed = p.length > 0 && (p.bytes[0] == '=' || p.bytes[0] == '?');
        const Parameters value{p.bytes + (prefixed ? 1 : 0), p.length - (prefixed ? 1 : 0)};
        const int32_t mode_number = all_numeric(value) ? single_number(value) : -1;
        const bool text_mode = (mode_number >= 0 && mode_number <= 6) || (mode_number >= 13 && mode_number <= 19);
        if (text_mode) {
            // A change of text mode clears the PC screen.
            sequence_length = 0;
            out_clear_screen();
            return;
        }
        if (mode_number == 7) {
            sequence_length = 0;
            out_text(final == 'h' ? ESC "[?7h" : ESC "[?7l");
            return;
        }
        shown = true;
        break;
    }
    default:
        shown = true;
        break;
    }
    if (shown) {
        out_sequence_as_text();
        out_character(static_cast<unsigned char>(final));
    } else {
        for (int32_t k = 0; k < sequence_length; ++k) {
            out_byte(sequence[k]);
        }
        out_byte(final);
    }
    sequence_length = 0;
}

void translate(unsigned char byte) {
    if (sequence_length == 1) {
        if (byte == '[') {
            sequence[sequence_length++] = '[';
            return;
        }
        out_sequence_as_text();
        sequence_length = 0;
    } else if (sequence_length >= 2) {
        if (byte >= 0x40 && byte <= 0x7E) {
            finish_sequence(static_cast<char>(byte));
            return;
        }
        const bool parameter = (byte >= '0' && byte <= '9') || byte == ';' || byte == '=' || byte == '?';
        if (parameter && sequence_length < SEQUENCE_CAPACITY) {
            sequence[sequence_length++] = static_cast<char>(byte);
            return;
        }
        out_sequence_as_text();
        sequence_length = 0;
    }
    if (byte == 27) {
        sequence[0] = 27;
        sequence_length = 1;
        return;
    }
    out_character(byte);
}

void out_restore() {
    out_text(NORMAL_RENDITION);
    if (scroll_region_set) {
        out_text(WHOLE_SCREEN_SCROLLS);
    }
}

void restore_keyboard() {
    if (terminal_saved) {
        tcsetattr(in_fd, TCSANOW, &saved_terminal);
    }
}

void set_line_mode() {
    if (!terminal_saved) {
        return;
    }
    struct termios line_mode = saved_terminal;
    line_mode.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
    line_mode.c_iflag |= ICRNL;
    tcsetattr(in_fd, TCSANOW, &line_mode);
}

void on_signal(int number) {
    // Only async-signal-safe calls: what is collected is dropped, the terminal restored.
    (void)write_fully(out_fd, NORMAL_RENDITION, sizeof NORMAL_RENDITION - 1);
    if (scroll_region_set) {
        (void)write_fully(out_fd, WHOLE_SCREEN_SCROLLS, sizeof WHOLE_SCREEN_SCROLLS - 1);
    }
    (void)write_fully(out_fd, "\r\n", 2);
    restore_keyboard();
    // Die of the same signal, so that the parent sees the usual status.
    (void)signal(number, SIG_DFL);
    (void)raise(number);
}

// Called only once every buffered byte is taken (a line longer than the whole buffer
// has its kept part copied already), so the buffer starts over empty.
void read_more() {
    input_start = input_end = 0;
    for (;;) {
        const ssize_t got = read(in_fd, input, INPUT_CAPACITY);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            input_ended = true;
            return;
        }
        input_end = static_cast<int32_t>(got);
        return;
    }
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

unsigned char from_code_point(uint32_t code) {
    if (code >= 32 && code < 127) {
        return static_cast<unsigned char>(code);
    }
    for (int32_t byte = 1; byte < 256; ++byte) {
        if (CP437_GLYPHS[byte] == code) {
            return static_cast<unsigned char>(byte);
        }
    }
    return '?';
}

// Typed UTF-8 becomes code page 437, one byte a character; what has no such form becomes "?".
int32_t utf8_to_cp437(char* line, int32_t length) {
    int32_t out = 0;
    int32_t k = 0;
    while (k < length) {
        const unsigned char lead = static_cast<unsigned char>(line[k]);
        int32_t extra = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            line[out++] = static_cast<char>(lead);
            ++k;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07u;
        } else {
            line[out++] = '?';
            ++k;
            continue;
        }
        int32_t got = 0;
        while (got < extra && k + 1 + got < length &&
               (static_cast<unsigned char>(line[k + 1 + got]) & 0xC0) == 0x80) {
            code = (code << 6) | (static_cast<unsigned char>(line[k + 1 + got]) & 0x3Fu);
            ++got;
        }
        line[out++] = got == extra ? static_cast<char>(from_code_point(code)) : '?';
        k += 1 + got;
    }
    return out;
}

bool locale_is_cp437() {
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
        return false;
    }
    const char* codeset = nl_langinfo(CODESET);
    return std::strcmp(codeset, "CP437") == 0 || std::strcmp(codeset, "IBM437") == 0 ||
           std::strcmp(codeset, "CP-437") == 0;
}

// The terminal as the program found it, everything collected on it first.
void leave_terminal() {
    if (mode != ConsoleMode::RAW) {
        out_restore();
    }
    console_flush();
    restore_keyboard();
}

}  // namespace

int write_fully(int fd, const char* bytes, int64_t length) {
    while (length > 0) {
        const ssize_t done = write(fd, bytes, static_cast<size_t>(length));
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (done == 0) {
            return ENOSPC;
        }
        bytes += done;
        length -= done;
    }
    return 0;
}

void console_start() {
    mode = locale_is_cp437() ? ConsoleMode::CP437 : ConsoleMode::UTF8;
    // Reading the zone allocates: done once here, before the first screen, so that
    // the clock reads of the game allocate nothing.
    tzset();
    if (isatty(in_fd) && tcgetattr(in_fd, &saved_terminal) == 0) {
        terminal_saved = true;
        set_line_mode();
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    struct winsize size {};
    if (isatty(out_fd) && ioctl(out_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 25) {
        scroll_region_set = true;
        out_text(ESC "[1;25r");
    }
}

void console_attach(int new_in_fd, int new_out_fd, ConsoleMode new_mode) {
    in_fd = new_in_fd;
    out_fd = new_out_fd;
    mode = new_mode;
    output_length = 0;
    sequence_length = 0;
    input_start = input_end = 0;
    input_ended = false;
}

void console_put(const char* bytes, int32_t length) {
    for (int32_t k = 0; k < length; ++k) {
        if (output_length > OUTPUT_CAPACITY - OUTPUT_SLACK) {
            console_flush();
        }
        if (mode == ConsoleMode::RAW) {
            out_byte(bytes[k]);
        } else {
            translate(static_cast<unsigned char>(bytes[k]));
        }
    }
}

void console_put(Text text) { console_put(text.bytes, text.length); }

void console_flush() {
    if (output_length > 0) {
        ++write_count;
        (void)write_fully(out_fd, output, output_length);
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
    if (mode == ConsoleMode::UTF8) {
        length = utf8_to_cp437(raw, length);
    }
    const int32_t kept = length < capacity ? length : capacity;
    std::memcpy(line, raw, static_cast<size_t>(kept));
    return kept;
}

int32_t console_character_count(const char* line, int32_t length) {
    if (mode != ConsoleMode::UTF8) {
        return length;
    }
    int32_t count = 0;
    for (int32_t k = 0; k < length; ++k) {
        if ((static_cast<unsigned char>(line[k]) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

void console_run_command(const char* line, int32_t length) {
    static char command[RAW_LINE_CAPACITY + 1];
    const char* interpreter = std::getenv("COMSPEC");
    if (interpreter == nullptr || interpreter[0] == '\0' || length > RAW_LINE_CAPACITY) {
        return;
    }
    std::memcpy(command, line, static_cast<size_t>(length));
    command[length] = '\0';
    char dash_c[] = "-c";
    char* argv[] = {const_cast<char*>(interpreter), dash_c, command, nullptr};

    console_flush();
    restore_keyboard();
    // The command owns the keyboard while it runs: an interrupt stops it, not the game.
    struct sigaction ignore {};
    struct sigaction old_int {};
    struct sigaction old_quit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    if (posix_spawn(&child, interpreter, nullptr, &attributes, argv, environ) == 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawnattr_destroy(&attributes);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    set_line_mode();
}

void console_exit(int status) {
    leave_terminal();
    std::exit(status);
}

void console_error_report(Text code, Text statement, Text name, Text message) {
    leave_terminal();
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
    (void)write_fully(2, report, length);
    std::exit(1);
}
