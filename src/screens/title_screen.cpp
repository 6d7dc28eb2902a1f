#include "screens/title_screen.hpp"

#include <cstdint>

#include "io/language.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"

namespace {

// The longest item of the screen; a shorter one uses the start of its table row.
constexpr int32_t LONGEST_ITEM = 87;

// One list item: its bytes and the length its layout gives, escape sequences counted.
struct Item {
    Field<LONGEST_ITEM> text;
    int32_t length;
};

template <int32_t L, typename... Pieces>
consteval Item item(const Pieces&... pieces) {
    static_assert(L <= LONGEST_ITEM);
    (void)padded<L>(pieces...);  // pieces longer than the item do not compile
    return Item{padded<LONGEST_ITEM>(pieces...), L};
}

// The heart glyph of code page 437.
constexpr char HEART = '\x03';
constexpr Item HEARTS = item<78>(repeated(78, HEART));
constexpr Item BLANK_ROW = item<77>("");

// Each item is one list record; the 87-character one takes two lines.
constexpr Item ITEMS[] = {
    item<7>(ESC "[1;31m"),
    HEARTS,
    item<87>(ESC "[0m", repeated(24, ' '), ESC "[33mD U K A L O" ESC "[36m   I   " ESC "[32mV E N T I R"),
    item<77>("  " ESC "[32mORIGINALNA IDEJA: Tomas Brekal"),
    item<74>("  " ESC "[36mMODIFIKACIJE & PROGRAM: Bertino Vucak - BEVU    (QX TRANDOL 77)" ESC "[0m"),
    item<24>("  " ESC "[33mT" ESC "[36m&" ESC "[33mK" ESC "[0m"),
    BLANK_ROW,
    BLANK_ROW,
    item<77>(repeated(11, ' '), "Ovo je simulacija igre \"DUKALO I VENTIR\" (autora Tomasa Brekala),"),
    item<77>("  poznate iz KOLOR VIDRAN SHOW-a. Pravila igre su vrlo jednostavna:"),
    BLANK_ROW,
    item<78>(ESC "[1;31m     Cilj igre je IMATI VISE BODOVA NEGO PROTIVNIK (PC = ja). Bodovi se"),
    item<77>("  dobivaju pribrajanjem (ili oduzimanjem) trenutne vrijednosti bodova i broja"),
    item<77>("  iz aktivnog stupca (retka). Prvi ste Vi na potezu. Odabirete broj u aktiv-"),
    item<77>("  nom stupcu, a taj broj se pribraja Vasim bodovima (ili oduzima ako je nega-"),
    item<78>("  tivan), te zatim aktivan postaje redak koji prolazi tim odabranim brojem i"),
    item<77>("  broj se brise iz tablice. Tada PC bira broj iz (sad aktivnog) retka,pa tako"),
    item<77>("  postaje aktivan stupac koji prolazi tim brojem,broj se pribraja bodovima"),
    item<77>("  PC-a i brise se iz tablice i tako naizmjence sve dok slijedecem igracu koji"),
    item<77>("  je na potezu u aktivnom retku (ili stupcu) ne preostane ni jedan broj za"),
    item<69>("  odabir.", repeated(53, ' '), ESC "[0m"),
    item<71>(ESC "[32m    P.S. Za izlaz u DOS upisi \"i\"         Ugodna zabava !!!" ESC "[1;31m"),
    HEARTS,
};

// The reader's texts, each a line of at most 40 characters (English in po/en.po).
constexpr Text TOLD_TITLE = "Dukalo i Ventir, igra za citac.";
constexpr Text TOLD_RULES[] = {
    "Pravila igre:",
    "Cilj je imati vise bodova nego PC.",
    "Ti biras broj iz svog stupca,",
    "PC bira broj iz svog retka.",
    "Broj se dodaje bodovima onoga",
    "tko ga bira (negativan oduzima),",
    "i brise se iz tablice.",
    "Redak tvog broja postaje redak PC-a,",
    "stupac broja PC-a postaje tvoj stupac.",
    "Prvi si ti, u stupcu 1.",
    "Igra zavrsava kad igrac na potezu",
    "nema broja u svom stupcu ili retku.",
    "Tipke, uz svako pitanje:",
    "? ponavlja pitanje i sto vazi,",
    "t cita plocu po stupcima,",
    "i izlazi, na izboru i na potezu.",
};
constexpr Text RULES_ON_REQUEST = "? ponavlja pravila.";
constexpr Text PRESS_ENTER = "Pritisni ENTER ...";

void tell_rules() {
    for (const Text& line : TOLD_RULES) {
        tell_line({translated(line)});
    }
}

}  // namespace

void start_title_screen() { write_list({ESC "[=3h" ESC "[0m"}); }

void show_title_screen() {
    for (const Item& shown : ITEMS) {
        Field<LONGEST_ITEM> text;
        translate_field(Text(shown.text.bytes, shown.length), FieldRef(text.bytes, shown.length));
        write_list({Text(text.bytes, shown.length)});
    }
    // Concealed after the request, so the typed line stays invisible; one row up, so the
    // line end after the prompt brings the cursor back to the prompt's row instead of scrolling.
    pause_for_enter(translated(ESC "[0m   Pritisni ENTER ..." ESC "[8m" ESC "[1A"));
    write_list({ESC "[0m"});
}

void tell_title_screen(bool with_rules) {
    tell_line({translated(TOLD_TITLE)});
    if (with_rules) {
        tell_rules();
    } else {
        tell_line({translated(RULES_ON_REQUEST)});
    }
    while (tell_pause({translated(PRESS_ENTER), " "}) == REPEAT_KEY) {
        tell_rules();
    }
}
