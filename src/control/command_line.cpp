/*
 * Turns the arguments into one options record, read elsewhere through run_options(), or ends the
 * program with a text and a status. A leading language argument is taken off first, then the two
 * options that only print are answered, and the rest are matched against a table. Each option is
 * stored as it is met, and whether they go together is judged only once all are read. The files
 * named are opened last, so a refused command line touches none of them.
 */
#include "control/command_line.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "build_options.hpp"
#include "control/recordings.hpp"
#include "io/language.hpp"
#include "io/replay.hpp"

namespace {

constexpr char USAGE[] =
    "Usage: dukalo [--help | --version]\n"
    "       dukalo [--reader] [--record FILE] [--deal SIZE:SEED]\n"
    "       dukalo --replay FILE [--speed N] | --verify FILE\n"
    "Dukalo i Ventir, a number game against the computer for an 80 x 25 terminal.\n"
    "With no argument the game starts; dukalo(6) tells how to play.\n"
    "  --help            print this help and exit\n"
    "  --version         print the version and the licence and exit\n"
    "  --language=LANG   first of all: the screens in LANG, en (English) or hr (Croatian)\n"
    "  --reader          tell every screen as plain lines, for a screen reader or braille\n"
    "  --record FILE     append every game of the run to FILE as it ends\n"
    "  --deal SIZE:SEED  play every game on that deal (size 6 to 9, seed 0 to 59)\n"
    "  --replay FILE     show the games recorded in FILE; a key pauses, i leaves\n"
    "  --speed N         replay N times faster (1 to 1000)\n"
    "  --verify FILE     check the games recorded in FILE, one line each, and exit\n";

constexpr char LICENCE[] = "Licence: Expat (MIT). This program comes with no warranty.\n";

// The paths in it are pointers to the argument strings, not copies, so those strings must outlive
// every use.
RunOptions options;

// Prints the texts and ends the program; an answer that cannot be written is a file error.
[[noreturn]] void print_and_exit(std::FILE* stream, std::initializer_list<const char*> texts, int status) {
    bool written = true;
    for (const char* text : texts) {
        // After the first failed write the remaining texts are skipped.
        written = written && std::fputs(text, stream) >= 0;
    }
    // The flush stands first in the condition so that it runs even after a failed write; output
    // still in the buffer can fail only here.
    written = std::fflush(stream) == 0 && written;
    // A failed write turns status 0 into 1, while a refusal keeps its 2.
    std::exit(written || status != 0 ? status : 1);
}

[[noreturn]] void refuse() { print_and_exit(stderr, {USAGE}, 2); }

// A whole number from low to high, every byte a digit.
bool whole_number(const char* text, int32_t low, int32_t high, int32_t& value_out) {
    // Four digits at most keep the sum below 10000, so it cannot overflow; "0007" passes as 7,
    // "00007" does not.
    if (text[0] == '\0' || std::strlen(text) > 4) {
        return false;
    }
    value_out = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
        // For "42" the value goes 0, 4, 4 * 10 + 2 = 42. It is stored even when the range then
        // refuses it, so callers must go by the result.
        value_out = value_out * 10 + (*c - '0');
    }
    return value_out >= low && value_out <= high;
}

// Splits at the first colon: "7:42" gives size 7 and seed 42. A second colon stays in the seed's
// text and is refused there as no digit, and an empty side is refused too.
bool take_deal(const char* text) {
    static char size[8];
    const char* colon = std::strchr(text, ':');
    // At most seven characters may stand before the colon; the eighth byte is for the terminator.
    if (colon == nullptr || colon - text >= static_cast<int>(sizeof size)) {
        return false;
    }
    std::memcpy(size, text, static_cast<size_t>(colon - text));
    size[colon - text] = '\0';
    // Set before the numbers are checked: a false result leads to refuse(), so a half-read deal
    // never reaches the game.
    options.deal_chosen = true;
    return whole_number(size, 6, 9, options.deal_size) && whole_number(colon + 1, 0, 59, options.deal_seed);
}

enum class OptionId : uint8_t { RECORD, REPLAY, SPEED, VERIFY, DEAL, READER };

// One entry per option; each may be given once. An option that takes a value is given
// it in the next argument; one that does not is given nullptr.
struct OptionEntry {
    const char* name;
    OptionId id;
    bool takes_value;
};
// A row's position is also its index in the given array of take_command_line. A new option needs a
// row here, an OptionId and a case in take_option.
constexpr OptionEntry OPTIONS[] = {
    {"--record", OptionId::RECORD, true}, {"--replay", OptionId::REPLAY, true}, {"--speed", OptionId::SPEED, true},
    {"--verify", OptionId::VERIFY, true}, {"--deal", OptionId::DEAL, true},     {"--reader", OptionId::READER, false},
};

// False means the value is refused, as an empty path is. Only READER may come with a null value,
// since the other cases read it.
bool take_option(OptionId id, const char* value) {
    switch (id) {
    case OptionId::RECORD:
        options.record_path = value;
        return value[0] != '\0';
    case OptionId::REPLAY:
        options.replay_path = value;
        return value[0] != '\0';
    case OptionId::SPEED:
        options.speed_given = true;
        return whole_number(value, 1, REPLAY_SPEED_LIMIT, options.replay_speed);
    case OptionId::VERIFY:
        options.verify_path = value;
        return value[0] != '\0';
    case OptionId::DEAL:
        return take_deal(value);
    case OptionId::READER:
        options.reader = true;
        return true;
    }
    return false;
}

// The options that go together: a replay or a check stands alone.
bool options_agree() {
    const bool playing = options.record_path != nullptr || options.deal_chosen;
    if (options.verify_path != nullptr) {
        return !playing && !options.reader && options.replay_path == nullptr && !options.speed_given;
    }
    // A replay shows the screens as they were drawn.
    if (options.replay_path != nullptr) {
        return !playing && !options.reader;
    }
    // The speed has a default of 1, so speed_given is what tells "--speed 1" without a replay,
    // which is refused, from no speed at all.
    return !options.speed_given;
}

}  // namespace

const RunOptions& run_options() { return options; }

void take_command_line(int argc, const char* const* argv) {
    constexpr char LANGUAGE_OPTION[] = "--language=";
    // sizeof counts the terminator, hence the - 1: only the eleven characters before the code are
    // compared.
    if (argc >= 2 && std::strncmp(argv[1], LANGUAGE_OPTION, sizeof LANGUAGE_OPTION - 1) == 0) {
        const char* code = argv[1] + sizeof LANGUAGE_OPTION - 1;
        if (!choose_language(Text(code, static_cast<int32_t>(std::strlen(code))))) {
            print_and_exit(stderr, {USAGE}, 2);
        }
        // Shifting by one puts the next argument at argv[1], so "--language=hr --help" still
        // counts as --help alone below. Anywhere but first, the language option is not in the
        // table and is refused.
        --argc;
        ++argv;
    }
    if (argc <= 1) {
        return;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        print_and_exit(stdout, {USAGE}, 0);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        print_and_exit(stdout, {"dukalo (Dukalo i Ventir) ", DUKALO_VERSION, "\n", LICENCE}, 0);
    }
    bool given[sizeof OPTIONS / sizeof OPTIONS[0]] = {};
    for (int k = 1; k < argc; ++k) {
        int32_t found = -1;
        for (int32_t e = 0; e < static_cast<int32_t>(sizeof OPTIONS / sizeof OPTIONS[0]); ++e) {
            if (std::strcmp(argv[k], OPTIONS[e].name) == 0) {
                found = e;
            }
        }
        if (found < 0 || given[found] || (OPTIONS[found].takes_value && k + 1 >= argc)) {
            refuse();
        }
        // The next argument is the value whatever it looks like: "--record --reader" records to a
        // file named "--reader".
        const char* value = OPTIONS[found].takes_value ? argv[++k] : nullptr;
        if (!take_option(OPTIONS[found].id, value)) {
            refuse();
        }
        given[found] = true;
    }
    if (!options_agree()) {
        refuse();
    }
    // Does not return, so the checks below are for runs that go on to the terminal.
    if (options.verify_path != nullptr) {
        verify_recordings(options.verify_path);
    }
    if (options.replay_path != nullptr) {
        check_replay_file(options.replay_path);
    }
    if (options.record_path != nullptr) {
        check_record_file(options.record_path);
    }
}
