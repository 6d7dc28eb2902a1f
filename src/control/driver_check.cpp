#include "control/driver_check.hpp"

#include <cstdint>

#include "io/console.hpp"
#include "io/record.hpp"
#include "io/record_file.hpp"
#include "io/terminal.hpp"
#include "screens/driver_refusal.hpp"

namespace {

constexpr int32_t MAX_CONFIG_LINES = 1000;
constexpr int32_t CONFIG_LINE_LENGTH = 80;
// The last position where the four letters still lie wholly within a line.
constexpr int32_t LAST_DRIVER_START = CONFIG_LINE_LENGTH - 3;

using ConfigLine = Field<CONFIG_LINE_LENGTH>;

// Filled once per run; the whole file is read and closed before the search.
ConfigLine config_lines[MAX_CONFIG_LINES];
RecordFile config_file;

// Only a mark at the very start of the line, in one of its two spellings, makes a comment.
bool is_comment(const ConfigLine& line) {
    const Text mark(line.bytes, 3);
    return text_equal(mark, "rem") || text_equal(mark, "REM");
}

// Any occurrence counts, inside a path or a longer word too, but only in these two spellings.
bool names_driver(const ConfigLine& line) {
    for (int32_t j = 1; j <= LAST_DRIVER_START; ++j) {
        const Text letters(line.bytes + j - 1, 4);
        if (text_equal(letters, "ansi") || text_equal(letters, "ANSI")) {
            return true;
        }
    }
    return false;
}

}  // namespace

void check_display_driver() {
    if (console_interprets_escapes()) {
        return;
    }
    int32_t status = 0;
    if (!open_existing(config_file, "c:\\config.sys", status)) {
        // A refusal is a normal end.
        show_missing_config();
        end_program(0);
    }
    int32_t line_count = 0;
    while (line_count < MAX_CONFIG_LINES) {
        if (read_record(config_file, {read_aw(CONFIG_LINE_LENGTH, config_lines[line_count])}, RETURN_END) != 0) {
            break;
        }
        ++line_count;
    }
    close_file(config_file);
    for (int32_t i = 0; i < line_count; ++i) {
        if (!is_comment(config_lines[i]) && names_driver(config_lines[i])) {
            return;
        }
    }
    show_missing_driver();
    end_program(0);
}
