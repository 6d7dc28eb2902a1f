#pragma once
// The language of the screens: the program's own Croatian, or a catalogue of po/.
// A text is shown through translated(): the Croatian text is the message id, and a
// message the chosen catalogue lacks stays Croatian. The choice, first that applies:
// --language=CODE; LANGUAGE (a list, first match; ignored when the locale is C or
// POSIX); the locale's language (LC_ALL, LC_MESSAGES, LANG: the first set), where C and
// POSIX are Croatian; the system's own language (system_language: the page's choice,
// the Windows user's); Croatian.
#include <cstdint>

#include "io/catalogue.hpp"
#include "io/record.hpp"

// The program's own language.
inline constexpr Text CROATIAN = "hr";

// The option's choice, above every variable: false when no language has that code.
bool choose_language(Text code);
// The catalogue in use, null for Croatian. Read afresh at each call: the system's
// choice (the page's switch) can change between two screens.
const Catalogue* language_catalogue();

// The chosen language's text for a Croatian message id, else the id itself.
Text translated(Text croatian);
// The same for a message given a context ("leave key" and the like).
Text translated(Text context, Text croatian);
// A blank-padded field: looked up without its trailing blanks, the text padded again
// with blanks to the field's length (cut there: the catalogue tests keep every one inside).
void translate_field(Text croatian, FieldRef shown);
template <int32_t L>
Field<L> translated(const Field<L>& croatian) {
    Field<L> shown;
    translate_field(Text(croatian), FieldRef(shown));
    return shown;
}

// A key that answers a question: the message context of its translations, and the
// Croatian key, which every language takes.
struct Key {
    Text context;
    Text croatian;
};
// A typed answer names the key: the Croatian key always, and in another language the
// key its catalogue gives under the context too, either in either case.
bool is_key(Text answer, Key key);
