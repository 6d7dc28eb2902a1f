#include "io/windows/cell_console.hpp"

#include "io/cp437.hpp"
#include "io/screen_model.hpp"

namespace {

// The probe: the normal rendition, which changes nothing where the console takes it, and
// moves the cursor four cells where it shows it as text.
constexpr wchar_t PROBE[] = L"\x1b[0m";
constexpr DWORD PROBE_LENGTH = 4;

ScreenModel model;
// What the console's cells hold now, as last written.
ModelCell shown[MODEL_ROWS][MODEL_COLUMNS];
bool anything_shown = false;
// The window's top left, where the PC screen's first cell stands.
SHORT origin_row = 0;
SHORT origin_column = 0;
CHAR_INFO screen_cells[MODEL_ROWS * MODEL_COLUMNS];

// A VT colour (0 to 7: black, red, green, yellow, blue, magenta, cyan, white) as the
// console's bits (blue 1, green 2, red 4).
WORD console_colour(uint8_t colour) {
    return static_cast<WORD>(((colour & 1) != 0 ? 4 : 0) | (colour & 2) | ((colour & 4) != 0 ? 1 : 0));
}

WORD attribute_of(const Pen& pen) {
    WORD foreground = pen.foreground == DEFAULT_COLOUR ? 7 : console_colour(pen.foreground);
    WORD background = pen.background == DEFAULT_COLOUR ? 0 : console_colour(pen.background);
    if ((pen.renditions & PEN_BOLD) != 0) {
        foreground |= FOREGROUND_INTENSITY;
    }
    if ((pen.renditions & PEN_REVERSE) != 0) {
        const WORD kept = foreground;
        foreground = background;
        background = kept;
    }
    if ((pen.renditions & PEN_CONCEAL) != 0) {
        foreground = background;
    }
    WORD attribute = static_cast<WORD>(foreground | background << 4);
    if ((pen.renditions & PEN_UNDERLINE) != 0) {
        attribute |= COMMON_LVB_UNDERSCORE;
    }
    return attribute;
}

bool same(const ModelCell& a, const ModelCell& b) {
    return a.character == b.character && a.pen.renditions == b.pen.renditions && a.pen.foreground == b.pen.foreground &&
           a.pen.background == b.pen.background;
}

// The rows from the first that changed to the last, in one call, so that the console
// never shows half an update.
int draw(HANDLE out) {
    int32_t first = MODEL_ROWS;
    int32_t last = -1;
    for (int32_t row = 0; row < MODEL_ROWS; ++row) {
        // A row marked double width holds 40 characters; the console draws them at normal width.
        const int32_t width = model.double_width[row] ? WIDE_COLUMNS : MODEL_COLUMNS;
        for (int32_t column = 0; column < MODEL_COLUMNS; ++column) {
            const ModelCell cell = column < width ? model.cells[row][column] : ModelCell{};
            if (!anything_shown || !same(cell, shown[row][column])) {
                first = row < first ? row : first;
                last = row;
            }
            shown[row][column] = cell;
            CHAR_INFO& drawn = screen_cells[row * MODEL_COLUMNS + column];
            drawn.Char.UnicodeChar = static_cast<WCHAR>(CP437_GLYPHS[cell.character]);
            drawn.Attributes = attribute_of(cell.pen);
        }
    }
    if (last >= first) {
        SMALL_RECT region{origin_column, static_cast<SHORT>(origin_row + first),
                          static_cast<SHORT>(origin_column + MODEL_COLUMNS - 1), static_cast<SHORT>(origin_row + last)};
        if (WriteConsoleOutputW(out, screen_cells, COORD{MODEL_COLUMNS, MODEL_ROWS},
                                COORD{0, static_cast<SHORT>(first)}, &region) == 0) {
            return static_cast<int>(GetLastError());
        }
    }
    anything_shown = true;
    SetConsoleCursorPosition(out, COORD{static_cast<SHORT>(origin_column + model.column - 1),
                                        static_cast<SHORT>(origin_row + model.row - 1)});
    return 0;
}

}  // namespace

bool console_processes_sequences(HANDLE out) {
    CONSOLE_SCREEN_BUFFER_INFO before{};
    CONSOLE_SCREEN_BUFFER_INFO after{};
    DWORD written = 0;
    if (GetConsoleScreenBufferInfo(out, &before) == 0 ||
        WriteConsoleW(out, PROBE, PROBE_LENGTH, &written, nullptr) == 0 ||
        GetConsoleScreenBufferInfo(out, &after) == 0) {
        return false;
    }
    if (after.dwCursorPosition.X == before.dwCursorPosition.X &&
        after.dwCursorPosition.Y == before.dwCursorPosition.Y) {
        return true;
    }
    // The sequence shown as text goes again.
    DWORD blanked = 0;
    FillConsoleOutputCharacterW(out, L' ', PROBE_LENGTH, before.dwCursorPosition, &blanked);
    SetConsoleCursorPosition(out, before.dwCursorPosition);
    return false;
}

void cell_console_start(HANDLE out) {
    model_start(model, true);
    anything_shown = false;
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (GetConsoleScreenBufferInfo(out, &screen) != 0) {
        origin_row = screen.srWindow.Top;
        origin_column = screen.srWindow.Left;
    }
}

int cell_console_write(HANDLE out, const char* bytes, int64_t length) {
    while (length > 0) {
        const int32_t chunk = length > 0x10000 ? 0x10000 : static_cast<int32_t>(length);
        model_feed(model, bytes, chunk);
        bytes += chunk;
        length -= chunk;
    }
    return draw(out);
}

void cell_console_echoed(const char* bytes, int32_t length) {
    model_feed(model, bytes, length);
    // The console's echo drew it already: what the model holds now is what the cells show.
    for (int32_t row = 0; row < MODEL_ROWS; ++row) {
        const int32_t width = model.double_width[row] ? WIDE_COLUMNS : MODEL_COLUMNS;
        for (int32_t column = 0; column < MODEL_COLUMNS; ++column) {
            shown[row][column] = column < width ? model.cells[row][column] : ModelCell{};
        }
    }
}
