/*
 * Prints one of two fixed notices, each text translated and written as its own list record, then
 * the system's advice.
 */
#include "screens/driver_refusal.hpp"

#include "io/record.hpp"
#include "io/refusal_advice.hpp"
#include "screens/lines.hpp"

namespace {

// write_lines takes the count from the array's type, so an added text is printed without further
// change.
constexpr Text MISSING_FILE[] = {"Nema datoteke CONFIG.SYS !!!", "(nije instaliran driver ANSI.SYS)"};
// The lone blank puts an empty line above the notice.
constexpr Text MISSING_DRIVER[] = {
    " ",
    "NE MOGU STARTATI IGRU - NIJE INSTALIRAN DRIVER \"ANSI.SYS\"!!!!",
    "U datoteku CONFIG.SYS dopisi :",
    "DEVICE=C:\\DOS\\ANSI.SYS      ako je  ANSI.SYS na direktoriju DOS, ili",
    "DEVICE=C:\\ANSI.SYS          ako je ANSI.SYS na ROOT-u",
    "Zatim resetiraj kompjuter i ponovo pokreni igru !",
};

}  // namespace

// The system's advice follows the PC's.
void show_missing_config() {
    write_lines(MISSING_FILE);
    write_refusal_advice();
}

void show_missing_driver() {
    write_lines(MISSING_DRIVER);
    write_refusal_advice();
}
