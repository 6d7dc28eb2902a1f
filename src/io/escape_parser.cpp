/*
 * Splits a byte stream into text, controls and escape sequences with a small state machine whose
 * whole state lives in the caller's EscapeParser. Each call of escape_step takes one byte through
 * the chosen dialect's step function and returns an event. When a control sequence ends, its
 * parameter bytes stay in the parser, and escape_arguments turns them into numbers; that has to
 * happen before the next ESC [ empties them.
 */
#include "io/escape_parser.hpp"

namespace {

// GROUND must stay 0, the state a new EscapeParser starts with.
enum : uint8_t { GROUND, ESCAPE, ESCAPE_ONE_MORE, ESCAPE_INTERMEDIATE, CONTROL_SEQUENCE };

constexpr unsigned char ESCAPE_BYTE = 27;

bool is_final(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

bool is_intermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x2F; }

EscapeEvent begin_escape(EscapeParser& parser) {
    parser.state = ESCAPE;
    parser.introduced = false;
    parser.intermediate = 0;
    return EscapeEvent::TAKEN;
}

EscapeEvent begin_control_sequence(EscapeParser& parser) {
    parser.state = CONTROL_SEQUENCE;
    parser.introduced = true;
    parser.parameter_length = 0;
    parser.overlong = false;
    return EscapeEvent::TAKEN;
}

// Resets the state alone: the caller still needs the intermediate and the parameters after the
// event.
EscapeEvent ends(EscapeParser& parser, EscapeEvent event) {
    parser.state = GROUND;
    return event;
}

EscapeEvent pc_driver_step(EscapeParser& parser, unsigned char byte) {
    switch (parser.state) {
    case ESCAPE:
        // A second ESC also lands here; read again by the caller, it then begins a new sequence
        // from GROUND.
        return byte == '[' ? begin_control_sequence(parser) : ends(parser, EscapeEvent::NOT_A_SEQUENCE);
    case CONTROL_SEQUENCE: {
        if (is_final(byte)) {
            return ends(parser, EscapeEvent::CONTROL_SEQUENCE);
        }
        const bool parameter = (byte >= '0' && byte <= '9') || byte == ';' || byte == '=' || byte == '?';
        // A 23rd parameter byte fails this test and ends the sequence as none, with the first 22
        // still held.
        if (parameter && parser.parameter_length < PC_PARAMETER_LIMIT) {
            parser.parameters[parser.parameter_length++] = static_cast<char>(byte);
            return EscapeEvent::TAKEN;
        }
        return ends(parser, EscapeEvent::NOT_A_SEQUENCE);
    }
    default:
        return byte == ESCAPE_BYTE ? begin_escape(parser) : EscapeEvent::TEXT;
    }
}

EscapeEvent vt_step(EscapeParser& parser, unsigned char byte) {
    // Tested before the state, so an ESC in mid-sequence abandons what was held and starts afresh.
    if (byte == ESCAPE_BYTE) {
        return begin_escape(parser);
    }
    if (byte < 0x20) {
        // The state is left alone: in ESC [ 3 LF 1 m the line feed is reported at once and the
        // parameters still end up as "31".
        return EscapeEvent::CONTROL;
    }
    switch (parser.state) {
    case ESCAPE:
        if (byte == '[') {
            return begin_control_sequence(parser);
        }
        // Both bytes are intermediates too, so this test has to come before the general one, which
        // would lead to DROPPED.
        if (byte == '#' || byte == '(') {
            parser.state = ESCAPE_ONE_MORE;
            parser.intermediate = static_cast<char>(byte);
            return EscapeEvent::TAKEN;
        }
        if (is_intermediate(byte)) {
            parser.state = ESCAPE_INTERMEDIATE;
            return EscapeEvent::TAKEN;
        }
        return ends(parser, EscapeEvent::ESCAPE);
    case ESCAPE_ONE_MORE:
        return ends(parser, EscapeEvent::ESCAPE);
    case ESCAPE_INTERMEDIATE:
        return is_intermediate(byte) ? EscapeEvent::TAKEN : ends(parser, EscapeEvent::DROPPED);
    case CONTROL_SEQUENCE:
        if (is_final(byte)) {
            return ends(parser, EscapeEvent::CONTROL_SEQUENCE);
        }
        if (byte >= 0x20 && byte <= 0x3F) {
            // Bytes 0x20 to 0x2F are never stored; like a 25th parameter byte, they only set
            // overlong. The final byte still gives CONTROL_SEQUENCE, so the reader must check that
            // flag.
            if (byte >= 0x30 && parser.parameter_length < ESCAPE_PARAMETER_CAPACITY) {
                parser.parameters[parser.parameter_length++] = static_cast<char>(byte);
            } else {
                parser.overlong = true;
            }
            return EscapeEvent::TAKEN;
        }
        return ends(parser, EscapeEvent::DROPPED);
    default:
        return EscapeEvent::TEXT;
    }
}

}  // namespace

EscapeEvent escape_step(EscapeParser& parser, EscapeDialect dialect, unsigned char byte) {
    return dialect == EscapeDialect::PC_DRIVER ? pc_driver_step(parser, byte) : vt_step(parser, byte);
}

EscapeArguments escape_arguments(const EscapeParser& parser) {
    EscapeArguments arguments{0, true, 0, {}};
    const char* bytes = parser.parameters;
    const int32_t length = parser.parameter_length;
    int32_t k = 0;
    // The range '0' to ';' takes in ':', which is therefore no leader and clears numeric below.
    if (k < length && (bytes[k] < '0' || bytes[k] > ';')) {
        arguments.leader = bytes[k++];
    }
    int32_t value = -1;
    // Runs one step past the end, where a made-up ";" closes the last value: "?7;25" gives leader
    // '?' and values 7 and 25, no parameters give a single -1, and 24 semicolons give 25 values,
    // just filling the array.
    for (; k <= length; ++k) {
        const char byte = k < length ? bytes[k] : ';';
        if (byte >= '0' && byte <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (byte - '0');
            // Capping after every digit keeps the product small (at most 99999), so a long run of
            // digits cannot overflow.
            if (value > 9999) {
                value = 9999;
            }
        } else if (byte == ';') {
            arguments.values[arguments.count++] = value;
            value = -1;
        } else {
            arguments.numeric = false;
        }
    }
    return arguments;
}
