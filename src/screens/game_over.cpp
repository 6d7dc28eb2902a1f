#include "screens/game_over.hpp"

#include "game/random.hpp"
#include "io/terminal.hpp"

static constexpr int32_t CHOICES = 3;

static constexpr Field<30> COMPUTER_HEADLINES[CHOICES] = {
    padded<30>("POBJEDIO SAM !!!"),
    padded<30>("JA SAM POBJEDIO !!!"),
    padded<30>("POBJEDA JE MOJA !!!"),
};
static constexpr Field<30> COMPUTER_REMARKS[CHOICES] = {
    padded<30>("(Normalno, pametniji sam !)"),
    padded<30>("(Naravno, bolje igram !)"),
    padded<30>("(Ma nemas pojma !!!)"),
};
static constexpr Field<30> PLAYER_HEADLINES[CHOICES] = {
    padded<30>("IZGUBIO SAM !!!"),
    padded<30>("TVOJA POBJEDA  !?!"),
    padded<30>("POBJEDA JE TVOJA !!!"),
};
// Shown through a 20-character edit, which the longest of them fills exactly.
static constexpr Field<30> PLAYER_REMARKS[CHOICES] = {
    padded<30>("(Cista slucajnost !)"),
    padded<30>("(Imas srece !)"),
    padded<30>("(Svaka cast !!!)"),
};

// 1, 2 or 3.
static int32_t draw(int32_t& end_seconds) {
    static constexpr int32_t LOW = 1;
    static constexpr int32_t HIGH = CHOICES;
    return static_cast<int32_t>(random_real(LOW, HIGH, end_seconds));
}

void show_game_over(const Field<8>& player_name, int32_t& end_seconds, const int32_t& computer_points,
                    const int32_t& player_points) {
    // Drawn for a tie too, so the seed moves on the same way before every outcome.
    const int32_t k1 = draw(end_seconds);
    // The header records carry no tail: the board's blanks stay in columns 25 to 39.
    // The row-21 record only parks the cursor; the next record's line advance lands on row 22.
    if (computer_points > player_points) {
        write_record({" ", ESC "[0;0H", aw(8, player_name), ":", iw(4, player_points), "    " ESC "[5;46;34mJA:",
                      iw(4, computer_points), ESC "[0m"});
        write_list({ESC "[21;2H"});
        write_list({ESC "[1;31m", COMPUTER_HEADLINES[k1 - 1], ESC "[0;33m"});
        const int32_t k2 = draw(end_seconds);
        write_list({COMPUTER_REMARKS[k2 - 1], ESC "[0m"});
    } else if (computer_points < player_points) {
        write_record({" ", ESC "[0;0H" ESC "[5;46;34m", aw(8, player_name), ":", iw(4, player_points),
                      ESC "[0m    JA:" ESC "[0m", iw(4, computer_points)});
        write_list({ESC "[21;2H"});
        write_list({ESC "[1;31m", PLAYER_HEADLINES[k1 - 1], ESC "[0;33m"});
        const int32_t k2 = draw(end_seconds);
        write_record({" ", aw(20, PLAYER_REMARKS[k2 - 1]), ESC "[0m"});
    } else {
        write_list({ESC "[21;2H"});
        write_list({ESC "[1;31mIZJEDNACENO !!!!" ESC "[0;33m"});
        write_list({" ***********************" ESC "[37m"});
    }
    write_list({" "});
}
