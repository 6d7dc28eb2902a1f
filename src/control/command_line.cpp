#include "control/command_line.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "build_options.hpp"

namespace {

constexpr char USAGE[] =
    "Usage: dukalo [--reader | --help | --version]\n"
    "Dukalo i Ventir, a number game against the computer for an 80 x 25 terminal.\n"
    "With no argument the game starts; dukalo(6) tells how to play.\n"
    "  --reader   tell every screen as plain lines, for a screen reader or braille\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and the licence and exit\n";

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

CommandLine take_command_line(int argc, const char* const* argv) {
    if (argc <= 1) {
        return CommandLine{false};
    }
    if (argc == 2 && std::strcmp(argv[1], "--reader") == 0) {
        return CommandLine{true};
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        print_and_exit(stdout, {USAGE}, 0);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        print_and_exit(stdout, {"dukalo (Dukalo i Ventir) ", DUKALO_VERSION, "\n", LICENCE}, 0);
    }
    print_and_exit(stderr, {USAGE}, 2);
}
