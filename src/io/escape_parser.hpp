#pragma once
// Escape sequences in a byte stream, read one byte at a time, for the two readers of
// the console layer's bytes: the ANSI filter, which takes only what the PC's driver
// took, and the screen model, which reads them as a VT terminal does. Both read the
// same structure: ESC and a final byte (ESC # and ESC ( with one byte more), and the
// control sequence ESC [ parameters final.
#include <cstdint>

enum class EscapeDialect : uint8_t {
    // The PC's driver: only ESC [, the parameter bytes 0-9 ; = ? (as many as its buffer
    // held) and a final byte; any other byte ends what was held as no sequence.
    PC_DRIVER,
    // A VT terminal: controls act inside a sequence too, other intermediate bytes are
    // skipped, and a control sequence with more parameter bytes than are kept, or with
    // intermediate bytes, is read to its end and not acted on.
    VT,
};

// The parameter bytes kept; the PC driver's buffer held ESC [ and 22 of them.
inline constexpr int32_t ESCAPE_PARAMETER_CAPACITY = 24;
inline constexpr int32_t PC_PARAMETER_LIMIT = 22;

// As made, outside any sequence.
struct EscapeParser {
    uint8_t state = 0;
    // "ESC [" came: a control sequence is held, not ESC alone.
    bool introduced = false;
    // The byte of ESC # or ESC ( (else 0), told with the final byte.
    char intermediate = 0;
    char parameters[ESCAPE_PARAMETER_CAPACITY] = {};
    int32_t parameter_length = 0;
    // VT: more than was kept, or intermediate bytes: nothing acts on the sequence.
    bool overlong = false;
};

enum class EscapeEvent : uint8_t {
    TEXT,              // outside any sequence: for the reader to draw (in PC_DRIVER, controls too)
    CONTROL,           // VT: a control (below 0x20, but ESC), which acts inside a sequence too
    TAKEN,             // part of a sequence not complete yet
    CONTROL_SEQUENCE,  // ESC [, the parameters held, and this final byte
    ESCAPE,            // ESC (with the intermediate held) and this final byte
    NOT_A_SEQUENCE,    // PC_DRIVER: what was held is no sequence; this byte is to be read again
    DROPPED,           // VT: this byte ends a sequence that nothing acts on
};

// One byte more. After CONTROL_SEQUENCE, ESCAPE and NOT_A_SEQUENCE the parser is outside
// any sequence again, what it held kept until the next ESC.
EscapeEvent escape_step(EscapeParser& parser, EscapeDialect dialect, unsigned char byte);

// Every parameter byte a ";" gives one value more than there are bytes.
inline constexpr int32_t ESCAPE_ARGUMENT_CAPACITY = ESCAPE_PARAMETER_CAPACITY + 1;

// The held parameters read as numbers.
struct EscapeArguments {
    // A first parameter byte < = > or ?, else 0.
    char leader;
    // After the leader, digits and ";" alone.
    bool numeric;
    // At least 1: the values between the ";", each -1 where left out, at most 9999.
    int32_t count;
    int32_t values[ESCAPE_ARGUMENT_CAPACITY];
};
EscapeArguments escape_arguments(const EscapeParser& parser);
