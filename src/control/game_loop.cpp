#include "control/game_loop.hpp"

#include <cstdint>

#include "control/driver_check.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"
#include "screens/title_screen.hpp"

namespace {

// The state of the run, owned here alone.
int32_t board_size = 6;
Field<8> player_name;
Field<2> menu_answer;

constexpr Field<8> DEFAULT_NAME = padded<8>("TI");
constexpr Field<8> BLANK_NAME = padded<8>("");

[[noreturn]] void exit_screen() {
    write_list({ESC "[=3h" ESC "[0m"});
    write_list({"Hvala na igri i dovidjenja !"});
    write_list({"Special thanks to " ESC "[5mLucija Horat" ESC "[0m !"});
    end_program(0);
}

// The size menu; false when the user leaves.
bool choose_board_size() {
    write_list({ESC "[=1h" ESC "[36m"});
    write_list({"  Izaberi velicinu polja:"});
    write_list({" "});
    write_list({" "});
    write_list({" "});
    write_list({"a) 6x6"});
    write_list({" "});
    write_list({"  b) 7x7"});
    write_list({" "});
    write_list({"    c) 8x8"});
    write_list({" "});
    write_list({"      d) 9x9"});
    for (;;) {
        write_record({" ", ESC "[20;3H >>>        " ESC "[20;8H", NO_ADVANCE});
        read_field(2, menu_answer);
        struct Choice {
            Text lower;
            Text upper;
            int32_t size;
        };
        static constexpr Choice CHOICES[] = {{"a", "A", 6}, {"b", "B", 7}, {"c", "C", 8}, {"d", "D", 9}};
        for (const Choice& choice : CHOICES) {
            if (text_equal(menu_answer, choice.lower) || text_equal(menu_answer, choice.upper)) {
                board_size = choice.size;
                return true;
            }
        }
        if (text_equal(menu_answer, "i") || text_equal(menu_answer, "I")) {
            return false;
        }
    }
}

void ask_player_name() {
    write_list({ESC "[2J"});
    write_record({" ", ESC "[32mVase cijenjeno ime, molim: " ESC "[20;15H>>>" ESC "[7m        " ESC "[20;18H",
                  NO_ADVANCE});
    read_field(8, player_name);
    if (text_equal(player_name, BLANK_NAME)) {
        player_name = DEFAULT_NAME;
    }
}

}  // namespace

void run_program() {
    check_display_driver();
    for (;;) {
        write_list({ESC "[=3h" ESC "[0m"});
        show_title_screen();
        if (!choose_board_size()) {
            exit_screen();
        }
        ask_player_name();
        exit_screen();
    }
}
