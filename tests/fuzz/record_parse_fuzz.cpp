// The record parser on any record and any layout of Aw and Iw edits, against the record
// rule written out here independently: each edit takes exactly its width of the
// record (fewer at its end), Aw keeps the rightmost characters of a field wider than
// its item and fills a narrower one with blanks, Iw ignores blanks and tabs, stops at a
// comma and refuses anything but an optional sign and digits within 32 bits.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "io/record.hpp"
#include "layouts.hpp"

namespace {

struct Expected {
    std::string text;
    bool good = true;
    int32_t value = 0;
};

bool expected_integer(const std::string& field, int32_t& value) {
    std::string kept;
    for (const char c : field) {
        if (c != ' ' && c != '\t') kept += c;
    }
    if (kept.empty()) {
        value = 0;
        return true;
    }
    size_t k = kept[0] == '+' || kept[0] == '-' ? 1 : 0;
    if (k == kept.size()) return false;
    int64_t magnitude = 0;
    for (; k < kept.size(); ++k) {
        if (kept[k] < '0' || kept[k] > '9') return false;
        magnitude = magnitude * 10 + (kept[k] - '0');
        if (magnitude > 2147483648LL) return false;
    }
    if (kept[0] == '-') magnitude = -magnitude;
    if (magnitude > INT32_MAX || magnitude < INT32_MIN) return false;
    value = static_cast<int32_t>(magnitude);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t count = data[0] % (MAX_FUZZ_EDITS + 1);
    if (size < 1 + 2 * count) return 0;
    std::string record(reinterpret_cast<const char*>(data) + 1 + 2 * count, size - 1 - 2 * count);
    // A record's visible characters end at its CR or LF.
    record = record.substr(0, record.find_first_of("\r\n"));

    std::vector<std::vector<char>> texts(count);
    std::vector<int32_t> values(count, -12345);
    std::vector<ReadEdit> layout;
    std::vector<Expected> expected(count);
    size_t at = 0;
    bool good = true;
    for (size_t e = 0; e < count; ++e) {
        const uint8_t kind_and_width = data[1 + 2 * e];
        const int32_t width = kind_and_width & 0x7F;
        const size_t available = at < record.size() ? record.size() - at : 0;
        size_t field_length = std::min<size_t>(static_cast<size_t>(width), available);
        if ((kind_and_width & 0x80) == 0) {
            // Exactly the item's length on the heap: a byte more is an overflow.
            const int32_t length = 1 + data[2 + 2 * e] % 90;
            texts[e].assign(static_cast<size_t>(length), '\x7f');
            layout.push_back(read_aw(width, FieldRef(texts[e].data(), length)));
            const size_t skip = width > length ? static_cast<size_t>(width - length) : 0;
            const size_t take = static_cast<size_t>(std::min(width, length));
            for (size_t k = 0; k < static_cast<size_t>(length); ++k) {
                expected[e].text += k < take && skip + k < field_length ? record[at + skip + k] : ' ';
            }
            at += field_length;
        } else {
            layout.push_back(read_iw(width, values[e]));
            size_t consumed = field_length;
            const size_t comma = record.substr(at < record.size() ? at : record.size(), field_length).find(',');
            if (comma != std::string::npos) {
                field_length = comma;
                consumed = comma + 1;
            }
            const std::string field = at < record.size() ? record.substr(at, field_length) : std::string();
            expected[e].value = values[e];
            if (good) {
                good = expected_integer(field, expected[e].value);
                if (!good) expected[e].value = values[e];
            }
            expected[e].good = good;
            at += consumed;
        }
    }
    // The record alone on the heap, exactly its length.
    std::vector<char> bytes(record.begin(), record.end());
    bool parsed = false;
    with_list(layout.data(), count,
              [&](ReadLayout list) { parsed = parse_record(bytes.data(), static_cast<int32_t>(bytes.size()), list); });
    FUZZ_CHECK(parsed == good);
    for (size_t e = 0; e < count; ++e) {
        if (layout[e].kind == ReadEdit::A) {
            FUZZ_CHECK(std::string(texts[e].begin(), texts[e].end()) == expected[e].text);
        } else if (expected[e].good) {
            FUZZ_CHECK(values[e] == expected[e].value);
        }
    }
    return 0;
}
