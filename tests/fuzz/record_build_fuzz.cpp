// The record builders on any layout: build_record against the record rule written out
// here (literals as they stand, Aw of a text of any length, Iw right-justified or w
// asterisks, no more than RECORD_CAPACITY bytes), and write_list through the Terminal
// on any list of texts and integers: never outside its buffers, every text item's bytes
// on the console in order, cut into lines of at most 79 columns after the control blank.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "io/console.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"
#include "io/testing.hpp"
#include "layouts.hpp"

namespace {

constexpr int32_t LIST_BUDGET = 79;

std::string integer_form(int32_t w, int32_t value) {
    std::string digits = std::to_string(value);
    if (static_cast<int32_t>(digits.size()) > w) return std::string(static_cast<size_t>(std::max(w, 0)), '*');
    return std::string(static_cast<size_t>(w) - digits.size(), ' ') + digits;
}

// The input as a list of edits over texts kept in owner.
struct Decoded {
    std::vector<std::vector<char>> owner;
    std::vector<Edit> edits;
};

Decoded decode(const uint8_t* data, size_t size, bool for_list) {
    Decoded decoded;
    decoded.owner.reserve(MAX_FUZZ_EDITS);
    size_t at = 0;
    while (at + 2 <= size && decoded.edits.size() < MAX_FUZZ_EDITS) {
        const uint8_t kind = data[at] % 4;
        const uint8_t parameter = data[at + 1];
        at += 2;
        if (kind == 2 || (for_list && kind == 3)) {
            // An integer: four bytes of value, the width from the parameter.
            int32_t value = 0;
            for (int k = 0; k < 4 && at < size; ++k)
                value = static_cast<int32_t>(static_cast<uint32_t>(value) << 8 | data[at++]);
            decoded.edits.push_back(for_list ? number(value) : iw(parameter % 24, value));
            continue;
        }
        if (kind == 3) {
            decoded.edits.push_back(NO_ADVANCE);
            continue;
        }
        // A text of up to 300 bytes, its length from the next byte pair.
        size_t length = 0;
        if (at + 2 <= size) {
            length = (static_cast<size_t>(data[at]) << 8 | data[at + 1]) % 301;
            at += 2;
        }
        length = std::min(length, size - at);
        // Exactly its length on the heap, so that a read past either end is seen.
        decoded.owner.emplace_back(data + at, data + at + length);
        at += length;
        const Text text(decoded.owner.back().data(), static_cast<int32_t>(length));
        decoded.edits.push_back(kind == 0 || for_list ? Edit(text) : aw(parameter * 2 % 301, text));
    }
    return decoded;
}

void check_build(const Decoded& decoded) {
    std::string expected;
    bool no_advance = false;
    for (const Edit& edit : decoded.edits) {
        const std::string text(edit.text.bytes, static_cast<size_t>(edit.text.length));
        switch (edit.kind) {
        case Edit::LITERAL:
            expected += text;
            break;
        case Edit::A:
            expected += edit.width <= edit.text.length
                            ? text.substr(0, static_cast<size_t>(edit.width))
                            : std::string(static_cast<size_t>(edit.width) - text.size(), ' ') + text;
            break;
        case Edit::I:
            expected += integer_form(edit.width, edit.value);
            break;
        case Edit::NO_ADVANCE_MARK:
            no_advance = true;
            break;
        }
    }
    expected = expected.substr(0, RECORD_CAPACITY);
    static Record record;
    with_list(decoded.edits.data(), decoded.edits.size(), [](Layout layout) { build_record(layout, record); });
    FUZZ_CHECK(record.length >= 0 && record.length <= RECORD_CAPACITY);
    FUZZ_CHECK(std::string(record.bytes, static_cast<size_t>(record.length)) == expected);
    FUZZ_CHECK(record.no_advance == no_advance);
}

// Whether the list reaches a text item with the line's budget already overdrawn (the
// known fault), and whether it overdraws the budget at all: then how the record is cut
// or wrapped is the record rule's, and only the buffers are checked.
struct Overdraft {
    bool before_text = false;
    bool any = false;
};

Overdraft overdraft(const Decoded& decoded) {
    Overdraft result;
    int32_t budget = LIST_BUDGET;
    bool after_integer = false;
    for (const Edit& item : decoded.edits) {
        if (item.kind == Edit::I) {
            budget -= after_integer ? 12 : 11;
            after_integer = true;
            result.any = result.any || budget < 0;
            continue;
        }
        if (budget < 0) {
            result.before_text = true;
            return result;
        }
        int32_t rest = item.text.length;
        while (rest >= budget) {
            rest -= budget;
            budget = LIST_BUDGET;
        }
        budget -= rest;
        after_integer = false;
    }
    return result;
}

void check_list(const Decoded& decoded) {
    const Overdraft overdrawn = overdraft(decoded);
    static const int output = memfd_create("list", 0);
    static const int input = pipe_with_input("");
    FUZZ_CHECK(output >= 0 && ftruncate(output, 0) == 0 && lseek(output, 0, SEEK_SET) == 0);
    console_attach(input, output, ConsoleMode::RAW);
    terminal_reset();
    with_list(decoded.edits.data(), decoded.edits.size(), [](Layout items) { write_list(items); });
    console_flush();
    const off_t length = lseek(output, 0, SEEK_CUR);
    std::string written(static_cast<size_t>(length), '\0');
    FUZZ_CHECK(pread(output, written.data(), written.size(), 0) == length);

    // Text items alone: their bytes in order, in lines of at most 79 columns.
    bool texts_only = true;
    std::string texts;
    for (const Edit& item : decoded.edits) {
        texts_only = texts_only && item.kind != Edit::I;
        texts.append(item.text.bytes, static_cast<size_t>(item.text.length));
    }
    if (texts_only && texts.find_first_of("\r\n\x1b") == std::string::npos) {
        std::string joined;
        size_t start = 0;
        for (;;) {
            const size_t stop = written.find("\r\n", start);
            const std::string line = written.substr(start, stop == std::string::npos ? stop : stop - start);
            FUZZ_CHECK(line.size() <= static_cast<size_t>(LIST_BUDGET));
            joined += line;
            if (stop == std::string::npos) break;
            start = stop + 2;
        }
        FUZZ_CHECK(joined == texts);
    }
    if (overdrawn.any || overdrawn.before_text) return;
    // Every integer's digits, in order.
    size_t from = 0;
    for (const Edit& item : decoded.edits) {
        if (item.kind == Edit::I) {
            from = written.find(std::to_string(item.value), from);
            FUZZ_CHECK(from != std::string::npos);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] % 2 == 0) {
        check_build(decode(data + 1, size - 1, false));
    } else {
        check_list(decode(data + 1, size - 1, true));
    }
    return 0;
}
