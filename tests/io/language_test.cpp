// The catalogues compiled in, as a translator's work must keep them: each text inside
// its field, its escape sequences and numbers as in the message id, the keys one
// character; and the language chosen as gettext programs choose it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "io/language.hpp"
#include "io/testing.hpp"

namespace {

// The length decides where the text ends, not a terminating zero.
std::string text(Text t) { return std::string(t.bytes, static_cast<size_t>(t.length)); }

// n must be at least the size of s: the subtraction is unsigned and would wrap to a huge count.
std::string padded_string(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

// An escape sequence as the console reads one: ESC [ parameters final, ESC # digit, ESC char.
size_t sequence_length(const std::string& s, size_t at) {
    // An ESC that ends the text counts as one byte, so the caller still moves forward.
    if (at + 1 >= s.size()) {
        return 1;
    }
    if (s[at + 1] == '[') {
        size_t k = at + 2;
        // Stops at the first byte outside the range, normally the final letter. For ESC [1;31m at
        // 0, k stops at 6 on the m and the length is 7.
        while (k < s.size() && s[k] >= 0x20 && s[k] <= 0x3f) {
            ++k;
        }
        // Without a final byte the sequence runs to the end of the text, and nothing past the end
        // is counted.
        return k < s.size() ? k + 1 - at : k - at;
    }
    // The condition is the whole of the && expression: ESC # with a byte after it is 3, anything
    // else 2.
    return s[at + 1] == '#' && at + 2 < s.size() ? 3 : 2;
}

// For ESC [1m followed by "JA: 12" this holds one sequence, the number "12" and 6 columns. The 1
// inside the sequence is not a number of the text.
struct Parts {
    std::vector<std::string> sequences;
    std::vector<std::string> numbers;
    int columns = 0;
};

// What a text puts on the screen: its columns (one a byte of code page 437, none for an
// escape sequence), its escape sequences and its runs of digits, in order.
Parts parts_of(const std::string& s) {
    Parts parts;
    std::string digits;
    for (size_t k = 0; k < s.size();) {
        if (s[k] == '\x1b') {
            const size_t length = sequence_length(s, k);
            parts.sequences.push_back(s.substr(k, length));
            k += length;
            // The run of digits stays open across a sequence, so 1, ESC [0m, 2 gives the single
            // number 12.
            continue;
        }
        if (s[k] >= '0' && s[k] <= '9') {
            digits += s[k];
        } else if (!digits.empty()) {
            parts.numbers.push_back(digits);
            digits.clear();
        }
        // Digits take a column like any other byte; only the sequences skipped above take none.
        ++parts.columns;
        ++k;
    }
    // A text that ends in a digit has no later byte to close its last run.
    if (!digits.empty()) {
        parts.numbers.push_back(digits);
    }
    return parts;
}

TEST(Catalogues, EveryTranslationKeepsItsFieldSequencesAndNumbers) {
    // Without a catalogue the loops below would check nothing and still pass.
    ASSERT_GE(CATALOGUE_COUNT, 1);
    for (int32_t c = 0; c < CATALOGUE_COUNT; ++c) {
        const Catalogue& catalogue = CATALOGUES[c];
        SCOPED_TRACE("catalogue " + text(catalogue.code));
        EXPECT_GT(catalogue.count, 0);
        for (int32_t k = 0; k < catalogue.count; ++k) {
            const Message& message = catalogue.messages[k];
            SCOPED_TRACE("message \"" + text(message.id) + "\"");
            const Parts id = parts_of(text(message.id));
            const Parts shown = parts_of(text(message.text));
            EXPECT_LE(id.columns, message.width) << "the template's width is narrower than the Croatian text";
            EXPECT_LE(shown.columns, message.width) << "\"" << text(message.text) << "\" is wider than its field";
            EXPECT_EQ(shown.sequences, id.sequences) << text(message.text);
            // Numbers are compared as strings and in order, so 07 in place of 7, or two numbers
            // swapped, is a failure.
            EXPECT_EQ(shown.numbers, id.numbers) << text(message.text);
            for (char byte : text(message.text)) {
                // No line end, tab or other control but the escape sequences' ESC.
                EXPECT_TRUE(static_cast<unsigned char>(byte) >= 0x20 || byte == '\x1b') << text(message.text);
            }
            // A message with a context is a key the player types; the others are texts for the
            // screen.
            if (message.context.length > 0) {
                EXPECT_EQ(message.text.length, 1) << "a key is one character";
                EXPECT_NE(message.text.bytes[0], ' ');
            }
        }
    }
}

// A field's translation is padded to the field, so that the layout stays the Croatian one.
TEST(Catalogues, FieldsKeepTheirLengthAndMissingMessagesStayCroatian) {
    // The choice is state shared by the whole program, so language_forget_option must undo it at
    // the end or later tests would run in English.
    ASSERT_TRUE(choose_language("en"));
    const Field<7> label = translated(padded<7>("    JA:"));
    EXPECT_EQ(std::string(label.bytes, 7), "    PC:");
    const Field<30> remark = translated(padded<30>("(Imas srece !)"));
    // The translation has 18 characters where the Croatian has 14; blanks fill both up to the 30
    // of the field.
    EXPECT_EQ(std::string(remark.bytes, 30), padded_string("(You were lucky !)", 30));
    // Not a message of any catalogue: the Croatian bytes themselves come back.
    const Text missing = "Nije poruka";
    // These are pointers, so the addresses are compared: a copy with equal characters would fail.
    EXPECT_EQ(translated(missing).bytes, missing.bytes);
    const Field<12> missing_field = translated(padded<12>("Nije poruka"));
    EXPECT_EQ(std::string(missing_field.bytes, 12), "Nije poruka ");
    // The right message only under its context.
    EXPECT_EQ(text(translated("leave key", "i")), "q");
    EXPECT_EQ(text(translated("i")), "i");
    EXPECT_EQ(text(translated("another game key", "i")), "i");
    language_forget_option();
}

// answer is what the player typed. context and key name the message, key being the Croatian letter
// that serves as its id.
struct KeyCase {
    const char* language;
    const char* answer;
    const char* context;
    const char* key;
    bool accepted;
};

TEST(Catalogues, KeysOfBothLanguagesInEnglishOnlyThePcsInCroatian) {
    const KeyCase cases[] = {
        {"hr", "i", "leave key", "i", true},         {"hr", "I", "leave key", "i", true},
        {"hr", "q", "leave key", "i", false},        {"hr", "Q", "leave key", "i", false},
        {"hr", "d", "another game key", "d", true},  {"hr", "D", "another game key", "d", true},
        {"hr", "y", "another game key", "d", false}, {"en", "q", "leave key", "i", true},
        {"en", "Q", "leave key", "i", true},         {"en", "i", "leave key", "i", true},
        {"en", "I", "leave key", "i", true},         {"en", "y", "another game key", "d", true},
        {"en", "Y", "another game key", "d", true},  {"en", "d", "another game key", "d", true},
        {"en", "D", "another game key", "d", true},  {"en", "n", "another game key", "d", false},
        {"en", "y", "leave key", "i", false},        {"en", "q", "another game key", "d", false},
        {"en", "", "leave key", "i", false},         {"en", "q ", "leave key", "i", true},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " \"" + c.answer + "\" for " + c.context);
        // The length is passed along because the table holds plain pointers.
        ASSERT_TRUE(choose_language(Text(c.language, static_cast<int32_t>(std::string(c.language).size()))));
        const Text answer(c.answer, static_cast<int32_t>(std::string(c.answer).size()));
        EXPECT_EQ(is_key(answer, Key{Text(c.context, static_cast<int32_t>(std::string(c.context).size())),
                                     Text(c.key, static_cast<int32_t>(std::string(c.key).size()))}),
                  c.accepted);
    }
    language_forget_option();
}

// Each case starts from none of the four variables set, so the listed ones are its whole
// environment.
struct ChoiceCase {
    std::vector<std::pair<const char*, const char*>> variables;  // unset when not listed
    const char* option;                                          // null: none
    const char* language;
};

// With LANGUAGE=de:hr:en, de is passed over and hr ends the search, although en follows and LANG
// is English. With LANG=C the list does not count at all, and the answer is Croatian. A locale the
// program lacks, such as de_DE in LC_ALL, also gives Croatian and does not fall through to LANG.
TEST(Language, ChosenByOptionThenLanguageListThenLocale) {
    const char* const NAMES[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    const ChoiceCase cases[] = {
        {{}, nullptr, "hr"},
        {{{"LANG", "C"}}, nullptr, "hr"},
        {{{"LANG", "C.UTF-8"}}, nullptr, "hr"},
        {{{"LANG", "POSIX"}}, nullptr, "hr"},
        {{{"LANG", "hr_HR.UTF-8"}}, nullptr, "hr"},
        {{{"LANG", "en_US.UTF-8"}}, nullptr, "en"},
        {{{"LANG", "en_GB"}}, nullptr, "en"},
        {{{"LANG", "en"}}, nullptr, "en"},
        {{{"LANG", "en_US.ISO-8859-1@euro"}}, nullptr, "en"},
        {{{"LANG", "de_DE.UTF-8"}}, nullptr, "hr"},
        {{{"LANG", "eng"}}, nullptr, "hr"},
        // LANGUAGE is a list, first language the program has; ignored in the C locale.
        {{{"LANGUAGE", "en"}}, nullptr, "hr"},
        {{{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}}, nullptr, "hr"},
        {{{"LANGUAGE", "en"}, {"LANG", "POSIX"}}, nullptr, "hr"},
        {{{"LANGUAGE", "en"}, {"LANG", "hr_HR.UTF-8"}}, nullptr, "en"},
        {{{"LANGUAGE", "de:fr:en"}, {"LANG", "hr_HR.UTF-8"}}, nullptr, "en"},
        {{{"LANGUAGE", "de:hr:en"}, {"LANG", "en_US.UTF-8"}}, nullptr, "hr"},
        {{{"LANGUAGE", "en_AU"}, {"LANG", "hr_HR.UTF-8"}}, nullptr, "en"},
        {{{"LANGUAGE", "de"}, {"LANG", "en_US.UTF-8"}}, nullptr, "en"},
        {{{"LANGUAGE", ""}, {"LANG", "en_US.UTF-8"}}, nullptr, "en"},
        {{{"LANGUAGE", "en"}, {"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, nullptr, "hr"},
        // The first locale variable set decides: LC_ALL, LC_MESSAGES, LANG.
        {{{"LC_ALL", "hr_HR.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "en_US.UTF-8"}}, nullptr, "hr"},
        {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "hr_HR.UTF-8"}}, nullptr, "en"},
        {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "hr_HR.UTF-8"}}, nullptr, "en"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "hr_HR.UTF-8"}}, nullptr, "en"},
        {{{"LC_MESSAGES", "C"}, {"LANG", "en_US.UTF-8"}}, nullptr, "hr"},
        {{{"LC_ALL", "de_DE"}, {"LANG", "en_US.UTF-8"}}, nullptr, "hr"},
        // The option above all.
        {{{"LANGUAGE", "en"}, {"LANG", "en_US.UTF-8"}}, "hr", "hr"},
        {{{"LANG", "C"}}, "en", "en"},
        {{}, "en", "en"},
    };
    for (const ChoiceCase& c : cases) {
        std::string trace = c.option == nullptr ? "no option" : std::string("--language=") + c.option;
        // Clears what the tester's own environment or the previous case has set.
        for (const char* name : NAMES) {
            unsetenv(name);
        }
        for (const auto& [name, value] : c.variables) {
            setenv(name, value, 1);
            trace += std::string(" ") + name + "=" + value;
        }
        SCOPED_TRACE(trace);
        // Must follow the setenv calls, since the language code works from what it last read of
        // the environment. The option of the previous case goes too, as it would outrank the
        // variables.
        reread_environment();
        language_forget_option();
        if (c.option != nullptr) {
            // The length 2 fits because the options in the table are the two-letter codes en and
            // hr.
            ASSERT_TRUE(choose_language(Text(c.option, 2)));
        }
        // Null stands for Croatian: the message ids are the Croatian texts, so no catalogue is
        // needed to show them.
        const Catalogue* chosen = language_catalogue();
        EXPECT_EQ(chosen == nullptr ? "hr" : text(chosen->code), c.language);
    }
    for (const char* name : NAMES) {
        unsetenv(name);
    }
    // Reading again after the variables are removed keeps the last case from deciding the language
    // of later tests.
    reread_environment();
    language_forget_option();
}

// A territory after the code is accepted, as in en_GB. The code itself must match in full and in
// lower case: e, english and EN are all refused.
TEST(Language, OptionTakesOnlyALanguageTheProgramHas) {
    for (const char* code : {"en", "hr", "en_GB", "hr_HR"}) {
        EXPECT_TRUE(choose_language(Text(code, static_cast<int32_t>(std::string(code).size())))) << code;
    }
    for (const char* code : {"", "de", "EN", "english", "C", "e"}) {
        EXPECT_FALSE(choose_language(Text(code, static_cast<int32_t>(std::string(code).size())))) << code;
    }
    language_forget_option();
}

}  // namespace
