#include "screens/small_window.hpp"

#include "io/language.hpp"
#include "io/record.hpp"

namespace {

// "The window has COLUMNS x ROWS characters, and the game needs 80 x 25: make the
// window larger or press ENTER." (po/en.po)
constexpr Text BEFORE_COLUMNS = "Prozor ima ";
constexpr Text AFTER_ROWS = " znakova, a igra treba 80 x 25: povecaj prozor ili pritisni ENTER.";

int32_t digit_count(int32_t value) {
    int32_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// A text on as many lines as the window needs, broken between words only.
void put_between_words(Text text, int32_t columns) {
    int32_t line = 0;
    int32_t k = 0;
    while (k < text.length) {
        int32_t end = k;
        while (end < text.length && text.bytes[end] != ' ') {
            ++end;
        }
        const int32_t word = end - k;
        if (line > 0 && line + 1 + word >= columns) {
            console_put("\r\n");
            line = 0;
        } else if (line > 0) {
            console_put(" ");
            ++line;
        }
        console_put(text.bytes + k, word);
        line += word;
        k = end + 1;
    }
    console_put("\r\n");
}

}  // namespace

void show_small_window(WindowSize window) {
    static Record notice;
    begin_record(notice);
    append_text(notice, translated(BEFORE_COLUMNS));
    append_integer(notice, iw(digit_count(window.columns), window.columns));
    append_text(notice, " x ");
    append_integer(notice, iw(digit_count(window.rows), window.rows));
    append_text(notice, translated(AFTER_ROWS));
    put_between_words(Text(notice.bytes, notice.length), window.columns);
}
