/*
 * Converts between recorded games and their text form, working on the caller's buffers alone. The
 * reader cuts the bytes into lines, takes the header and the blank lines between games, then leads
 * the lines of one game through a fixed sequence: size, seed, name, typed lines, ending.
 * RecordingReader keeps the position between calls and moves past a game only when it is whole, so
 * after MORE the caller must offer the bytes from reader.offset again, with more behind them. The
 * writer produces the text of one game without the header, quoting names and typed lines in the
 * form that the reader undoes.
 */
#include "game/recorded_game.hpp"

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// One line of the buffer: where it starts, its length without CR LF and trailing blanks.
struct Line {
    // Offsets from the bytes pointer given to next_line. The trimmed CR, LF and blanks are missing
    // from length but lie before next, so the file position still counts them.
    int32_t start;
    int32_t length;
    int32_t next;
};

// MORE means that the line may continue in bytes not yet given; NONE means that the input is final
// and used up.
enum class LineOutcome : uint8_t { FOUND, MORE, TOO_LONG, NONE };

int32_t text_length(const char* text) {
    int32_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

// The reason is cut at the size of its field and not zero-terminated; reason_length tells how much
// of it is valid.
void refuse(Refusal& refusal, int32_t line, const char* reason) {
    refusal.line = line;
    refusal.reason_length = 0;
    for (int32_t k = 0; reason[k] != '\0' && k < static_cast<int32_t>(sizeof refusal.reason); ++k) {
        refusal.reason[k] = reason[k];
        refusal.reason_length = k + 1;
    }
}

LineOutcome next_line(const char* bytes, int32_t length, int32_t at, bool final, Line& line) {
    if (at >= length) {
        return final ? LineOutcome::NONE : LineOutcome::MORE;
    }
    int32_t end = at;
    while (end < length && bytes[end] != '\n') {
        // One byte beyond the limit passes here, as it may be the CR of a CR LF ending; the test
        // after the CR is dropped settles it. Refusing before an LF is seen keeps an endless line
        // from asking for more bytes forever.
        if (end - at > RECORDING_LINE_LIMIT) {
            return LineOutcome::TOO_LONG;
        }
        ++end;
    }
    // Without an LF the line may be cut off by the end of the buffer. Only when the input is final
    // does it count as a complete last line.
    if (end == length && !final) {
        return LineOutcome::MORE;
    }
    line.start = at;
    line.next = end < length ? end + 1 : end;
    if (end > at && bytes[end - 1] == '\r') {
        --end;
    }
    if (end - at > RECORDING_LINE_LIMIT) {
        return LineOutcome::TOO_LONG;
    }
    // Blanks go after the length test, so they count toward the limit. Blanks at the end of a
    // quoted text survive, because the closing quote stands behind them.
    while (end > at && bytes[end - 1] == ' ') {
        --end;
    }
    line.length = end - at;
    return LineOutcome::FOUND;
}

// Bytes from 0x80 up fail whether char is signed or not: as negative values they miss the lower
// bound, as positive ones the upper.
bool printable(const char c) { return c >= 0x20 && c <= 0x7E; }

bool all_printable(const char* bytes, const Line& line) {
    for (int32_t k = 0; k < line.length; ++k) {
        if (!printable(bytes[line.start + k])) {
            return false;
        }
    }
    return true;
}

// The value after "KEYWORD " on the line, or false when the line has another keyword.
bool keyword_value(const char* bytes, const Line& line, const char* keyword, const char*& value_out,
                   int32_t& length_out) {
    // "size 7" yields "7" with length 1, a bare "left" yields length 0, and "sizes 7" fails
    // because an 's' stands where the blank must be. The value points into bytes and is not a
    // copy, so it lives only as long as that buffer.
    const int32_t keyword_length = text_length(keyword);
    const char* text = bytes + line.start;
    for (int32_t k = 0; k < keyword_length; ++k) {
        if (k >= line.length || text[k] != keyword[k]) {
            return false;
        }
    }
    if (line.length == keyword_length) {
        value_out = text + keyword_length;
        length_out = 0;
        return true;
    }
    if (text[keyword_length] != ' ') {
        return false;
    }
    value_out = text + keyword_length + 1;
    length_out = line.length - keyword_length - 1;
    return true;
}

// A whole number of one to three digits.
bool small_number(const char* text, int32_t length, int32_t& value_out) {
    // Three digits reach 999 at most, so the sum cannot overflow. Leading zeros pass: "007" gives
    // 7. Narrower ranges, such as seeds up to 59, are left to check_recorded_game.
    if (length < 1 || length > 3) {
        return false;
    }
    value_out = 0;
    for (int32_t k = 0; k < length; ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return false;
        }
        value_out = value_out * 10 + (text[k] - '0');
    }
    return true;
}

// Lower-case digits are accepted too, though quote_bytes writes upper case; -1 marks a character
// that is not a hex digit.
int32_t hex_digit(const char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// A quoted text into out and its length; the reason on failure.
bool unquote(const char* text, int32_t length, char* out, int32_t capacity, int32_t& out_length_out,
             const char*& reason_out) {
    // Set in advance and left set on success, so callers must go by the return value and not by
    // the reason.
    reason_out = "a text is not quoted";
    // The minimum of 2 keeps a lone quote from serving as both the opening and the closing one.
    if (length < 2 || text[0] != '"' || text[length - 1] != '"') {
        return false;
    }
    out_length_out = 0;
    for (int32_t k = 1; k < length - 1;) {
        char byte = text[k];
        if (byte == '"') {
            reason_out = "a quote inside a text is not escaped";
            return false;
        }
        if (byte == '\\') {
            // An escape must end before the closing quote. In "\" the backslash is the last byte
            // inside, so kind becomes '\0' and the text is refused instead of using the closing
            // quote as the escaped one.
            const char kind = k + 1 < length - 1 ? text[k + 1] : '\0';
            if (kind == '\\' || kind == '"') {
                byte = kind;
                k += 2;
            } else if (kind == 'x' && k + 3 < length - 1 && hex_digit(text[k + 2]) >= 0 &&
                       hex_digit(text[k + 3]) >= 0) {
                // For "\x41" the digits give 4 * 16 + 1 = 65, the letter A, and k goes from 1 to
                // 5, the closing quote, which ends the loop.
                byte = static_cast<char>(hex_digit(text[k + 2]) * 16 + hex_digit(text[k + 3]));
                k += 4;
            } else {
                reason_out = "a backslash not followed by \\, \" or xHH";
                return false;
            }
        } else {
            ++k;
        }
        // Tested before the store, so a text of exactly capacity bytes passes and nothing is
        // written beyond out. The limit applies to unescaped bytes: \x41 counts as one.
        if (out_length_out == capacity) {
            reason_out = "a text longer than its limit";
            return false;
        }
        out[out_length_out++] = byte;
    }
    return true;
}

// A blank is not among these, so a version of two words is refused.
bool version_byte(const char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
           c == '+' || c == '_' || c == '~';
}

// The steps of one game, in the order its lines come.
enum class Expect : uint8_t { SIZE, SEED, NAME, LINE_OR_END };

// One line of a game; false with the refusal filled.
bool take_game_line(const char* bytes, const Line& line, int32_t number, Expect& expect_in_out, RecordedGame& game,
                    bool& done_out, Refusal& refusal) {
    const char* value = nullptr;
    int32_t length = 0;
    const char* reason = nullptr;
    // The step advances only once its line has been accepted, so a missing, repeated or misplaced
    // line is refused. An empty line matches no keyword: blank lines may stand between games but
    // not inside one.
    switch (expect_in_out) {
    case Expect::SIZE:
        if (!keyword_value(bytes, line, "size", value, length) || !small_number(value, length, game.size)) {
            refuse(refusal, number, "expected \"size N\"");
            return false;
        }
        expect_in_out = Expect::SEED;
        return true;
    case Expect::SEED:
        if (!keyword_value(bytes, line, "seed", value, length) || !small_number(value, length, game.seed)) {
            refuse(refusal, number, "expected \"seed S\"");
            return false;
        }
        expect_in_out = Expect::NAME;
        return true;
    case Expect::NAME: {
        int32_t name_length = 0;
        if (!keyword_value(bytes, line, "name", value, length)) {
            refuse(refusal, number, "expected \"name \\\"...\\\"\"");
            return false;
        }
        if (!unquote(value, length, game.name, RECORDED_NAME_BYTES, name_length, reason)) {
            refuse(refusal, number, reason);
            return false;
        }
        // The name field has a fixed width and no length of its own, so a shorter name is filled
        // with blanks; write_recorded_game trims them again.
        for (int32_t k = name_length; k < RECORDED_NAME_BYTES; ++k) {
            game.name[k] = ' ';
        }
        expect_in_out = Expect::LINE_OR_END;
        return true;
    }
    case Expect::LINE_OR_END:
        if (keyword_value(bytes, line, "line", value, length)) {
            // The limit is tested before the slot is touched, and line_count grows only after the
            // text is unquoted, so a refused line never counts as part of the game.
            if (game.line_count == RECORDED_LINES_LIMIT) {
                refuse(refusal, number, "more typed lines than a game may hold");
                return false;
            }
            TypedLine& typed = game.lines[game.line_count];
            if (!unquote(value, length, typed.bytes, TYPED_LINE_LIMIT, typed.length, reason)) {
                refuse(refusal, number, reason);
                return false;
            }
            typed.file_line = number;
            ++game.line_count;
            return true;
        }
        // The word must stand alone: "left 5" matches the keyword but has a value, so it falls
        // through to the refusal below.
        if (keyword_value(bytes, line, "left", value, length) && length == 0) {
            game.left = true;
            done_out = true;
            return true;
        }
        if (keyword_value(bytes, line, "end", value, length) && small_number(value, length, game.end_seconds)) {
            done_out = true;
            return true;
        }
        refuse(refusal, number, "expected \"line\", \"end S\" or \"left\"");
        return false;
    }
    return false;
}

// A RecordedGame can be used for one game after another, so the fields are reset here. The typed
// lines are not cleared: entries from line_count on may hold an earlier game's text. The caller
// has already checked that the version fits its array, which gets no terminating zero.
void start_game(RecordedGame& game, int32_t number, const char* version, int32_t length) {
    for (int32_t k = 0; k < length; ++k) {
        game.version[k] = version[k];
    }
    game.version_length = length;
    game.size = 0;
    game.seed = 0;
    for (char& c : game.name) {
        c = ' ';
    }
    game.line_count = 0;
    game.left = false;
    game.end_seconds = 0;
    game.first_line = number;
    game.last_line = number;
}

}  // namespace

ReadOutcome read_recorded_game(RecordingReader& reader, const char* bytes, int32_t length, bool final,
                               RecordedGame& game, Refusal& refusal) {
    int32_t at = 0;
    Line line{};
    // The header and blank lines are taken as they come; a game only whole.
    for (;;) {
        // Tested between games, on the position reached so far, so the refusal names the line that
        // would come next.
        if (reader.offset > RECORDING_FILE_LIMIT) {
            refuse(refusal, reader.line + 1, "the file is longer than 1 GiB");
            return ReadOutcome::REFUSED;
        }
        const LineOutcome found = next_line(bytes, length, at, final, line);
        if (found == LineOutcome::MORE) {
            return ReadOutcome::MORE;
        }
        if (found == LineOutcome::TOO_LONG) {
            refuse(refusal, reader.line + 1, "a line longer than 256 bytes");
            return ReadOutcome::REFUSED;
        }
        if (found == LineOutcome::NONE) {
            // An empty input is refused, while one with nothing but the header is a valid file
            // without games.
            if (!reader.header_read) {
                refuse(refusal, 1, "no header line: not a file of recorded games");
                return ReadOutcome::REFUSED;
            }
            return ReadOutcome::END;
        }
        const int32_t number = reader.line + 1;
        if (!reader.header_read) {
            // With the lengths known to be equal, using the whole header as the keyword makes this
            // an exact comparison. Until it succeeds no line is skipped, so the header must be the
            // first line.
            const Line header{line.start, text_length(RECORDING_HEADER), line.next};
            const char* value = nullptr;
            int32_t value_length = 0;
            if (line.length != header.length || !keyword_value(bytes, header, RECORDING_HEADER, value, value_length)) {
                refuse(refusal, 1, "no header line: not a file of recorded games");
                return ReadOutcome::REFUSED;
            }
            reader.header_read = true;
        } else if (line.length != 0) {
            break;
        }
        // Header and blank lines are committed at once and not read again after a later MORE. The
        // buffer itself moves forward, so at stays 0 and the offsets in line stay relative to
        // bytes.
        reader.line = number;
        reader.offset += line.next - at;
        bytes += line.next;
        length -= line.next;
    }

    // From here on the position is kept in number and at alone. A return with MORE or REFUSED
    // leaves the reader at the "game" line, from which the game can be read again.
    int32_t number = reader.line + 1;
    const char* value = nullptr;
    int32_t value_length = 0;
    // Tested before the line is parsed, so a tab or a byte above 0x7E can enter a name or typed
    // line only through its \xHH escape.
    if (!all_printable(bytes, line)) {
        refuse(refusal, number, "a byte that is not printable ASCII");
        return ReadOutcome::REFUSED;
    }
    if (!keyword_value(bytes, line, "game", value, value_length)) {
        refuse(refusal, number, "expected \"game VERSION\"");
        return ReadOutcome::REFUSED;
    }
    // The length must be checked before start_game, which copies the version without a bound of
    // its own.
    bool good_version = value_length >= 1 && value_length <= PROGRAM_VERSION_LIMIT;
    for (int32_t k = 0; good_version && k < value_length; ++k) {
        good_version = version_byte(value[k]);
    }
    if (!good_version) {
        refuse(refusal, number, "a program version of 1 to 32 letters, digits and .-+_~");
        return ReadOutcome::REFUSED;
    }
    start_game(game, number, value, value_length);
    Expect expect = Expect::SIZE;
    bool done = false;
    at = line.next;
    while (!done) {
        // Tested before the next line is looked for, so a game without an ending is refused at
        // some point instead of asking for more bytes without end.
        if (at > RECORDING_GAME_LIMIT) {
            refuse(refusal, game.first_line, "a game longer than 16384 bytes");
            return ReadOutcome::REFUSED;
        }
        const LineOutcome found = next_line(bytes, length, at, final, line);
        ++number;
        if (found == LineOutcome::MORE) {
            return ReadOutcome::MORE;
        }
        if (found == LineOutcome::TOO_LONG) {
            refuse(refusal, number, "a line longer than 256 bytes");
            return ReadOutcome::REFUSED;
        }
        if (found == LineOutcome::NONE) {
            refuse(refusal, number, "the file ends inside a game");
            return ReadOutcome::REFUSED;
        }
        if (!all_printable(bytes, line)) {
            refuse(refusal, number, "a byte that is not printable ASCII");
            return ReadOutcome::REFUSED;
        }
        if (!take_game_line(bytes, line, number, expect, game, done, refusal)) {
            return ReadOutcome::REFUSED;
        }
        at = line.next;
    }
    // The ending line leaves the loop without passing the test at its top, so the full length is
    // tested once more.
    if (at > RECORDING_GAME_LIMIT) {
        refuse(refusal, game.first_line, "a game longer than 16384 bytes");
        return ReadOutcome::REFUSED;
    }
    // The game is whole: the reader now moves past it, and the next call starts at the line behind
    // it.
    game.last_line = number;
    reader.line = number;
    reader.offset += at;
    return ReadOutcome::GAME;
}

int32_t quote_bytes(const char* bytes, int32_t length, char* out, int32_t capacity) {
    int32_t n = 0;
    // Counts on past capacity without writing, so an overflow shows in n at the end.
    const auto put = [&](char c) {
        if (n < capacity) {
            out[n] = c;
        }
        ++n;
    };
    put('"');
    for (int32_t k = 0; k < length; ++k) {
        // Unsigned, because a negative char would give a wrong index into HEX. Byte 0xE9 becomes
        // \xE9: the high half 14 selects 'E', the low half selects '9'.
        const auto byte = static_cast<unsigned char>(bytes[k]);
        if (byte == '"' || byte == '\\') {
            put('\\');
            put(static_cast<char>(byte));
        } else if (printable(static_cast<char>(byte))) {
            put(static_cast<char>(byte));
        } else {
            put('\\');
            put('x');
            put(HEX[byte >> 4U]);
            put(HEX[byte & 15U]);
        }
    }
    put('"');
    return n <= capacity ? n : -1;
}

int32_t write_recorded_game(const RecordedGame& game, char* out, int32_t capacity) {
    int32_t n = 0;
    bool fits = true;
    // Like quote_bytes, it keeps counting beyond capacity and leaves the verdict to the final
    // return.
    const auto put_text = [&](const char* text, int32_t length) {
        for (int32_t k = 0; k < length; ++k) {
            if (n < capacity) {
                out[n] = text[k];
            }
            ++n;
        }
    };
    const auto put = [&](const char* text) { put_text(text, text_length(text)); };
    const auto put_number = [&](int32_t value) {
        char digits[12];
        int32_t count = 0;
        auto magnitude = static_cast<uint32_t>(value < 0 ? -static_cast<int64_t>(value) : value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10U);
            magnitude /= 10U;
        } while (magnitude != 0);
        if (value < 0) {
            put("-");
        }
        while (count > 0) {
            put_text(&digits[--count], 1);
        }
    };
    const auto put_quoted = [&](const char* bytes, int32_t length) {
        char quoted[4 * TYPED_LINE_LIMIT + 2];
        const int32_t quoted_length = quote_bytes(bytes, length, quoted, static_cast<int32_t>(sizeof quoted));
        // A text that cannot be quoted is left out, and fits remembers it, so the result is -1
        // even if the rest has room.
        fits = fits && quoted_length >= 0;
        if (quoted_length >= 0) {
            put_text(quoted, quoted_length);
        }
    };
    put("game ");
    put_text(game.version, game.version_length);
    // Each piece from here on begins by ending the line before it, which is why the version and
    // the quoted texts are put without an LF.
    put("\nsize ");
    put_number(game.size);
    put("\nseed ");
    put_number(game.seed);
    put("\nname ");
    // The padding is trimmed and the reader restores it: a name of blanks alone is written as ""
    // and comes back as blanks.
    int32_t name_length = RECORDED_NAME_BYTES;
    while (name_length > 0 && game.name[name_length - 1] == ' ') {
        --name_length;
    }
    put_quoted(game.name, name_length);
    for (int32_t k = 0; k < game.line_count; ++k) {
        put("\nline ");
        put_quoted(game.lines[k].bytes, game.lines[k].length);
    }
    if (game.left) {
        put("\nleft\n");
    } else {
        put("\nend ");
        put_number(game.end_seconds);
        put("\n");
    }
    // On -1 the beginning of the text may already be in out, so the caller must discard the
    // buffer.
    return fits && n <= capacity ? n : -1;
}
