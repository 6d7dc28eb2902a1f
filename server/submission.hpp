#pragma once
// One submitted game: read from the request's body, played again by the game's own rules
// and computer, and judged. Nothing the client says about the result is taken: the
// points, the winner and the rank come from the replay alone.
#include <cstdint>
#include <string>

enum class SubmissionKind : uint8_t {
    WON,       // a legal game that the player won: it may enter the hall
    NOT_FILE,  // not a file of recorded games (no header, a line the format does not know, a limit)
    NOT_ONE,   // no game, or more than one
    ILLEGAL,   // a game that the rules do not give
    NOT_WON,   // a legal game that the player lost, tied or left
};

struct Submission {
    SubmissionKind kind;
    // Where and why, for a refusal.
    int32_t line;
    std::string why;
    int32_t size;
    // The name as the table keeps it, its blanks at the end left out, as UTF-8.
    std::string name;
    int32_t player_points;
    int32_t computer_points;
    // The game as the format writes it, header included: what is stored and replayed.
    std::string text;
    // The SHA-256 of text in hexadecimal: the same game twice is one entry.
    std::string digest;
};

// The largest body taken: the header and one game at the format's limit, with room for CR LF.
inline constexpr std::size_t SUBMISSION_BODY_LIMIT = 17 * 1024;

void judge_submission(const std::string& body, Submission& submission);

// The 8 bytes of a table name (code page 437) as UTF-8, its blanks at the end left out.
std::string name_as_utf8(const char* name, int32_t length);
