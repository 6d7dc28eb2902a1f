#include "io/language.hpp"

#include <cstdint>
#include <initializer_list>

#include "io/environment.hpp"
#include "io/system.hpp"
#include "io/testing.hpp"

namespace {

bool option_given = false;
const Catalogue* option_choice = nullptr;

bool same(Text a, Text b) {
    if (a.length != b.length) {
        return false;
    }
    for (int32_t k = 0; k < a.length; ++k) {
        if (a.bytes[k] != b.bytes[k]) {
            return false;
        }
    }
    return true;
}

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// text_equal's rule (the shorter one continues in blanks), letters of either case alike.
bool equal_ignoring_case(Text a, Text b) {
    const Text& longer = a.length > b.length ? a : b;
    for (int32_t k = 0; k < longer.length; ++k) {
        const char x = k < a.length ? a.bytes[k] : ' ';
        const char y = k < b.length ? b.bytes[k] : ' ';
        if (folded(x) != folded(y)) {
            return false;
        }
    }
    return true;
}

Text text_of(const char* value) {
    int32_t length = 0;
    while (value != nullptr && value[length] != '\0') {
        ++length;
    }
    return Text(value == nullptr ? "" : value, length);
}

int32_t end_of(Text name, int32_t from, Text stops) {
    int32_t end = from;
    for (; end < name.length; ++end) {
        for (int32_t s = 0; s < stops.length; ++s) {
            if (name.bytes[end] == stops.bytes[s]) {
                return end;
            }
        }
    }
    return end;
}

// A locale or language name ("en_US.UTF-8@euro", "en-GB", "en") names a language the
// program has: whole (without its encoding and modifier), else its language alone.
// found: the catalogue, null for Croatian.
bool language_named(Text name, const Catalogue*& found) {
    const int32_t whole_end = end_of(name, 0, ".@");
    const Text candidates[] = {Text(name.bytes, whole_end), Text(name.bytes, end_of(name, 0, "_-.@"))};
    for (const Text& wanted : candidates) {
        if (wanted.length == 0) {
            continue;
        }
        if (same(wanted, CROATIAN)) {
            found = nullptr;
            return true;
        }
        for (int32_t c = 0; c < CATALOGUE_COUNT; ++c) {
            if (same(wanted, CATALOGUES[c].code)) {
                found = &CATALOGUES[c];
                return true;
            }
        }
    }
    return false;
}

// "C", "POSIX", "C.UTF-8": the program's own texts.
bool is_c_locale(Text name) {
    const Text language(name.bytes, end_of(name, 0, ".@"));
    return same(language, "C") || same(language, "POSIX");
}

const char* first_set(std::initializer_list<const char*> values) {
    for (const char* value : values) {
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return nullptr;
}

// LANGUAGE's first language that the program has.
bool listed_language(Text list, const Catalogue*& found) {
    int32_t start = 0;
    while (start < list.length) {
        const int32_t end = end_of(list, start, ":");
        if (language_named(Text(list.bytes + start, end - start), found)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

bool choose_language(Text code) {
    const Catalogue* found = nullptr;
    if (!language_named(code, found)) {
        return false;
    }
    option_given = true;
    option_choice = found;
    return true;
}

void language_forget_option() {
    option_given = false;
    option_choice = nullptr;
}

const Catalogue* language_catalogue() {
    if (option_given) {
        return option_choice;
    }
    const Environment& variables = environment();
    const char* locale = first_set({variables.lc_all, variables.lc_messages, variables.lang});
    const Text system = system_language();
    const bool c_locale = locale == nullptr ? system.length == 0 : is_c_locale(text_of(locale));
    const Catalogue* found = nullptr;
    if (!c_locale && listed_language(text_of(variables.language), found)) {
        return found;
    }
    if (locale != nullptr) {
        return !c_locale && language_named(text_of(locale), found) ? found : nullptr;
    }
    return language_named(system, found) ? found : nullptr;
}

Text translated(Text context, Text croatian) {
    const Catalogue* catalogue = language_catalogue();
    if (catalogue == nullptr) {
        return croatian;
    }
    for (int32_t k = 0; k < catalogue->count; ++k) {
        const Message& message = catalogue->messages[k];
        if (same(message.id, croatian) && same(message.context, context)) {
            return message.text;
        }
    }
    return croatian;
}

Text translated(Text croatian) { return translated(Text("", 0), croatian); }

void translate_field(Text croatian, FieldRef shown) {
    int32_t length = croatian.length;
    while (length > 0 && croatian.bytes[length - 1] == ' ') {
        --length;
    }
    const Text text = translated(Text(croatian.bytes, length));
    for (int32_t k = 0; k < shown.length; ++k) {
        shown.bytes[k] = k < text.length ? text.bytes[k] : ' ';
    }
}

bool is_key(Text answer, Key key) {
    if (equal_ignoring_case(answer, key.croatian)) {
        return true;
    }
    const Text translated_key = translated(key.context, key.croatian);
    return language_catalogue() != nullptr && translated_key.length > 0 && equal_ignoring_case(answer, translated_key);
}
