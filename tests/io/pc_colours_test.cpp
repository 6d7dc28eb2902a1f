// The colours a terminal shows for the program's renditions, against the PC's: the
// filter's output rendered by libvterm, reverse applied, cell by cell against the model
// of the PC screen fed the program's own bytes; and the repaint from the screen model.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "harness/pc_screen.hpp"
#include "harness/screen.hpp"
#include "harness/texts.hpp"
#include "io/ansi_filter.hpp"
#include "io/screen_model.hpp"

namespace {

const std::string E = "\x1b";

// One input byte may give no output or several bytes, up to FILTER_OUTPUT_LIMIT, so the returned
// count decides how much of the reused buffer is appended. The filter is the caller's, since a
// sequence spans many calls. The cast keeps bytes above 0x7F from turning negative.
std::string filtered(const std::string& in, AnsiFilter& filter) {
    std::string out;
    char bytes[FILTER_OUTPUT_LIMIT];
    for (const char c : in) {
        out.append(bytes, static_cast<size_t>(filter_byte(filter, static_cast<unsigned char>(c), bytes)));
    }
    return out;
}

// The PC's picture of the bytes, the terminal's of the filtered bytes, and the
// terminal's of the screen model's repaint: the same colours on every cell.
void expect_pc_colours(const std::string& bytes, const std::string& what) {
    // A new filter for each picture, so no attribute is carried over from the case before.
    AnsiFilter filter;
    const std::string out = filtered(bytes, filter);
    SCOPED_TRACE(what + ": " + printable(bytes) + "\nout: " + printable(out));
    PcScreen pc;
    // The PC model gets the program's own bytes, the terminal the filtered ones: the two are meant
    // to look alike, not to receive the same sequences.
    pc.feed(bytes);
    Screen screen;
    screen.feed(out);
    EXPECT_EQ(look_differences(pc, screen), "") << screen.dump();

    // Static, so it outlives the call; model_start has to come before the feed, or the previous
    // case's screen would still be in it.
    static ScreenModel model;
    model_start(model, true);
    model_feed(model, out.data(), static_cast<int32_t>(out.size()));
    static char repaint[REPAINT_CAPACITY];
    const int32_t length = model_repaint(model, false, repaint);
    Screen repainted;
    // Fills all 25 x 80 = 2000 cells with reversed yellow letters and leaves that rendition on. A
    // repaint that skips blank cells, or relies on the terminal's current colours, then shows up
    // as a difference.
    repainted.feed(E + "[7;33m" + std::string(2000, 'z') + E + "[H");
    repainted.feed(std::string(repaint, static_cast<size_t>(length)));
    EXPECT_EQ(look_differences(pc, repainted), "") << "the repaint\n" << repainted.dump();
}

struct Case {
    const char* what;
    std::string bytes;
};

// No row states its expected colours: the PC model supplies them, so a new case needs only its
// bytes.
TEST(PcColours, TheScreensRenditions) {
    const Case cases[] = {
        {"the board's highlight", E + "[0m ab " + E + "[7;46;34m 7 " + E + "[0m cd"},
        {"the highlight after the game's yellow background", E + "[0m" + E + "[43m" + E + "[7;46;34mANA" + E + "[0m x"},
        {"the highlighted row, never switched off", E + "[7;46;34m 1 " + E + "[7;46;34m-2 " + E + "[7;46;34m   x"},
        {"the game-over header", "ANA  " + E + "[5;46;34mJA:  12" + E + "[0m"},
        {"the name field", E + "[32mVase ime" + E + "[7m        " + E + "[0m"},
        {"the title's colours",
         E + "[1;31mvvv" + E + "[0m  " + E + "[33mD U" + E + "[36m I " + E + "[32mV E" + E + "[0m" + E + "[1;31m Cilj"},
        {"the announcement", E + "[1;31mBiram:  -2" + E + "[0;37m         "},
        {"concealed prompts", E + "[1;33m Pritisni" + E + "[8mtyped" + E + "[0m" + E + "[0m   P" + E + "[8mhidden"},
        {"reverse then colours", E + "[7;31mA" + E + "[32m" + E + "[7m" + E + "[34mB" + E + "[1;31;5;7mC"},
        {"concealed then a colour", E + "[8;31mshows" + E + "[0;8m" + E + "[1mdark grey"},
        {"underline is nothing on the PC's colour screen", E + "[4mplain" + E + "[7;4mreverse"},
        {"erases in the attribute held", E + "[7;46;34m" + E + "[2J" + E + "[5;5H" + E + "[44m" + E + "[K"},
        {"a restore keeps the PC's colours", E + "[32m" + E + "[s" + E + "[7;31mA" + E + "[uB"},
    };
    for (const Case& c : cases) {
        expect_pc_colours(c.bytes, c.what);
    }
}

// What the PC shows, as a player names it: the cell after the bytes, on the PC and in
// the terminal that gets the filter's output.
TEST(PcColours, ReverseIsBlackOnLightGreyWhateverTheColoursHeld) {
    struct LookCase {
        const char* what;
        std::string bytes;
        int col;  // of row 1, the cell looked at
        Look look;
    };
    const LookCase cases[] = {
        {"the name field", E + "[32mVase ime" + E + "[7m ", 9, {0, 7, false, false, false}},
        {"the board's highlight", E + "[0m" + E + "[7;46;34m7", 1, {4, 6, false, false, false}},
        {"the highlight on the game's yellow", E + "[43m" + E + "[7;46;34m7", 1, {4, 6, false, false, false}},
        {"intensity and blink kept", E + "[1;5;33;44m" + E + "[7mx", 1, {0, 7, true, true, false}},
        {"reverse twice", E + "[31m" + E + "[7m" + E + "[7mx", 1, {0, 7, false, false, false}},
        {"a colour after it", E + "[32m" + E + "[7m" + E + "[31mx", 1, {1, 7, false, false, false}},
        {"concealed after it", E + "[32m" + E + "[7;8mx", 1, {INVISIBLE, 7, false, false, false}},
    };
    const auto text_of = [](const Look& look) {
        return std::to_string(look.fg) + " on " + std::to_string(look.bg) + (look.bright ? ", bright" : "") +
               (look.blink ? ", blinking" : "") + (look.underline ? ", underlined" : "");
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.what);
        PcScreen pc;
        pc.feed(c.bytes);
        EXPECT_EQ(text_of(pc.look(1, c.col)), text_of(c.look));
        AnsiFilter filter;
        Screen screen;
        screen.feed(filtered(c.bytes, filter));
        EXPECT_EQ(text_of(shown_look(screen.cell(1, c.col))), text_of(c.look));
    }
}

// Random runs of every rendition the PC driver knows, among text.
TEST(PcColours, EveryRenditionInAnyOrder) {
    const std::vector<std::string> values = {"0",  "1",  "4",  "5",  "7",  "8",  "30", "31", "32", "33", "34",
                                             "35", "36", "37", "40", "41", "42", "43", "44", "45", "46", "47"};
    // A fixed seed, with plain remainders in place of library distributions, gives the same runs
    // everywhere, so a failing run number can be repeated.
    std::mt19937 random(18);
    for (int run = 0; run < 300; ++run) {
        std::string bytes;
        const int count = static_cast<int>(random() % 12) + 1;
        for (int k = 0; k < count; ++k) {
            bytes += E + "[";
            // None to three parameters; with none the sequence is ESC [m, which is a reset.
            const int parameters = static_cast<int>(random() % 4);
            for (int p = 0; p < parameters; ++p) {
                bytes += (p > 0 ? ";" : "") + values[random() % values.size()];
            }
            // A different letter for each step, from a to at most l, shows where a difference
            // began. The blank after it shows the background alone.
            bytes += "m" + std::string(1, static_cast<char>('a' + k)) + " ";
            if (random() % 5 == 0) {
                // About one step in five saves the cursor, draws at row 3 and restores. The main
                // text takes at most 24 columns of row 1, so the two never overlap.
                bytes += E + "[s" + E + "[3;3Hs" + E + "[u";
            }
        }
        expect_pc_colours(bytes, "run " + std::to_string(run));
        // The checks inside do not stop the test by themselves; leaving at the first failing run
        // keeps the report to one picture.
        if (HasFailure()) {
            break;
        }
    }
}

}  // namespace
