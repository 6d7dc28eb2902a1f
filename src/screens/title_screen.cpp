#include "screens/title_screen.hpp"

#include <cstdint>
#include <initializer_list>

#include "io/record.hpp"
#include "io/terminal.hpp"

namespace {

// One piece of an item: a text as it stands, or a character repeated.
struct Piece {
    Text text;
    int32_t count;
    char fill;
    template <std::size_t N>
    constexpr Piece(const char (&literal)[N]) : text(literal), count(0), fill(' ') {}
    constexpr Piece(int32_t repeat, char repeated) : text("", 0), count(repeat), fill(repeated) {}
};

constexpr Piece blanks(int32_t count) { return Piece(count, ' '); }
// The heart glyph of code page 437.
constexpr Piece hearts(int32_t count) { return Piece(count, '\x03'); }

// An item of exactly L characters, escape sequences counted; a piece list of any
// other length does not compile, so the layout cannot drift from its lengths.
template <int32_t L>
consteval Field<L> item(std::initializer_list<Piece> pieces) {
    Field<L> field{};
    int32_t k = 0;
    for (const Piece& piece : pieces) {
        for (int32_t c = 0; c < piece.count; ++c) {
            field.bytes[k++] = piece.fill;
        }
        for (int32_t c = 0; c < piece.text.length; ++c) {
            field.bytes[k++] = piece.text.bytes[c];
        }
    }
    if (k != L) {
        throw "item length differs from its layout";
    }
    return field;
}

constexpr Field<7> ITEM_1 = item<7>({ESC "[1;31m"});
constexpr Field<78> ITEM_2 = item<78>({hearts(78)});
constexpr Field<87> ITEM_3 =
    item<87>({ESC "[0m", blanks(24), ESC "[33mD U K A L O" ESC "[36m   I   " ESC "[32mV E N T I R", blanks(15)});
constexpr Field<77> ITEM_4 = item<77>({blanks(2), ESC "[32mORIGINALNA IDEJA: Tomas Brekal", blanks(40)});
constexpr Field<74> ITEM_5 =
    item<74>({blanks(2), ESC "[36mMODIFIKACIJE & PROGRAM: Bertino Vucak - BEVU    (QX TRANDOL 77)" ESC "[0m"});
constexpr Field<24> ITEM_6 = item<24>({blanks(2), ESC "[33mT", ESC "[36m&", ESC "[33mK", ESC "[0m"});
constexpr Field<77> ITEM_7 = item<77>({blanks(77)});
constexpr Field<77> ITEM_8 = item<77>({blanks(77)});
constexpr Field<77> ITEM_9 = item<77>(
    {blanks(11), "Ovo je simulacija igre ", "\"", "DUKALO I VENTIR", "\"", " (autora Tomasa Brekala),", blanks(1)});
constexpr Field<77> ITEM_10 =
    item<77>({blanks(2), "poznate iz KOLOR VIDRAN SHOW-a. Pravila igre su vrlo jednostavna:", blanks(10)});
constexpr Field<77> ITEM_11 = item<77>({blanks(77)});
constexpr Field<78> ITEM_12 =
    item<78>({ESC "[1;31m     Cilj igre je IMATI VISE BODOVA NEGO PROTIVNIK (PC = ja). Bodovi se"});
constexpr Field<77> ITEM_13 =
    item<77>({blanks(2), "dobivaju pribrajanjem (ili oduzimanjem) trenutne vrijednosti bodova i broja"});
constexpr Field<77> ITEM_14 =
    item<77>({blanks(2), "iz aktivnog stupca (retka). Prvi ste Vi na potezu. Odabirete broj u aktiv-", blanks(1)});
constexpr Field<77> ITEM_15 =
    item<77>({blanks(2), "nom stupcu, a taj broj se pribraja Vasim bodovima (ili oduzima ako je nega-"});
constexpr Field<78> ITEM_16 =
    item<78>({blanks(2), "tivan), te zatim aktivan postaje redak koji prolazi tim odabranim brojem i", blanks(2)});
constexpr Field<77> ITEM_17 =
    item<77>({blanks(2), "broj se brise iz tablice. Tada PC bira broj iz (sad aktivnog) retka,pa tako"});
constexpr Field<77> ITEM_18 =
    item<77>({blanks(2), "postaje aktivan stupac koji prolazi tim brojem,broj se pribraja bodovima", blanks(3)});
constexpr Field<77> ITEM_19 =
    item<77>({blanks(2), "PC-a i brise se iz tablice i tako naizmjence sve dok slijedecem igracu koji"});
constexpr Field<77> ITEM_20 =
    item<77>({blanks(2), "je na potezu u aktivnom retku (ili stupcu) ne preostane ni jedan broj za", blanks(3)});
constexpr Field<69> ITEM_21 = item<69>({blanks(2), "odabir.", blanks(53), ESC "[0m", blanks(3)});
constexpr Field<71> ITEM_22 = item<71>(
    {ESC "[32m    P.S. Za izlaz u DOS upisi ", "\"", "i", "\"", "         Ugodna zabava !!!" ESC "[1;31m"});
constexpr Field<78> ITEM_23 = item<78>({hearts(78)});

// Concealed after the request, so the typed line stays invisible; one row up, so the
// line end after the prompt brings the cursor back to the prompt's row instead of scrolling.
constexpr Field<33> PAUSE_PROMPT = item<33>({ESC "[0m   Pritisni ENTER ..." ESC "[8m" ESC "[1A"});

}  // namespace

void show_title_screen() {
    write_list({ITEM_1});
    write_list({ITEM_2});
    write_list({ITEM_3});
    write_list({ITEM_4});
    write_list({ITEM_5});
    write_list({ITEM_6});
    write_list({ITEM_7});
    write_list({ITEM_8});
    write_list({ITEM_9});
    write_list({ITEM_10});
    write_list({ITEM_11});
    write_list({ITEM_12});
    write_list({ITEM_13});
    write_list({ITEM_14});
    write_list({ITEM_15});
    write_list({ITEM_16});
    write_list({ITEM_17});
    write_list({ITEM_18});
    write_list({ITEM_19});
    write_list({ITEM_20});
    write_list({ITEM_21});
    write_list({ITEM_22});
    write_list({ITEM_23});
    pause_for_enter(PAUSE_PROMPT);
    write_list({ESC "[0m"});
}
