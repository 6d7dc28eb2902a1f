/*
 * Each call runs to its end inside a Capture, and a Screen then gets all the bytes it wrote in a
 * single feed.
 */
#include "harness/rendered.hpp"

#include "harness/capture.hpp"

namespace {

std::string captured(const std::function<void()>& call, const std::string& typed) {
    Capture capture(typed);
    call();
    return capture.output();
}

}  // namespace

Screen rendered(const std::function<void()>& call, const std::string& typed, int rows, int cols) {
    return Screen(rows, cols, captured(call, typed));
}

void render_onto(Screen& screen, const std::function<void()>& call, const std::string& typed) {
    screen.feed(captured(call, typed));
}

bool wraps_after(std::string_view output) {
    // From row 10, column 1, 80 of the 100 letters fill the row, so with line wrap on the other 20
    // stand in row 11.
    const Screen screen(25, 80, std::string(output) + "\x1b[10;1H" + std::string(100, 'y'));
    return screen.text(11, 1, 20) == std::string(20, 'y');
}
