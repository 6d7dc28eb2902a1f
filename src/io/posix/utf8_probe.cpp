/*
 * Decides what a terminal does with bytes above 127 by measurement: it writes one two-byte UTF-8
 * character and sees how far the cursor moved. The locale's codeset and the terminal checks come
 * first, so ask writes only to a terminal whose locale leaves the matter open. ask then switches
 * the input modes, sends the probe, collects the report for reported_column, and erases the line
 * and restores the modes whether or not an answer came.
 */
#include "io/posix/utf8_probe.hpp"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "io/environment.hpp"
#include "io/posix/write_all.hpp"

namespace {

// The probe: the line's start, "é" in UTF-8 (two bytes, two 8-bit characters), the
// cursor's position asked. Then the line erased.
constexpr char PROBE[] = "\r\xC3\xA9\x1b[6n";
constexpr char ERASE[] = "\r\x1b[K";
// Waits for the answer: a terminal answers at once; one that does not answer costs this.
constexpr int32_t ANSWER_SLICES = 10;
constexpr int ANSWER_SLICE_MILLISECONDS = 30;

enum class Answer : uint8_t { NONE, ONE_COLUMN, TWO_COLUMNS };

bool equals(const char* codeset, const char* name) { return std::strcmp(codeset, name) == 0; }

// The column of a cursor report ESC [ row ; column R in the bytes; 0 when none is whole.
int32_t reported_column(const char* bytes, int32_t length) {
    // Each start is tried, so keys typed ahead of the report are passed over.
    for (int32_t start = 0; start + 1 < length; ++start) {
        if (bytes[start] != '\x1b' || bytes[start + 1] != '[') {
            continue;
        }
        int32_t k = start + 2;
        int32_t column = 0;
        bool after_separator = false;
        // In ESC [ 12 ; 3 R the digits 12 are skipped, the separator resets the column, and 3 is
        // returned.
        for (; k < length && ((bytes[k] >= '0' && bytes[k] <= '9') || bytes[k] == ';'); ++k) {
            if (bytes[k] == ';') {
                after_separator = true;
                column = 0;
            } else if (after_separator && column < 10000) {
                // The limit stops the number at five digits, so a long run of them cannot
                // overflow.
                column = column * 10 + (bytes[k] - '0');
            }
        }
        if (k < length && bytes[k] == 'R' && after_separator) {
            return column;
        }
    }
    return 0;
}

Answer ask(ConsoleFiles files) {
    const int in_fd = files.in_fd;
    const int out_fd = files.out_fd;
    struct termios saved {};
    if (tcgetattr(in_fd, &saved) != 0) {
        return Answer::NONE;
    }
    // The answer read as it comes, unechoed.
    struct termios quiet = saved;
    // The report ends in R, not a line end, so line-wise input would hold it back.
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With both at zero, read returns what is there and never blocks; the waiting is left to poll.
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    if (tcsetattr(in_fd, TCSANOW, &quiet) != 0) {
        return Answer::NONE;
    }
    char answer[64];
    int32_t length = 0;
    int32_t column = 0;
    if (write_all(out_fd, PROBE, sizeof PROBE - 1, -1, WhenBusy::FAIL) == 0) {
        // Ten slices of 30 ms bound a silent wait to about 300 ms.
        for (int32_t slice = 0; slice < ANSWER_SLICES && column == 0 && length < 64; ++slice) {
            struct pollfd ready {
                in_fd, POLLIN, 0
            };
            if (poll(&ready, 1, ANSWER_SLICE_MILLISECONDS) <= 0) {
                continue;
            }
            const ssize_t got = read(in_fd, answer + length, static_cast<size_t>(64 - length));
            if (got > 0) {
                length += static_cast<int32_t>(got);
                // The report may come in pieces, so all bytes so far are parsed again.
                column = reported_column(answer, length);
            }
        }
    }
    (void)write_all(out_fd, ERASE, sizeof ERASE - 1, -1, WhenBusy::FAIL);
    (void)tcsetattr(in_fd, TCSANOW, &saved);
    // Columns count from 1: one character after the carriage return leaves the cursor in column 2,
    // two leave it in 3.
    return column == 2 ? Answer::ONE_COLUMN : column == 3 ? Answer::TWO_COLUMNS : Answer::NONE;
}

}  // namespace

EightBitSet terminal_eight_bit_set(ConsoleFiles files) {
    const int in_fd = files.in_fd;
    const int out_fd = files.out_fd;
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || equals(codeset, "UTF-8") || equals(codeset, "CP437") || equals(codeset, "IBM437") ||
        equals(codeset, "CP-437")) {
        return EightBitSet::NONE;
    }
    if (!term_names_terminal() || isatty(in_fd) == 0 || isatty(out_fd) == 0) {
        return EightBitSet::NONE;
    }
    if (ask(files) != Answer::TWO_COLUMNS) {
        return EightBitSet::NONE;
    }
    if (equals(codeset, "ISO-8859-1")) {
        return EightBitSet::LATIN_1;
    }
    return equals(codeset, "ISO-8859-15") ? EightBitSet::LATIN_9 : EightBitSet::ASCII;
}
