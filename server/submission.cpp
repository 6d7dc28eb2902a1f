/*
 * Judges a request's body as one won game. judge_submission reads the first game, reads on to make
 * sure that no second one follows, has the game checked, and then turns away those that were left,
 * tied or lost. A game that passes is written out again under the header, and the hash of that
 * text becomes the digest by which the stores know a repeat. The early ways out go through refuse,
 * which sets the kind, line and reason.
 */
#include "submission.hpp"

#include <openssl/evp.h>

#include <memory>

#include "game/game_check.hpp"
#include "game/recorded_game.hpp"
#include "io/cp437.hpp"

namespace {

std::string sha256_hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        return {};
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int k = 0; k < length; ++k) {
        // High half first: a byte of 175 gives 10 and 15, so "af".
        hex += HEX[digest[k] >> 4U];
        hex += HEX[digest[k] & 15U];
    }
    return hex;
}

// The reason is copied by its length, so it need not end in a zero byte.
void refuse(Submission& submission, SubmissionKind kind, int32_t line, const char* why, int32_t why_length) {
    submission.kind = kind;
    submission.line = line;
    submission.why.assign(why, static_cast<std::size_t>(why_length));
}

}  // namespace

// Trailing spaces are padding and are dropped; a name of spaces alone becomes an empty string.
std::string name_as_utf8(const char* name, int32_t length) {
    while (length > 0 && name[length - 1] == ' ') {
        --length;
    }
    std::string text;
    for (int32_t k = 0; k < length; ++k) {
        char bytes[4];
        // The cast matters where char is signed: a byte of 128 or more would otherwise be a
        // negative index into the table.
        const int32_t count = encode_utf8(CP437_GLYPHS[static_cast<unsigned char>(name[k])], bytes);
        text.append(bytes, static_cast<std::size_t>(count));
    }
    return text;
}

void judge_submission(const std::string& body, Submission& submission) {
    submission = Submission{};
    if (body.size() > SUBMISSION_BODY_LIMIT) {
        const char why[] = "the body is larger than one game";
        refuse(submission, SubmissionKind::NOT_FILE, 0, why, sizeof why - 1);
        return;
    }
    // Large for a stack (400 typed lines): one a request, on the heap.
    const auto game = std::make_unique<RecordedGame>();
    const auto second = std::make_unique<RecordedGame>();
    RecordingReader reader{};
    Refusal refusal{};
    const auto length = static_cast<int32_t>(body.size());
    ReadOutcome outcome = read_recorded_game(reader, body.data(), length, true, *game, refusal);
    if (outcome == ReadOutcome::REFUSED || outcome == ReadOutcome::MORE) {
        refuse(submission, SubmissionKind::NOT_FILE, refusal.line, refusal.reason, refusal.reason_length);
        return;
    }
    if (outcome == ReadOutcome::END) {
        const char why[] = "no game in the body";
        refuse(submission, SubmissionKind::NOT_ONE, reader.line, why, sizeof why - 1);
        return;
    }
    // Only the one game: the reader stops at the second's first line, unread.
    const int64_t first_end = reader.offset;
    outcome = read_recorded_game(reader, body.data() + first_end, static_cast<int32_t>(length - first_end), true,
                                 *second, refusal);
    // What follows the game must read as well, so a body with unreadable text after a good game is
    // refused; END is the outcome wanted here.
    if (outcome == ReadOutcome::REFUSED || outcome == ReadOutcome::MORE) {
        refuse(submission, SubmissionKind::NOT_FILE, refusal.line, refusal.reason, refusal.reason_length);
        return;
    }
    if (outcome == ReadOutcome::GAME) {
        const char why[] = "more than one game in the body";
        refuse(submission, SubmissionKind::NOT_ONE, second->first_line, why, sizeof why - 1);
        return;
    }
    GameVerdict verdict{};
    check_recorded_game(*game, verdict);
    // Set before the verdict is looked at, so a refusal as ILLEGAL or NOT_WON still carries the
    // size and name.
    submission.size = game->size;
    submission.name = name_as_utf8(game->name, RECORDED_NAME_BYTES);
    if (!verdict.legal) {
        refuse(submission, SubmissionKind::ILLEGAL, verdict.problem.line, verdict.problem.reason,
               verdict.problem.reason_length);
        return;
    }
    submission.player_points = verdict.points.player;
    submission.computer_points = verdict.points.computer;
    // Leaving is tested first, so a player who left while ahead is refused for leaving, whatever
    // the points.
    if (verdict.ending == GameEnding::LEFT || verdict.points.player <= verdict.points.computer) {
        const char* why = verdict.ending == GameEnding::LEFT                 ? "the player left the game"
                          : verdict.points.player == verdict.points.computer ? "a tie, which the table does not take"
                                                                             : "the computer won";
        int32_t why_length = 0;
        while (why[why_length] != '\0') {
            ++why_length;
        }
        refuse(submission, SubmissionKind::NOT_WON, game->last_line, why, why_length);
        return;
    }
    // The game as the format writes it: the same game in another spelling (CR LF, blanks,
    // quoting) is the same text, so one entry.
    std::string text(RECORDING_HEADER);
    text += '\n';
    char written[RECORDING_GAME_LIMIT + 1024];
    const int32_t written_length = write_recorded_game(*game, written, static_cast<int32_t>(sizeof written));
    if (written_length < 0) {
        const char why[] = "the game does not fit in a recorded game";
        refuse(submission, SubmissionKind::NOT_FILE, game->first_line, why, sizeof why - 1);
        return;
    }
    text.append(written, static_cast<std::size_t>(written_length));
    submission.text = text;
    submission.digest = sha256_hex(text);
    // Set last, once the points, text and digest are filled in.
    submission.kind = SubmissionKind::WON;
}
