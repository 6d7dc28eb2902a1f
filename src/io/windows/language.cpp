#include <windows.h>

#include "io/system.hpp"

Text system_language() {
    static char name[LOCALE_NAME_MAX_LENGTH];
    wchar_t wide[LOCALE_NAME_MAX_LENGTH];
    const LCID interface_language = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    const int length = LCIDToLocaleName(interface_language, wide, LOCALE_NAME_MAX_LENGTH, 0);
    int32_t k = 0;
    // The name is ASCII ("hr-HR"); the count includes its terminating null.
    for (; k < length - 1 && wide[k] != L'\0' && wide[k] < 0x80; ++k) {
        name[k] = static_cast<char>(wide[k]);
    }
    return Text(name, k);
}
