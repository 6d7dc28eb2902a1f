#include "io/repaint.hpp"

#include "io/console_input.hpp"
#include "io/console_output.hpp"
#include "io/system.hpp"
#include "io/typed_input.hpp"

namespace {

// A repaint, with what was typed shown again after it.
char repaint_bytes[REPAINT_CAPACITY + ECHO_BYTES_PER_BYTE * INPUT_CAPACITY];

}  // namespace

int32_t repaint() {
    const WindowSize window = system_console_size();
    const int32_t rows = window.rows;
    if (rows > PC_ROWS) {
        // A window made taller gets the region too.
        output_region_in_taller_window();
    }
    const Text typed = input_take_echoed();
    // A window now shorter than the PC screen has no room for the region.
    AppendBuffer out{repaint_bytes, sizeof repaint_bytes};
    out.length = model_repaint(output_model(), output_region_set() && (rows == 0 || rows >= PC_ROWS), repaint_bytes);
    const int32_t drawn = out.length;
    echo_typed(output_mode(), typed.bytes, typed.length, out);
    output_write_repaint(repaint_bytes, drawn, out.length);
    return typed.length;
}
