// Typed lines on any keyboard input: console_read_line gives each line without its
// line end, as code page 437 where the terminal types UTF-8, cut to the capacity
// asked for; console_read_raw_line the bytes typed; the end of the input comes back as
// -1 after the last line and stays so. read_field fills its field by the Aw rule.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "io/console.hpp"
#include "io/cp437.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"
#include "io/testing.hpp"

namespace {

// What the console keeps of a line before it decodes it.
constexpr size_t RAW_LINE_KEPT = 1024;

// A CR before the line feed goes with the line end; the input's last line may lack both.
std::string expected_line(std::string raw, bool utf8, bool decode, size_t capacity) {
    const bool ended = !raw.empty() && raw.back() == '\n';
    if (ended) raw.pop_back();
    if (ended && raw.size() <= (decode ? RAW_LINE_KEPT : capacity) && !raw.empty() && raw.back() == '\r')
        raw.pop_back();
    if (decode) {
        raw = raw.substr(0, RAW_LINE_KEPT);
        if (utf8) {
            std::vector<char> bytes(raw.begin(), raw.end());
            raw.assign(bytes.data(),
                       static_cast<size_t>(utf8_to_cp437(bytes.data(), static_cast<int32_t>(bytes.size()))));
        }
    }
    return raw.substr(0, capacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 60000) return 0;
    const bool utf8 = (data[0] & 1) != 0;
    const auto capacity = static_cast<size_t>(1 + data[1] % 200);
    const std::string typed(reinterpret_cast<const char*>(data) + 2, size - 2);

    std::vector<std::string> lines;
    for (size_t start = 0; start < typed.size();) {
        const size_t end = typed.find('\n', start);
        lines.push_back(typed.substr(start, end == std::string::npos ? end : end - start + 1));
        start = end == std::string::npos ? typed.size() : end + 1;
    }

    const int input = pipe_with_input(typed);
    console_attach(input, null_output(), utf8 ? ConsoleMode::UTF8 : ConsoleMode::CP437);
    terminal_reset();
    std::vector<char> line(capacity);
    for (size_t k = 0; k < lines.size(); ++k) {
        // The ways the program reads a line, in turn by the line's first byte.
        const unsigned char how = static_cast<unsigned char>(lines[k][0]) % 3;
        if (how == 2) {
            std::vector<char> field(capacity);
            const auto w = static_cast<int32_t>(data[1] % 100);
            read_field(w, FieldRef(field.data(), static_cast<int32_t>(capacity)));
            std::string expected = expected_line(lines[k], utf8, true, 256);
            std::vector<char> taken(capacity);
            take_text(Text(expected.data(), static_cast<int32_t>(expected.size())), w,
                      FieldRef(taken.data(), static_cast<int32_t>(capacity)));
            FUZZ_CHECK(field == taken);
            FUZZ_CHECK(!terminal_state().wrote_since_read && !terminal_state().no_advance_pending);
            continue;
        }
        const bool decode = how == 0;
        const int32_t length = decode ? console_read_line(line.data(), static_cast<int32_t>(capacity))
                                      : console_read_raw_line(line.data(), static_cast<int32_t>(capacity));
        FUZZ_CHECK(length >= 0 && static_cast<size_t>(length) <= capacity);
        if (std::string(line.data(), static_cast<size_t>(length)) != expected_line(lines[k], utf8, decode, capacity)) {
            std::fprintf(stderr, "line %zu (%s, capacity %zu): got", k, decode ? "decoded" : "raw", capacity);
            for (int32_t c = 0; c < length; ++c) std::fprintf(stderr, " %02x", line[static_cast<size_t>(c)] & 0xFF);
            std::fprintf(stderr, ", typed");
            for (const char c : lines[k]) std::fprintf(stderr, " %02x", c & 0xFF);
            std::fprintf(stderr, "\n");
        }
        FUZZ_CHECK(std::string(line.data(), static_cast<size_t>(length)) ==
                   expected_line(lines[k], utf8, decode, capacity));
    }
    FUZZ_CHECK(console_read_line(line.data(), static_cast<int32_t>(capacity)) == -1);
    FUZZ_CHECK(console_read_raw_line(line.data(), static_cast<int32_t>(capacity)) == -1);
    close(input);
    return 0;
}
