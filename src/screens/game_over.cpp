#include "screens/game_over.hpp"

#include "game/random.hpp"
#include "io/language.hpp"
#include "io/terminal.hpp"
#include "screens/board_screen.hpp"

namespace {

constexpr int32_t CHOICES = 3;
// The winner's side of the header.
constexpr char BLINKING[] = ESC "[5;46;34m";

// What the screen says for one winner: headlines, remarks and the edit width of a remark.
struct Verdict {
    Side winner;
    Field<30> headlines[CHOICES];
    Field<30> remarks[CHOICES];
    int32_t remark_width;
};

constexpr Verdict COMPUTER_WON = {
    Side::COMPUTER,
    {padded<30>("POBJEDIO SAM !!!"), padded<30>("JA SAM POBJEDIO !!!"), padded<30>("POBJEDA JE MOJA !!!")},
    {padded<30>("(Normalno, pametniji sam !)"), padded<30>("(Naravno, bolje igram !)"),
     padded<30>("(Ma nemas pojma !!!)")},
    30,
};
// The player's remarks go through a 20-character edit, which the longest of them fills exactly.
constexpr Verdict PLAYER_WON = {
    Side::PLAYER,
    {padded<30>("IZGUBIO SAM !!!"), padded<30>("TVOJA POBJEDA  !?!"), padded<30>("POBJEDA JE TVOJA !!!")},
    {padded<30>("(Cista slucajnost !)"), padded<30>("(Imas srece !)"), padded<30>("(Svaka cast !!!)")},
    20,
};

// 1, 2 or 3, from the generator.
int32_t random_choice(int32_t& end_seconds_in_out) {
    constexpr int32_t LOW = 1;
    constexpr int32_t HIGH = CHOICES;
    return static_cast<int32_t>(random_real(LOW, HIGH, end_seconds_in_out));
}

// The reader's texts (English in po/en.po).
constexpr Text PC_WON = "Pobijedio je PC.";
constexpr Text YOU_WON = "Pobijedio si ti.";
constexpr Text TIE = "Izjednaceno.";
constexpr Text POINTS = "Bodovi: ti ";
constexpr Text PC_POINTS = ", PC ";

}  // namespace

Remark choose_remark(int32_t& end_seconds_in_out, Points points) {
    // The headline is chosen for a tie too, so the seed moves on the same way before every outcome.
    const int32_t headline = random_choice(end_seconds_in_out);
    if (points.computer == points.player) {
        return Remark{headline, 0};
    }
    return Remark{headline, random_choice(end_seconds_in_out)};
}

void show_game_over(const Field<8>& player_name, int32_t& end_seconds_in_out, Points points) {
    const Remark chosen = choose_remark(end_seconds_in_out, points);
    if (points.computer == points.player) {
        write_list({ESC "[21;2H"});
        write_list({translated(ESC "[1;31mIZJEDNACENO !!!!" ESC "[0;33m")});
        write_list({" ***********************" ESC "[37m"});
    } else {
        const Verdict& verdict = points.computer > points.player ? COMPUTER_WON : PLAYER_WON;
        // The header carries no tail: the board's blanks stay in columns 25 to 39.
        draw_score_header(player_name, points, verdict.winner, BLINKING, "");
        // The row-21 record only parks the cursor; the next record's line advance lands on row 22.
        write_list({ESC "[21;2H"});
        write_list({ESC "[1;31m", translated(verdict.headlines[chosen.headline - 1]), ESC "[0;33m"});
        write_record({" ", aw(verdict.remark_width, translated(verdict.remarks[chosen.remark - 1])), ESC "[0m"});
    }
    write_list({" "});
}

void tell_game_over(Points points, Remark remark) {
    if (points.computer == points.player) {
        tell_line({translated(TIE)});
    } else {
        tell_line({translated(points.computer > points.player ? PC_WON : YOU_WON)});
    }
    tell_line({translated(POINTS), whole(points.player), translated(PC_POINTS), whole(points.computer), "."});
    if (points.computer != points.player) {
        const Verdict& verdict = points.computer > points.player ? COMPUTER_WON : PLAYER_WON;
        tell_line({trimmed(translated(trimmed(verdict.headlines[remark.headline - 1])))});
        tell_line({trimmed(translated(trimmed(verdict.remarks[remark.remark - 1])))});
    }
}
