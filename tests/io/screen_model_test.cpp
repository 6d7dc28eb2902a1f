// The console's model of the screen against a real terminal emulator fed the same
// bytes, and the repaint made from the model.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "harness/compare.hpp"
#include "harness/screen.hpp"
#include "harness/texts.hpp"
#include "io/screen_model.hpp"

namespace {

const std::string E = "\x1b";

ScreenModel& fresh_model(bool utf8 = true) {
    static ScreenModel model;
    model_start(model, utf8);
    return model;
}

std::string repaint_of(const ScreenModel& model, bool region = false) {
    static char bytes[REPAINT_CAPACITY];
    const int32_t length = model_repaint(model, region, bytes);
    EXPECT_LE(length, REPAINT_CAPACITY);
    return std::string(bytes, static_cast<size_t>(length));
}

// The bytes to the model and to libvterm: both show the same; the repaint of the model
// on a fresh terminal shows it too, and read back gives the model again.
void expect_same_screens(const std::string& bytes, const std::string& what) {
    SCOPED_TRACE(what + ": " + printable(bytes));
    ScreenModel& model = fresh_model();
    model_feed(model, bytes.data(), static_cast<int32_t>(bytes.size()));
    Screen screen;
    screen.feed(bytes);
    EXPECT_EQ(model_differences(model, screen), "") << screen.dump();

    const std::string repaint = repaint_of(model);
    Screen repainted;
    // Whatever the terminal showed before is gone.
    repainted.feed(E + "[7;33m" + std::string(2000, 'z') + E + "[3;3H" + E + "#6" + E + "[1;1H");
    repainted.feed(repaint);
    EXPECT_EQ(screen_differences(screen, repainted), "") << repainted.dump();

    static ScreenModel again;
    model_start(again, true);
    model_feed(again, repaint.data(), static_cast<int32_t>(repaint.size()));
    EXPECT_EQ(model_differences(again, screen), "");
}

struct BytesCase {
    const char* what;
    std::string bytes;
};

TEST(ScreenModel, FollowsTheTerminal) {
    const BytesCase cases[] = {
        {"text and line ends", "ab\r\ncd\r\n\r\nef"},
        {"a full row leaves the wrap pending", std::string(80, 'a') + "\r\nb" + std::string(80, 'c')},
        {"the pending wrap goes to the next row", std::string(80, 'a') + "bc"},
        {"the cursor stays at a full row's end", E + "[3;1H" + std::string(80, 'w')},
        {"a pending wrap on the last row scrolls", E + "[25;1H" + E + "[44m" + std::string(81, 's')},
        {"line feeds scroll with the colour", E + "[1;1Htop" + E + "[25;1H" + E + "[42m\n\n\nX"},
        {"addressing, 0 as 1, clamped", E + "[0;0HA" + E + "[30;90HB" + E + "[10;5HC" + E + "[HD" + E + "[;7HF"},
        {"relative moves, clamped", E + "[5;10HA" + E + "[2BB" + E + "[1AC" + E + "[3CD" + E + "[2DE" + E + "[99AF" +
                                        E + "[99DG" + E + "[99CH" + E + "[99BI"},
        {"erase to the end and from the start",
         std::string(2000, 'e') + E + "[10;20H" + E + "[41m" + E + "[J" + E + "[5;5H" + E + "[1J"},
        {"erase in line", std::string(400, 'l') + E + "[2;10H" + E + "[46m" + E + "[K" + E + "[3;10H" + E + "[1K" + E +
                              "[4;1H" + E + "[2K"},
        {"whole erase keeps the cursor", std::string(300, 'q') + E + "[36m" + E + "[2J" + E + "[H" + "v"},
        {"renditions", E + "[1;31mA" + E + "[0;43mB" + E + "[8mC" + E + "[0m" + E + "[5;7;46;34mD" + E + "[mE" + E +
                           "[4mF" + E + "[1;5m" + E + "[22mG" + E + "[27;25mH" + E + "[7;37;40mI" + E + "[39;49mJ"},
        {"save and restore", E + "[5;5H" + E + "[1;33mS" + E + "7" + E + "[0m" + E + "[20;20HT" + E + "8U"},
        {"scroll region homes", "abc" + E + "[1;25r" + "X" + E + "[10;10HY" + E + "[r" + "Z"},
        {"no wrap", E + "[?7l" + E + "[2;75H" + "0123456789" + E + "[?7h" + E + "[3;78H" + "abcdef"},
        {"controls", "ab\bX\tT\x07Y\r\x0bV\x0cW" + std::string(100, '\t') + "Z"},
        {"code page 437 glyphs", "\xe2\x99\xa5\xe2\x95\x90\xc3\xbc\xe2\x86\x90[6n\xe2\x8c\x82\xc2\xa0"},
        {"double-width rows", E + "[2J" + E + "[H" + E + "#6" + E + "[B" + E + "#6" + E + "[H" + std::string(45, 'd') +
                                  E + "[1;39Hxyz" + E + "[5;1Hsingle" + E + "[2;60H!"},
        {"erases on double-width rows", std::string(400, 'o') + E + "[2;1H" + E + "#6" + E + "[3;1H" + E + "#6" + E +
                                            "[4;1H" + E + "#6" + E + "[45m" + E + "[2;5H" + E + "[K" + E + "[3;5H" + E +
                                            "[2K" + E + "[4;5H" + E + "[J" + E + "#5" + E + "[3;1H" + E + "#5" + E +
                                            "[2;1H" + E + "#5"},
        {"a mark taken off", E + "[4;1H" + E + "#6" + E + "#5" + std::string(50, 'n')},
        {"a whole erase clears the marks", E + "#6" + E + "[3;1H" + E + "#6" + "w" + E + "[2J" + "x"},
        {"partial erases clear the marks of whole rows", E + "[2;1H" + E + "#6" + E + "[4;1H" + E + "#6" + E + "[6;1H" +
                                                             E + "#6" + E + "[4;3H" + E + "[1J" + E + "[6;1H" + E +
                                                             "[0J"},
        {"sequences it does not act on", E + "[5;3$pA" + E + "(0B" + E + "[>1mC" + E + "c" + "D"},
    };
    for (const BytesCase& c : cases) {
        expect_same_screens(c.bytes, c.what);
    }
}

// Random runs of the pieces the console sends, against the terminal.
TEST(ScreenModel, FollowsTheTerminalOnRandomScreens) {
    const std::vector<std::string> pieces = {
        "x",
        "Ab c",
        std::string(37, 'r'),
        "\r\n",
        "\r",
        "\n",
        "\b",
        "\t",
        "\xe2\x95\x90",
        "\xe2\x99\xa5",
        "\xc3\xa9",
        E + "[0m",
        E + "[1;31m",
        E + "[7;46;34m",
        E + "[5;46;34m",
        E + "[43m",
        E + "[8m",
        E + "[0;37m",
        E + "[2J",
        E + "[2J" + E + "[H",
        E + "[K",
        E + "[1K",
        E + "[J",
        E + "[H",
        E + "[0;0H",
        E + "[22;3H",
        E + "[25;80H",
        E + "[12;40H",
        E + "[3A",
        E + "[2B",
        E + "[4C",
        E + "[5D",
        E + "7",
        E + "8",
        // Marks as the console sets them, with the cursor in the left half. Never on the
        // last row: libvterm 0.1.4 keeps its mark on the row a scroll brings in, xterm does not.
        E + "[5;1H" + E + "#6",
        E + "[2J" + E + "[H" + E + "#6" + E + "[B" + E + "#6" + E + "[B" + E + "#6" + E + "[H",
        E + "#5",
        E + "[?7l",
        E + "[?7h",
        "\xe2\x86\x90[6n",
    };
    std::mt19937 random(20261223);
    for (int run = 0; run < 1000; ++run) {
        // libvterm restores garbage colours when nothing was saved; the console always saves first.
        std::string bytes = E + "7";
        const int count = static_cast<int>(random() % 60);
        for (int k = 0; k < count; ++k) {
            bytes += pieces[random() % pieces.size()];
        }
        expect_same_screens(bytes, "run " + std::to_string(run));
        if (HasFailure()) {
            break;
        }
    }
}

TEST(ScreenModel, CodePage437Bytes) {
    ScreenModel& model = fresh_model(false);
    // A control byte other than the line controls is nothing to a VT terminal.
    const std::string bytes = "\xB3\x03\xCD" + E + "[1mx\x81";
    model_feed(model, bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(model.cells[0][0].character, 0xB3);
    EXPECT_EQ(model.cells[0][1].character, 0xCD);
    EXPECT_EQ(model.cells[0][3].character, 0x81);
    // The repaint gives back the bytes a terminal draws, and for the others their stand-ins.
    const std::string repaint = repaint_of(model);
    EXPECT_NE(repaint.find("\xB3\xCD" + E + "[0;1mxu"), std::string::npos);
}

// States no screen of the game leaves, that the repaint still brings back: a cursor (or
// the saved one) past the middle of a row marked double width, a wrap pending with line
// wrap off or away from the row's last column. The repaint fed to a fresh model gives the
// same cursor, wrap and saved cursor; fed to libvterm that showed something else, the
// same screen, and the same again after a probe that wraps and restores.
TEST(ScreenModel, RepaintRestoresTheCursorAndItsPendingWrap) {
    const struct {
        const char* what;
        std::string bytes;
        // libvterm 0.1.4 keeps the mark on the row a scroll brings in: there only the repaint is compared.
        bool terminal_agrees;
    } cases[] = {
        {"the cursor past a row marked double width", E + "[2;100H" + E + "#6", true},
        {"the cursor saved past a row marked since", E + "[1;41H" + E + "7" + E + "[1;1H" + E + "#6" + E + "[9;9H",
         true},
        {"both on one row, in pens", E + "[4;60H" + E + "[1;31m" + E + "7" + E + "[0;44m" + E + "[4;70H" + E + "#6",
         true},
        {"a wrap pending as line wrap went off", E + "[3;1H" + E + "[42m" + std::string(80, 'w') + E + "[?7l", true},
        {"a wrap pending at 40 on a row unmarked", E + "[3;1H" + E + "#6" + E + "[3;40Hx" + E + "#5", true},
        {"a wrap pending at 80 on a row marked since", E + "[2;1H" + std::string(80, 'a') + E + "#6", true},
        {"a wrap pending at 40 after a scroll", E + "[25;1H" + E + "#6" + E + "[25;40H" + E + "[45mx\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + printable(c.bytes));
        static ScreenModel model;
        model_start(model, true);
        model_feed(model, c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        const std::string repaint = repaint_of(model);

        ScreenModel& again = fresh_model();
        model_feed(again, repaint.data(), static_cast<int32_t>(repaint.size()));
        EXPECT_EQ(again.row, model.row);
        EXPECT_EQ(again.column, model.column);
        EXPECT_EQ(again.wrap_pending, model.wrap_pending);
        EXPECT_EQ(again.autowrap, model.autowrap);
        EXPECT_TRUE(again.saved == model.saved && again.saved_row == model.saved_row &&
                    again.saved_column == model.saved_column)
            << again.saved_row << ";" << again.saved_column << " against " << model.saved_row << ";"
            << model.saved_column;

        Screen repainted;
        repainted.feed(E + "[7;33m" + std::string(2000, 'z') + E + "[3;3H" + E + "#6" + E + "[1;1H" +
                       (model.autowrap ? "" : E + "[?7l"));
        repainted.feed(repaint);
        EXPECT_EQ(model_differences(model, repainted), "") << repainted.dump();
        // (libvterm restores garbage colours where nothing was saved.)
        const std::string probe = model.saved ? "#" + E + "8@" : "#";
        model_feed(model, probe.data(), static_cast<int32_t>(probe.size()));
        repainted.feed(probe);
        if (c.terminal_agrees) {
            Screen screen;
            screen.feed(c.bytes + probe);
            EXPECT_EQ(screen_differences(screen, repainted), "") << screen.dump() << repainted.dump();
        }
        EXPECT_EQ(model_differences(model, repainted), "") << repainted.dump();
    }
}

// The most a repaint can take: every cell a three-byte glyph in a pen of every rendition
// and both colours, each unlike the one before, the saved cursor and a wrap pending with
// line wrap off (turned on for the wrap and off again).
TEST(ScreenModel, RepaintOfTheWorstScreenFitsItsCapacity) {
    ScreenModel& model = fresh_model();
    constexpr uint8_t EVERY = PEN_BOLD | PEN_UNDERLINE | PEN_BLINK | PEN_REVERSE | PEN_CONCEAL;
    for (int32_t row = 0; row < MODEL_ROWS; ++row) {
        for (int32_t column = 0; column < MODEL_COLUMNS; ++column) {
            const auto colour = static_cast<uint8_t>((row * MODEL_COLUMNS + column) % 2 == 0 ? 6 : 7);
            model.cells[row][column] = ModelCell{0xCD, Pen{EVERY, colour, colour}};
        }
    }
    model.saved = true;
    model.saved_row = 12;
    model.saved_column = 40;
    model.saved_pen = Pen{EVERY, 1, 2};
    model.row = MODEL_ROWS;
    model.column = MODEL_COLUMNS;
    model.wrap_pending = true;
    model.autowrap = false;
    model.pen = Pen{EVERY, 3, 4};
    static char bytes[REPAINT_CAPACITY];
    const int32_t length = model_repaint(model, true, bytes);
    EXPECT_LT(length, REPAINT_CAPACITY);
    EXPECT_GT(length, REPAINT_CAPACITY * 9 / 10) << "not the worst case any more";
    Screen screen;
    screen.feed(std::string(bytes, static_cast<size_t>(length)));
    EXPECT_EQ(model_differences(model, screen), "") << screen.dump();
}

TEST(ScreenModel, RepaintSetsTheRegionFirstAndTheCursorLast) {
    ScreenModel& model = fresh_model();
    const std::string bytes = E + "[1;25r" + E + "[22;3H>" + E + "[1;31m";
    model_feed(model, bytes.data(), static_cast<int32_t>(bytes.size()));
    const std::string repaint = repaint_of(model, true);
    EXPECT_EQ(repaint.rfind(E + "[1;25r", 0), 0u);
    const std::string last = E + "[22;4H" + E + "[0;1;31m";
    EXPECT_EQ(repaint.substr(repaint.size() - last.size()), last);
    EXPECT_EQ(repaint_of(model, false).find("r"), std::string::npos);
}

// What 40-column screens must not do is counted, and only in a 40-column mode.
TEST(ScreenModel, CountsWhatAFortyColumnScreenMustNotDo) {
    struct Case {
        const char* what;
        std::string bytes;
        int faults;
    } cases[] = {
        {"within 40 columns", E + "[22;40Hx" + E + "[1;1H" + E + "[39C", 0},
        {"addressed past 40", E + "[22;41H", 1},
        {"moved past 40", E + "[1;30H" + E + "[11C", 1},
        {"scrolled", E + "[25;1H\r\n", 1},
    };
    for (const Case& c : cases) {
        for (const bool forty : {true, false}) {
            ScreenModel& model = fresh_model();
            model.forty_columns = forty;
            model_feed(model, c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
            EXPECT_EQ(model.wide_faults, forty ? c.faults : 0) << c.what;
        }
    }
}

}  // namespace
