// The title and rules screen: its bytes, and the picture a user sees at the pause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/capture.hpp"
#include "harness/pty.hpp"
#include "harness/screen.hpp"
#include "harness/texts.hpp"
#include "io/terminal.hpp"
#include "screens/title_screen.hpp"

namespace {

const std::string E = "\x1b";
const std::string HEART_UTF8 = "\xe2\x99\xa5";

std::string repeated(const std::string& glyph, size_t count) {
    std::string text;
    for (size_t k = 0; k < count; ++k) text += glyph;
    return text;
}

std::string padded_row(const std::string& text, size_t visible) { return text + blanks(80 - visible); }

// The 23 list items as the layout gives them.
std::vector<std::string> title_items() {
    const std::string hearts(78, '\x03');
    return {
        E + "[1;31m",
        hearts,
        E + "[0m" + blanks(24) + E + "[33mD U K A L O" + E + "[36m   I   " + E + "[32mV E N T I R" + blanks(15),
        blanks(2) + E + "[32mORIGINALNA IDEJA: Tomas Brekal" + blanks(40),
        blanks(2) + E + "[36mMODIFIKACIJE & PROGRAM: Bertino Vucak - BEVU    (QX TRANDOL 77)" + E + "[0m",
        blanks(2) + E + "[33mT" + E + "[36m&" + E + "[33mK" + E + "[0m",
        blanks(77),
        blanks(77),
        blanks(11) + "Ovo je simulacija igre \"DUKALO I VENTIR\" (autora Tomasa Brekala)," + blanks(1),
        blanks(2) + "poznate iz KOLOR VIDRAN SHOW-a. Pravila igre su vrlo jednostavna:" + blanks(10),
        blanks(77),
        E + "[1;31m     Cilj igre je IMATI VISE BODOVA NEGO PROTIVNIK (PC = ja). Bodovi se",
        blanks(2) + "dobivaju pribrajanjem (ili oduzimanjem) trenutne vrijednosti bodova i broja",
        blanks(2) + "iz aktivnog stupca (retka). Prvi ste Vi na potezu. Odabirete broj u aktiv-" + blanks(1),
        blanks(2) + "nom stupcu, a taj broj se pribraja Vasim bodovima (ili oduzima ako je nega-",
        blanks(2) + "tivan), te zatim aktivan postaje redak koji prolazi tim odabranim brojem i" + blanks(2),
        blanks(2) + "broj se brise iz tablice. Tada PC bira broj iz (sad aktivnog) retka,pa tako",
        blanks(2) + "postaje aktivan stupac koji prolazi tim brojem,broj se pribraja bodovima" + blanks(3),
        blanks(2) + "PC-a i brise se iz tablice i tako naizmjence sve dok slijedecem igracu koji",
        blanks(2) + "je na potezu u aktivnom retku (ili stupcu) ne preostane ni jedan broj za" + blanks(3),
        blanks(2) + "odabir." + blanks(53) + E + "[0m" + blanks(3),
        E + "[32m    P.S. Za izlaz u DOS upisi \"i\"         Ugodna zabava !!!" + E + "[1;31m",
        hearts,
    };
}

const std::string PROMPT = E + "[0m   Pritisni ENTER ..." + E + "[8m" + E + "[1A";
const std::string MODE_CHANGE = E + "[=3h" + E + "[0m";

// What the game loop writes before the screen: the 80-column mode, which clears it.
void show_after_mode_change() {
    write_list({ESC "[=3h" ESC "[0m"});
    show_title_screen();
}

// Every item a record of its own; the 87-character item split after its 79th character.
TEST(TitleScreen, RawBytes) {
    Capture capture("\n", ConsoleMode::RAW);
    show_after_mode_change();
    std::string expected = MODE_CHANGE;
    for (const std::string& item : title_items()) {
        if (item.size() > 79) {
            expected += "\r\n" + item.substr(0, 79) + "\r\n" + item.substr(79);
        } else {
            expected += "\r\n" + item;
        }
    }
    expected += "\r\n" + PROMPT + "\r\n";
    // The pause leaves the flags as they were, so the reset starts a new line.
    expected += "\r\n" + E + "[0m";
    const std::string output = capture.output();
    EXPECT_EQ(output, expected);
    EXPECT_NE(output.find("V E N T I R" + blanks(7) + "\r\n" + blanks(8) + "\r\n  " + E + "[32mORIGINALNA"),
              std::string::npos);
    EXPECT_TRUE(terminal_state().wrote_since_read);
    EXPECT_FALSE(terminal_state().no_advance_pending);
}

// The output up to the point where the keyboard is read: the picture during the pause.
std::string up_to_pause(const std::string& output, size_t from = 0) {
    const std::string end = "Pritisni ENTER ..." + E + "[8m" + E + "[1A\r\n";
    const size_t at = output.find(end, from);
    EXPECT_NE(at, std::string::npos);
    return output.substr(0, at + end.size());
}

std::vector<std::string> rows_at_pause() {
    const std::string hearts_row = padded_row(repeated(HEART_UTF8, 78), 78);
    auto row = [](const std::string& text) { return padded_row(text, text.size()); };
    return {
        row(""),
        hearts_row,
        row(blanks(24) + "D U K A L O   I   V E N T I R"),
        row(""),
        row("  ORIGINALNA IDEJA: Tomas Brekal"),
        row("  MODIFIKACIJE & PROGRAM: Bertino Vucak - BEVU    (QX TRANDOL 77)"),
        row("  T&K"),
        row(""),
        row(""),
        row(blanks(11) + "Ovo je simulacija igre \"DUKALO I VENTIR\" (autora Tomasa Brekala),"),
        row("  poznate iz KOLOR VIDRAN SHOW-a. Pravila igre su vrlo jednostavna:"),
        row(""),
        row("     Cilj igre je IMATI VISE BODOVA NEGO PROTIVNIK (PC = ja). Bodovi se"),
        row("  dobivaju pribrajanjem (ili oduzimanjem) trenutne vrijednosti bodova i broja"),
        row("  iz aktivnog stupca (retka). Prvi ste Vi na potezu. Odabirete broj u aktiv-"),
        row("  nom stupcu, a taj broj se pribraja Vasim bodovima (ili oduzima ako je nega-"),
        row("  tivan), te zatim aktivan postaje redak koji prolazi tim odabranim brojem i"),
        row("  broj se brise iz tablice. Tada PC bira broj iz (sad aktivnog) retka,pa tako"),
        row("  postaje aktivan stupac koji prolazi tim brojem,broj se pribraja bodovima"),
        row("  PC-a i brise se iz tablice i tako naizmjence sve dok slijedecem igracu koji"),
        row("  je na potezu u aktivnom retku (ili stupcu) ne preostane ni jedan broj za"),
        row("  odabir."),
        row("    P.S. Za izlaz u DOS upisi \"i\"         Ugodna zabava !!!"),
        hearts_row,
        row("   Pritisni ENTER ..."),
    };
}

// The attributes a user can see: on a blank only the background, reverse and underline show.
void expect_pen(const Screen& screen, int row, int first, int last, bool bold, int fg) {
    for (int col = first; col <= last; ++col) {
        const Cell cell = screen.cell(row, col);
        SCOPED_TRACE("row " + std::to_string(row) + " col " + std::to_string(col));
        EXPECT_EQ(cell.bg, -1);
        EXPECT_FALSE(cell.reverse || cell.underline);
        if (cell.text != " ") {
            EXPECT_EQ(cell.bold, bold);
            EXPECT_EQ(cell.fg, fg);
            EXPECT_FALSE(cell.blink || cell.conceal);
        }
    }
}

constexpr int RED = 1, GREEN = 2, YELLOW = 3, CYAN = 6, DEFAULT = -1;

// The picture while the pause waits: the prompt's line advance on the last row has
// scrolled everything up by one.
void expect_title_picture(const Screen& screen) {
    const std::vector<std::string> rows = rows_at_pause();
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(screen.row_text(row), rows[static_cast<size_t>(row - 1)]) << "row " << row;
    }
    for (int row : {2, 24}) expect_pen(screen, row, 1, 78, true, RED);
    expect_pen(screen, 3, 1, 24, false, DEFAULT);
    expect_pen(screen, 3, 25, 35, false, YELLOW);
    expect_pen(screen, 3, 36, 42, false, CYAN);
    expect_pen(screen, 3, 43, 60, false, GREEN);
    expect_pen(screen, 5, 3, 72, false, GREEN);
    expect_pen(screen, 6, 3, 65, false, CYAN);
    expect_pen(screen, 7, 3, 3, false, YELLOW);
    expect_pen(screen, 7, 4, 4, false, CYAN);
    expect_pen(screen, 7, 5, 5, false, YELLOW);
    expect_pen(screen, 7, 6, 80, false, DEFAULT);
    for (int row : {10, 11}) expect_pen(screen, row, 1, 77, false, DEFAULT);
    expect_pen(screen, 13, 1, 71, true, RED);
    for (int row = 14; row <= 21; ++row) expect_pen(screen, row, 1, 77, true, RED);
    expect_pen(screen, 22, 1, 62, true, RED);
    expect_pen(screen, 22, 63, 65, false, DEFAULT);
    expect_pen(screen, 23, 1, 59, false, GREEN);
    expect_pen(screen, 25, 1, 21, false, DEFAULT);
    // Up one row after the request and then the line end: the typing starts on the prompt's row.
    EXPECT_EQ(screen.cursor_row(), 25);
    EXPECT_EQ(screen.cursor_col(), 1);
}

TEST(TitleScreen, PictureAtThePause) {
    Capture capture("\n");
    show_after_mode_change();
    const Screen screen(25, 80, up_to_pause(capture.output()));
    expect_title_picture(screen);
}

TEST(TitleScreen, TypedLineConcealedThenAttributesNormal) {
    Capture capture("\n");
    show_after_mode_change();
    const std::string output = capture.output();
    const std::string paused = up_to_pause(output);
    Screen screen(25, 80, paused);
    screen.feed("ab");  // what the terminal's echo would show
    for (int col : {1, 2}) {
        EXPECT_EQ(screen.cell(25, col).text, std::string(1, "ab"[col - 1]));
        EXPECT_TRUE(screen.cell(25, col).conceal) << col;
    }
    screen.feed("\r\n");
    screen.feed(output.substr(paused.size()));
    screen.feed("X");
    const Cell after = screen.cell(screen.cursor_row(), screen.cursor_col() - 1);
    EXPECT_EQ(after.text, "X");
    EXPECT_FALSE(after.bold || after.blink || after.reverse || after.conceal || after.underline);
    EXPECT_EQ(after.fg, DEFAULT);
    EXPECT_EQ(after.bg, DEFAULT);
}

TEST(TitleScreen, SameScreenBeforeEveryGame) {
    Capture capture("\n\n");
    show_after_mode_change();
    // Whatever the screen held, the mode change clears it.
    write_list({ESC "[1;31mleft over"});
    show_after_mode_change();
    const std::string output = capture.output();
    const std::string first = up_to_pause(output);
    // The whole run up to the second pause, the first screen and the leftover included.
    const Screen screen(25, 80, up_to_pause(output, first.size()));
    expect_title_picture(screen);
}

// The real program: the title screen first, the menu after Enter, and i leaves.
TEST(TitleScreenRun, TitleThenMenuThenExitScreen) {
    Session session(DUKALO_BINARY);
    // The pause's last bytes, not its text: a key typed while the rest of the update is on
    // its way would have its echo land inside an escape sequence.
    const std::string pause_tail = "\x1b[8m\x1b[1A\r\r\n";
    ASSERT_TRUE(session.wait_for([&](const Screen&) { return session.output().ends_with(pause_tail); }))
        << session.screen().dump();
    const Screen& screen = session.screen();
    EXPECT_EQ(screen.row_text(3), rows_at_pause()[2]) << screen.dump();
    EXPECT_EQ(screen.row_text(24), rows_at_pause()[23]);
    EXPECT_EQ(screen.row_text(25), rows_at_pause()[24]);
    // A single character ends the pause at once; the echo of it is invisible.
    session.send("x");
    ASSERT_TRUE(session.wait_for([](const Screen& s) { return s.cell(25, 1).text == "x"; })) << screen.dump();
    EXPECT_TRUE(screen.cell(25, 1).conceal);
    session.send("\r");
    ASSERT_TRUE(session.wait_for_text("Izaberi velicinu polja:")) << screen.dump();
    session.type("i");
    ASSERT_TRUE(session.wait_for_text("Hvala na igri i dovidjenja !")) << screen.dump();
    EXPECT_EQ(session.wait_exit(), 0);
    EXPECT_EQ(screen.text(2, 1, 28), "Hvala na igri i dovidjenja !");
    EXPECT_EQ(screen.text(3, 1, 32), "Special thanks to Lucija Horat !");
}

}  // namespace
