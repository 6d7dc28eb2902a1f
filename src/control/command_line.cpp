#include "control/command_line.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "build_options.hpp"
#include "io/language.hpp"

namespace {

constexpr char USAGE[] =
    "Usage: dukalo [--help | --version]\n"
    "Dukalo i Ventir, a number game against the computer for an 80 x 25 terminal.\n"
    "With no argument the game starts; dukalo(6) tells how to play.\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and the licence and exit\n"
    "  --language=LANG  first of all: the screens in LANG, en (English) or hr (Croatian)\n";

constexpr char LICENCE[] = "Licence: Expat (MIT). This program comes with no warranty.\n";

// Prints the texts and ends the program; an answer that cannot be written is a file error.
[[noreturn]] void print_and_exit(std::FILE* stream, std::initializer_list<const char*> texts, int status) {
    bool written = true;
    for (const char* text : texts) {
        written = written && std::fputs(text, stream) >= 0;
    }
    written = std::fflush(stream) == 0 && written;
    std::exit(written || status != 0 ? status : 1);
}

}  // namespace

void take_command_line(int argc, const char* const* argv) {
    constexpr char LANGUAGE_OPTION[] = "--language=";
    if (argc >= 2 && std::strncmp(argv[1], LANGUAGE_OPTION, sizeof LANGUAGE_OPTION - 1) == 0) {
        const char* code = argv[1] + sizeof LANGUAGE_OPTION - 1;
        if (!choose_language(Text(code, static_cast<int32_t>(std::strlen(code))))) {
            print_and_exit(stderr, {USAGE}, 2);
        }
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
    print_and_exit(stderr, {USAGE}, 2);
}
