#include "control/game_loop.hpp"

#include <cstdint>

#include "build_options.hpp"
#include "control/command_line.hpp"
#include "control/driver_check.hpp"
#include "control/recordings.hpp"
#include "game/board.hpp"
#include "game/computer.hpp"
#include "game/recorded_game.hpp"
#include "io/clock.hpp"
#include "io/console.hpp"
#include "io/cp437.hpp"
#include "io/language.hpp"
#include "io/record.hpp"
#include "io/replay.hpp"
#include "io/terminal.hpp"
#include "scores/high_scores.hpp"
#include "screens/board_screen.hpp"
#include "screens/exit_screen.hpp"
#include "screens/game_over.hpp"
#include "screens/move_entry.hpp"
#include "screens/name_prompt.hpp"
#include "screens/replay_question.hpp"
#include "screens/size_menu.hpp"
#include "screens/small_window.hpp"
#include "screens/title_screen.hpp"

namespace {

// The state of the run, owned here alone.
int32_t board_size = 6;
Field<8> player_name;
Field<2> menu_answer;
Board board;
int32_t player_column = 1;
int32_t computer_row = 1;
Points points{0, 0};
int32_t deal_seed = 0;
int32_t end_seconds = 0;
int32_t shown_value = 0;
// The reader's plain lines instead of the screens, and whether the rules were said.
bool reader = false;
bool rules_told = false;
// The result's headline and remark, said again at the replay question's repeat key.
Remark remark{0, 0};
// The game as --record keeps it, and as --replay shows it.
RecordedGame recorded;
// A deal chosen by the options or a replay instead of the clock's, or -1.
int32_t chosen_seed = -1;

// The key that asks for another game (d, and a catalogue's own).
constexpr Key ANOTHER_GAME_KEY{"another game key", "d"};

constexpr Field<8> DEFAULT_NAME = padded<8>("TI");
constexpr Field<8> BLANK_NAME = padded<8>("");

// The menu's answers and their sizes.
struct Choice {
    Text lower;
    Text upper;
    int32_t size;
};
constexpr Choice CHOICES[] = {{"a", "A", 6}, {"b", "B", 7}, {"c", "C", 8}, {"d", "D", 9}};

[[noreturn]] void exit_screen() {
    if (reader) {
        tell_exit();
    } else {
        show_exit_screen();
    }
    end_program(0);
}

// The menu's answer names a size: it becomes the board's.
bool size_chosen() {
    for (const Choice& choice : CHOICES) {
        if (text_equal(menu_answer, choice.lower) || text_equal(menu_answer, choice.upper)) {
            board_size = choice.size;
            return true;
        }
    }
    return false;
}

// The reader's menu: the answers, then the question until one of them; ? says them again.
bool choose_board_size_told() {
    tell_size_menu();
    for (;;) {
        ask_size();
        read_field(2, menu_answer);
        if (size_chosen()) {
            return true;
        }
        if (is_key(menu_answer, LEAVE_KEY)) {
            return false;
        }
        if (menu_answer.bytes[0] == REPEAT_KEY) {
            tell_size_menu();
        } else {
            tell_size_refused();
        }
    }
}

// The size menu; false when the user leaves.
bool choose_board_size() {
    show_size_menu();
    for (;;) {
        show_size_prompt();
        read_field(2, menu_answer);
        if (size_chosen()) {
            return true;
        }
        if (is_key(menu_answer, LEAVE_KEY)) {
            return false;
        }
    }
}

void ask_player_name() {
    if (reader) {
        ask_name();
        read_field(8, player_name);
        while (text_equal(player_name, Text(&REPEAT_KEY, 1))) {
            tell_name_facts();
            ask_name();
            read_field(8, player_name);
        }
    } else {
        show_name_prompt();
        read_field(8, player_name);
    }
    // The name goes into the table's rows and onto every later screen: no byte of it
    // may end a record or drive the console.
    mask_control_bytes(player_name.bytes, 8);
    if (text_equal(player_name, BLANK_NAME)) {
        player_name = DEFAULT_NAME;
    }
}

void set_up_game() {
    points = Points{0, 0};
    if (!reader) {
        start_game_screen();
    }
    // Only the seconds seed the deal: games begun at the same second get the same Board.
    deal_seed = chosen_seed >= 0 ? chosen_seed : time_of_day().seconds;
    recorded.seed = deal_seed;
    deal_board(board, board_size, deal_seed);
    player_column = 1;
    computer_row = 1;
}

void show_player_turn() {
    if (reader) {
        tell_player_turn(board, player_column, points);
    } else {
        draw_player_view(board, player_column, points, player_name);
    }
}

// The reader's move: its keys say the turn or the board and ask again.
int32_t take_move_told() {
    for (;;) {
        const int32_t entry = ask_move();
        if (entry == REPEAT_ENTRY) {
            show_player_turn();
        } else if (entry == BOARD_ENTRY) {
            tell_board(board, player_column);
        } else {
            return entry;
        }
    }
}

// The turn loop; false when the player quits at the move prompt.
bool play_game() {
    for (;;) {
        show_player_turn();
        if (line_exhausted(board, Column{player_column})) {
            return true;
        }
        int32_t row = 0;
        for (;;) {
            const int32_t entry = reader ? take_move_told() : enter_move();
            if (entry == QUIT_ENTRY) {
                return false;
            }
            if (!reader) {
                wipe_move_entry();
            }
            // A value the column does not hold asks again; the board is not redrawn.
            row = find_in_column(board, Column{player_column}, entry);
            if (row != 0) {
                break;
            }
            if (reader) {
                tell_refused(entry);
            }
        }
        points.player += take_cell(board, row, player_column);
        computer_row = row;
        if (!reader) {
            draw_computer_view(board, computer_row, points, player_name);
        }
        if (line_exhausted(board, Row{computer_row})) {
            if (reader) {
                tell_empty_row(computer_row);
            }
            return true;
        }
        const ComputerMove move = choose_computer_move(board, computer_row, points);
        shown_value = move.value;
        points.computer += take_cell(board, computer_row, move.column);
        if (reader) {
            tell_pick(Row{computer_row}, shown_value, Column{move.column});
            if (move.finisher) {
                return true;
            }
            player_column = move.column;
            continue;
        }
        if (move.finisher) {
            announce_finisher(shown_value, Row{computer_row}, Column{move.column});
            // The final board shows the finisher's column; player_column stays as it was.
            draw_player_view(board, move.column, points, player_name);
            return true;
        }
        player_column = move.column;
        announce_pick(shown_value);
    }
}

// The game as the record keeps it, from the lines typed since the deal; false when it
// typed more than a record holds.
bool take_recorded_game(bool left) {
    const int32_t count = kept_line_count();
    if (count < 0) {
        return false;
    }
    recorded.version_length = 0;
    for (const char* c = DUKALO_VERSION; *c != '\0' && recorded.version_length < PROGRAM_VERSION_LIMIT; ++c) {
        recorded.version[recorded.version_length++] = *c;
    }
    recorded.size = board_size;
    for (int32_t k = 0; k < RECORDED_NAME_BYTES; ++k) {
        recorded.name[k] = player_name.bytes[k];
    }
    recorded.line_count = count;
    for (int32_t k = 0; k < count; ++k) {
        const Text line = kept_line(k);
        for (int32_t b = 0; b < line.length; ++b) {
            recorded.lines[k].bytes[b] = line.bytes[b];
        }
        recorded.lines[k].length = line.length;
    }
    recorded.left = left;
    recorded.end_seconds = 0;
    // A game is recorded in the program's own keys: left by another language's key (q in
    // English), its last line is kept as the i that every language takes, so that the
    // check and the replay read it the same in any language.
    if (left && count > 0) {
        TypedLine& last = recorded.lines[count - 1];
        if (typed_entry(last.bytes[0], last.length > 1 ? last.bytes[1] : ' ') != QUIT_ENTRY) {
            last.bytes[0] = 'i';
            last.length = 1;
        }
    }
    return true;
}

// The result, the replay question and the high-score table; true for another game.
bool finish_game() {
    const char* record_path = run_options().record_path;
    const bool keep = record_path != nullptr && take_recorded_game(false);
    end_seconds = time_of_day().seconds;
    recorded.end_seconds = end_seconds;
    if (reader) {
        remark = choose_remark(end_seconds, points);
        tell_game_over(points, remark);
        for (;;) {
            ask_replay();
            read_field(1, menu_answer);
            if (menu_answer.bytes[0] == REPEAT_KEY) {
                tell_game_over(points, remark);
            } else if (menu_answer.bytes[0] == BOARD_KEY || menu_answer.bytes[0] == BOARD_KEY - 'a' + 'A') {
                tell_board(board, player_column);
            } else {
                break;
            }
        }
        update_high_scores_told(points, board_size, player_name);
    } else {
        show_game_over(player_name, end_seconds, points);
        show_replay_question();
        read_field(1, menu_answer);
        update_high_scores(points, board_size, player_name);
    }
    // After the table: a record that fails never costs the table its win.
    if (keep) {
        append_recorded_game(record_path, recorded);
    }
    return is_key(menu_answer, ANOTHER_GAME_KEY);
}

// A game left with i at the move prompt is recorded as left.
void record_left_game() {
    const char* record_path = run_options().record_path;
    if (record_path != nullptr && take_recorded_game(true)) {
        append_recorded_game(record_path, recorded);
    }
}

// --replay: each recorded game drawn as the game drew it, its lines typed at the
// replay's pace; then the program ends.
[[noreturn]] void replay_games() {
    start_replay_pace(run_options().replay_speed);
    open_replay(run_options().replay_path);
    while (next_replay_game(recorded)) {
        board_size = recorded.size;
        for (int32_t k = 0; k < RECORDED_NAME_BYTES; ++k) {
            player_name.bytes[k] = recorded.name[k];
        }
        start_line_feed();
        for (int32_t k = 0; k < recorded.line_count; ++k) {
            (void)feed_line(recorded.lines[k].bytes, recorded.lines[k].length);
        }
        chosen_seed = recorded.seed;
        begin_as_after_read();
        set_up_game();
        if (play_game()) {
            end_seconds = recorded.end_seconds;
            show_game_over(player_name, end_seconds, points);
        }
        replay_wait(REPLAY_GAP_MILLISECONDS);
    }
    end_program(0);
}

}  // namespace

void run_program(bool reader_lines) {
    reader = reader_lines;
    // The reader's lines need no driver and fit any window.
    if (!reader) {
        check_display_driver();
        const WindowSize window = console_small_window();
        if (window.rows != 0) {
            show_small_window(window);
            console_wait_for_window();
        }
    }
    const RunOptions& options = run_options();
    if (options.replay_path != nullptr) {
        replay_games();
    }
    if (options.deal_chosen) {
        chosen_seed = options.deal_seed;
    }
    for (;;) {
        if (reader) {
            tell_title_screen(!rules_told);
            rules_told = true;
        } else {
            start_title_screen();
            show_title_screen();
        }
        // With a chosen deal the menu asks as always; the deal's size stands for any letter.
        if (!(reader ? choose_board_size_told() : choose_board_size())) {
            exit_screen();
        }
        if (options.deal_chosen) {
            board_size = options.deal_size;
        }
        ask_player_name();
        keep_typed_lines();
        set_up_game();
        if (!play_game()) {
            record_left_game();
            exit_screen();
        }
        if (!finish_game()) {
            exit_screen();
        }
    }
}
