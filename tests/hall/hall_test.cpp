// The hall's API through real HTTP on 127.0.0.1, against the server's own SQLite file.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "game/recorded_game.hpp"
#include "hall_client.hpp"
#include "hall_games.hpp"
#include "hall_server.hpp"
#include "submission.hpp"

namespace {

// Gives each test a directory and so a database file of its own. Servers are locals of the test
// body, so they have ended before dir_ is removed; a second server started with the same options
// opens the same file.
class Hall : public ::testing::Test {
protected:
    std::vector<std::string> db_options() const { return {"--db", dir_.path() + "/hall.sqlite"}; }
    std::vector<std::string> options(std::vector<std::string> more) const {
        std::vector<std::string> all = db_options();
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
    TempDir dir_;
};

// Sends the bytes on a connection of its own and reads until the server closes it (or
// 30 s pass, a failure).
std::string raw_exchange(int port, const std::string& request) {
    // A plain socket instead of the HTTP client, so that the test decides on the exact bytes sent.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    std::string got;
    // The request goes out whole before anything is read. MSG_NOSIGNAL turns a connection already
    // closed by the server into a failed send; without it SIGPIPE would end the test program.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        pollfd wait{fd, POLLIN, 0};
        char buffer[4096];
        while (poll(&wait, 1, 30000) > 0) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            // 0 is the server's close, a negative value a reset; either way what came before is
            // still returned.
            if (n <= 0) {
                break;
            }
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    return got;
}

// Picks the won game of that size with the most points, or the fewest when best is false; among
// equals the first one stays. The reference leads into the static list, so it stays valid for the
// whole run.
const CorpusGame& won_of_size(int32_t size, bool best) {
    static const std::vector<CorpusGame> won = won_corpus_games();
    const CorpusGame* found = nullptr;
    for (const CorpusGame& game : won) {
        if (game.size == size && (found == nullptr || (best ? game.player_points > found->player_points
                                                            : game.player_points < found->player_points))) {
            found = &game;
        }
    }
    EXPECT_NE(found, nullptr);
    return *found;
}

}  // namespace

TEST_F(Hall, RefusesEveryForgedGameWithItsReasonAndKeepsNone) {
    HallServer server(options({"--rate", "0"}));
    ASSERT_TRUE(server.ready());
    const CorpusGame& won = won_of_size(6, true);
    const CorpusGame& lost = corpus_games().front();
    // The "a lost game" case below rests on this.
    ASSERT_FALSE(lost.won);
    // The greedy player's game against the game's computer is a game; against another
    // computer it is not.
    const std::string honest = greedy_game(7, 11, -1);
    const std::string forged = greedy_game(7, 11, 0);
    // Only the points are asked for, not a status: a lost game's answer carries them too, so this
    // holds whether or not the greedy player won.
    ASSERT_NE(post(server.port(), honest).body.find("\"player\":"), std::string::npos);
    struct Case {
        const char* what;
        std::string body;
        int status;
        const char* error;
    };
    // The status tells how far a body got: 413 is over the size limit, 400 cannot be read as
    // exactly one recorded game, 422 is readable but breaks the rules or was not won. So a name of
    // 9 bytes is 400, as the format has no room for it, while a blank name is 422. An empty
    // replacement, as for the first pick, removes the line.
    const std::vector<Case> cases = {
        {"points claimed in the body", inserted(won.text, "player 700", "end "), 400, "not-a-recorded-game"},
        {"a lost game", lost.text, 422, "not-won"},
        {"a pick after the game's end", inserted(won.text, "line \"5\"", "end "), 422, "illegal"},
        {"a game ended by the rules recorded as left", replaced(won.text, "end ", "left"), 422, "illegal"},
        {"the first pick left out", replaced(won.text, "line ", ""), 422, "illegal"},
        {"a computer's move changed", forged, 422, "illegal"},
        {"a seed of 60", replaced(won.text, "seed ", "seed 60"), 422, "illegal"},
        {"a size of 5", replaced(won.text, "size ", "size 5"), 422, "illegal"},
        {"a size of 10", replaced(won.text, "size ", "size 10"), 422, "illegal"},
        {"end seconds of 60", replaced(won.text, "end ", "end 60"), 422, "illegal"},
        {"a truncated body", won.text.substr(0, won.text.size() / 2), 400, "not-a-recorded-game"},
        {"no header", won.text.substr(won.text.find('\n') + 1), 400, "not-a-recorded-game"},
        {"an empty body", "", 400, "not-a-recorded-game"},
        {"the header alone", std::string(RECORDING_HEADER) + "\n", 400, "not-one-game"},
        {"two games", won.text + won.text.substr(won.text.find('\n') + 1), 400, "not-one-game"},
        {"a name with ESC", renamed(won.text, "\\x1B[2J"), 422, "illegal"},
        {"a name with a line feed", renamed(won.text, "A\\x0AB"), 422, "illegal"},
        {"a name with BEL", renamed(won.text, "\\x07"), 422, "illegal"},
        {"a blank name", renamed(won.text, ""), 422, "illegal"},
        {"a name of 9 bytes", renamed(won.text, "ABCDEFGHI"), 400, "not-a-recorded-game"},
        {"an oversized body", won.text + std::string(SUBMISSION_BODY_LIMIT, ' '), 413, "too-large"},
    };
    for (const Case& c : cases) {
        // One server takes all cases in turn, so a forged game that was wrongly kept would show in
        // the tables checked at the end.
        const Answer answer = post(server.port(), c.body);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        EXPECT_EQ(text_of(answer.body, "error"), c.error) << c.what << ": " << answer.body;
        EXPECT_NE(text_of(answer.body, "why"), "(none)") << c.what << ": " << answer.body;
    }
    // A chunked body (no length stated) is cut at the limit as well: 20,000 bytes in two
    // chunks, sent whole before the answer is read.
    {
        // The size of a chunk is written in hexadecimal: 2710 is 10,000, the length of this
        // string, and both must be changed together.
        const std::string chunk(10000, 'x');
        std::string request = "POST /api/games HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
        for (int k = 0; k < 2; ++k) {
            request += "2710\r\n" + chunk + "\r\n";
        }
        // The chunk of size zero ends the body, so the request is complete and a refusal cannot
        // come from a missing end.
        request += "0\r\n\r\n";
        const std::string answer = raw_exchange(server.port(), request);
        // rfind from position 0 finds the text only at the very start, so this checks the status
        // line.
        EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0U) << answer.substr(0, 200);
        EXPECT_NE(answer.find("\"error\":\"too-large\""), std::string::npos) << answer.substr(0, 400);
    }
    // The lost game's points are the replay's.
    const Answer lost_answer = post(server.port(), lost.text);
    EXPECT_EQ(number(lost_answer.body, "player"), lost.player_points);
    EXPECT_EQ(number(lost_answer.body, "computer"), lost.computer_points);
    // Every table is searched for a refused game. An empty table passes as well, so the greedy
    // game need not have been won.
    for (const int size : {6, 7, 8, 9}) {
        const Answer table = get(server.port(), "/api/hall/" + std::to_string(size));
        EXPECT_EQ(table.status, 200);
        for (const Shown& shown : entries(table.body)) {
            EXPECT_EQ(shown.name, "Greedy") << "only the honest game may enter: " << table.body;
        }
    }
}

TEST_F(Hall, AWonGameEntersAtItsRankAsTheTableRanksIt) {
    HallServer server(options({"--rate", "0"}));
    ASSERT_TRUE(server.ready());
    const CorpusGame& low = won_of_size(6, false);
    const CorpusGame& high = won_of_size(6, true);
    // The order checked below needs two different scores; with equal ones High would be placed
    // behind Low.
    ASSERT_LT(low.player_points, high.player_points);

    Answer first = post(server.port(), renamed(low.text, "Low"));
    ASSERT_EQ(first.status, 201) << first.body;
    EXPECT_EQ(number(first.body, "rank"), 1);
    EXPECT_EQ(number(first.body, "player"), low.player_points);
    EXPECT_EQ(number(first.body, "computer"), low.computer_points);
    Answer better = post(server.port(), renamed(high.text, "High"));
    ASSERT_EQ(better.status, 201) << better.body;
    // High came second but has more points, so it takes rank 1 and moves Low to 2.
    EXPECT_EQ(number(better.body, "rank"), 1);
    // Equal points: the earlier entry keeps its place ahead.
    Answer equal = post(server.port(), renamed(low.text, "Low2"));
    ASSERT_EQ(equal.status, 201) << equal.body;
    // High, Low, Low2: the equal score goes behind Low and so gets 3, not a shared 2.
    EXPECT_EQ(number(equal.body, "rank"), 3);

    const std::vector<Shown> shown = entries(get(server.port(), "/api/hall/6").body);
    ASSERT_EQ(shown.size(), 3U);
    EXPECT_EQ(shown[0].name, "High");
    EXPECT_EQ(shown[1].name, "Low");
    EXPECT_EQ(shown[2].name, "Low2");
    for (std::size_t k = 0; k < shown.size(); ++k) {
        // Ranks count from 1 without gaps, in the order of the list.
        EXPECT_EQ(shown[k].rank, static_cast<int64_t>(k + 1));
    }
    EXPECT_EQ(shown[0].player, high.player_points);
    EXPECT_EQ(shown[0].computer, high.computer_points);
    // The link gives the game, which is the game sent.
    const Answer game = get(server.port(), "/api/games/" + std::to_string(shown[0].id));
    EXPECT_EQ(game.status, 200);
    // Compared byte for byte with what was sent, the new name included.
    EXPECT_EQ(game.body, renamed(high.text, "High"));
    // The three games are of size 6 and may not show in another size's table.
    EXPECT_TRUE(entries(get(server.port(), "/api/hall/7").body).empty());

    // Fill the table with 20 games better than Low: the 20th place is then High's
    // points, which a game of equal points does not beat.
    for (int k = 0; k < 19; ++k) {
        const Answer more = post(server.port(), renamed(high.text, "H" + std::to_string(k)));
        EXPECT_EQ(more.status, 201) << more.body;
        EXPECT_EQ(number(more.body, "rank"), k + 2);
    }
    const Answer below = post(server.port(), renamed(high.text, "Late"));
    // The game is valid and won but finds no place, so the answer is 200 and not 201.
    EXPECT_EQ(below.status, 200) << below.body;
    // INT64_MIN means here that the answer holds no rank.
    EXPECT_EQ(number(below.body, "rank"), INT64_MIN) << below.body;
    const std::vector<Shown> full = entries(get(server.port(), "/api/hall/6").body);
    ASSERT_EQ(full.size(), 20U);
    EXPECT_EQ(full[0].name, "High");
    // Late has the points of H18 but came after it, so the last place stays as it was.
    EXPECT_EQ(full[19].name, "H18");
    // Low, pushed out, is still the game it was at its link.
    EXPECT_EQ(get(server.port(), "/api/games/" + std::to_string(number(first.body, "id"))).status, 200);
}

TEST_F(Hall, TheSameGameTwiceIsOneEntry) {
    HallServer server(options({"--rate", "0"}));
    ASSERT_TRUE(server.ready());
    const CorpusGame& won = won_of_size(7, true);
    const Answer first = post(server.port(), won.text);
    ASSERT_EQ(first.status, 201) << first.body;
    // Again, and in another spelling of the same text (CR LF, blanks at line ends).
    std::string crlf;
    for (const char c : won.text) {
        // Every line feed becomes two blanks, CR and LF: "size 7" at a line's end turns into "size
        // 7", two blanks and CR LF. Every line differs in bytes while the game stays the same.
        crlf += c == '\n' ? std::string("  \r\n") : std::string(1, c);
    }
    for (const std::string& again : {won.text, crlf}) {
        const Answer second = post(server.port(), again);
        EXPECT_EQ(second.status, 200) << second.body;
        // The answer points to the entry that is already there, with its id and rank, and makes no
        // new one.
        EXPECT_EQ(number(second.body, "id"), number(first.body, "id"));
        EXPECT_EQ(number(second.body, "rank"), 1);
        EXPECT_NE(second.body.find("\"duplicate\":true"), std::string::npos);
    }
    // After three posts the table must still hold a single entry.
    EXPECT_EQ(entries(get(server.port(), "/api/hall/7").body).size(), 1U);
}

TEST_F(Hall, NamesAreTheTablesBytesShownAsTheirGlyphs) {
    HallServer server(options({"--rate", "0"}));
    ASSERT_TRUE(server.ready());
    const CorpusGame& won = won_of_size(8, true);
    // The house, an accented capital, the quote and the backslash, a code page glyph.
    const Answer answer = post(server.port(), renamed(won.text, "\\x7F\\x8E\\\"\\\\\\x01"));
    ASSERT_EQ(answer.status, 201) << answer.body;
    const std::vector<Shown> shown = entries(get(server.port(), "/api/hall/8").body);
    ASSERT_EQ(shown.size(), 1U);
    // Bytes 7F, 8E and 01 come back as the code page 437 glyphs in Unicode. The quote and the
    // backslash still carry their JSON escapes, because the name is compared as it stands in the
    // answer's text.
    EXPECT_EQ(shown[0].name, "\u2302\u00C4\\\"\\\\\u263A");
}

TEST_F(Hall, ConcurrentSubmissionsLoseNoneAndDoubleNone) {
    HallServer server(options({"--rate", "0", "--threads", "8"}));
    ASSERT_TRUE(server.ready());
    const std::vector<CorpusGame> won = won_corpus_games();
    // 200 games (each won game under 25 names), each sent by two of 16 clients.
    std::vector<std::string> games;
    std::vector<int32_t> sizes;
    for (int k = 0; k < 200; ++k) {
        const CorpusGame& base = won[static_cast<std::size_t>(k) % won.size()];
        // The number in the name makes each of the 200 a game of its own, even where the play is
        // the same.
        games.push_back(renamed(base.text, "C" + std::to_string(k)));
        sizes.push_back(base.size);
    }
    std::mutex mutex;
    std::map<int, std::vector<int64_t>> created;  // game -> ids of its 201s
    std::map<int, int> answers;
    std::vector<std::thread> clients;
    for (int c = 0; c < 16; ++c) {
        clients.emplace_back([&, c] {
            // Each thread has its own client and keeps its connection open, so up to 16
            // connections meet the server's 8 threads.
            httplib::Client client("127.0.0.1", server.port());
            client.set_keep_alive(true);
            client.set_read_timeout(60, 0);
            for (int k = 0; k < 200; ++k) {
                // Client c sends the games whose number is c or c + 8 modulo 16... twice over the set.
                if (k % 8 != c % 8) {
                    continue;
                }
                const auto result = client.Post("/api/games", games[static_cast<std::size_t>(k)], "text/plain");
                // Taken after the post, so that the clients do not wait for each other while
                // sending.
                const std::lock_guard<std::mutex> lock(mutex);
                // A post without any HTTP answer is counted under -1.
                ++answers[result ? result->status : -1];
                if (result && result->status == 201) {
                    created[k].push_back(number(result->body, "id"));
                }
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    // Reading a key that is missing from the map adds it with 0, so no failure at all passes.
    EXPECT_EQ(answers[-1], 0);
    // 16 clients with 25 games each make 400 posts, and each must end as entered or as not
    // entered, with no other status.
    EXPECT_EQ(answers[201] + answers[200], 400);
    std::set<int64_t> ids;
    for (const auto& [game, its] : created) {
        // When two posts of one game race, only one may get the 201. Games that got none are not
        // in the map.
        EXPECT_EQ(its.size(), 1U) << "game " << game << " entered more than once";
        ids.insert(its.begin(), its.end());
    }
    // Every entry shown was created once; each size shows 20.
    std::set<int64_t> shown_ids;
    for (const int size : {6, 7, 8, 9}) {
        const std::vector<Shown> shown = entries(get(server.port(), "/api/hall/" + std::to_string(size)).body);
        EXPECT_EQ(shown.size(), 20U) << size;
        for (std::size_t k = 0; k < shown.size(); ++k) {
            EXPECT_EQ(shown[k].rank, static_cast<int64_t>(k + 1));
            if (k > 0) {
                // Equal points may stand next to each other, so the test is for not less.
                EXPECT_GE(shown[k - 1].player, shown[k].player);
            }
            // Each id shown must come from a 201 that a client received.
            EXPECT_TRUE(ids.count(shown[k].id)) << shown[k].name;
            shown_ids.insert(shown[k].id);
        }
    }
    // Four tables with 20 places each; a smaller set would mean that an id is shown twice.
    EXPECT_EQ(shown_ids.size(), 80U);
    // Every 201 is kept, shown or pushed out by a better game.
    for (const int64_t id : ids) {
        // ids also holds games that were pushed out of their table later, and their links must
        // still work.
        EXPECT_EQ(get(server.port(), "/api/games/" + std::to_string(id)).status, 200) << id;
    }
}

TEST_F(Hall, KillNineUnderLoadKeepsEveryAcknowledgedGame) {
    const std::vector<CorpusGame> won = won_corpus_games();
    std::mutex mutex;
    std::map<int64_t, std::string> acknowledged;  // id -> game
    {
        HallServer server(options({"--rate", "0", "--threads", "8"}));
        ASSERT_TRUE(server.ready());
        // Atomic, because the clients read it and add to count while the main thread writes and
        // watches them.
        std::atomic<bool> killed{false};
        std::atomic<int> count{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < 8; ++c) {
            clients.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", server.port());
                client.set_read_timeout(60, 0);
                // Client c sends c, c + 8, c + 16 and so on, so no game is sent twice. The check
                // of killed ends the loop soon after the server is gone instead of running through
                // the rest of the 2000 in vain.
                for (int k = c; k < 2000 && !killed; k += 8) {
                    const std::string game =
                        renamed(won[static_cast<std::size_t>(k) % won.size()].text, "K" + std::to_string(k));
                    const auto result = client.Post("/api/games", game, "text/plain");
                    // Only a 201 that arrived is a promise. A post cut off by the kill may or may
                    // not have been stored, and the test asks nothing of it.
                    if (result && result->status == 201) {
                        const std::lock_guard<std::mutex> lock(mutex);
                        acknowledged[number(result->body, "id")] = game;
                        ++count;
                    }
                }
            });
        }
        // The signal: enough games acknowledged while the others are under way.
        while (count < 40) {
            std::this_thread::yield();
        }
        // The kill comes before the flag. The other way round the clients could stop first, and
        // the server would die idle instead of under load.
        server.kill9();
        killed = true;
        // Joined inside the block, since the threads use the server and the counters that end with
        // it.
        for (std::thread& client : clients) {
            client.join();
        }
    }
    ASSERT_GE(acknowledged.size(), 40U);
    // The same options open the same file, as the killed server left it.
    HallServer again(options({"--rate", "0"}));
    ASSERT_TRUE(again.ready());
    for (const auto& [id, game] : acknowledged) {
        const Answer kept = get(again.port(), "/api/games/" + std::to_string(id));
        EXPECT_EQ(kept.status, 200) << id;
        // The text is compared as well, because a damaged record could still be found under its
        // id.
        EXPECT_EQ(kept.body, game) << id;
    }
}

TEST_F(Hall, AnAddressPastItsRateIsAnswered429) {
    // The burst lets three requests through at once, and the fourth finds nothing left as long as
    // the calls come faster than the rate gives back.
    HallServer server(options({"--rate", "1", "--burst", "3"}));
    ASSERT_TRUE(server.ready());
    // Readiness is taken from the server's printed line and not from a request, so nothing of the
    // burst is used up before this loop.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(get(server.port(), "/api/hall/6").status, 200);
    }
    const Answer refused = get(server.port(), "/api/hall/6");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(text_of(refused.body, "error"), "rate");
    // A post draws on the same allowance as the gets: even a won game, which would be entered
    // otherwise, is refused.
    EXPECT_EQ(post(server.port(), won_of_size(6, true).text).status, 429);
}

TEST_F(Hall, ASlowClientIsCutOffAtTheTimeout) {
    HallServer server(options({"--timeout", "1"}));
    ASSERT_TRUE(server.ready());
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The header states 100 bytes but only the six of "dukalo" follow, so the server is left
    // waiting for the other 94.
    const std::string start = "POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\ndukalo";
    ASSERT_EQ(write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    // The server ends the connection by itself: the end of the stream is the signal.
    pollfd wait{fd, POLLIN, 0};
    std::string got;
    char buffer[512];
    for (;;) {
        // The test's own limit lies far above the server's timeout of 1, so a slow machine does
        // not fail it, while a server that never lets go does.
        ASSERT_GT(poll(&wait, 1, 30000), 0) << "the server kept a slow client for 30 s";
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // Both a close and a reset count as being cut off.
        if (n <= 0) {
            break;
        }
        got.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    // What the server says before it closes is left open; it just may not report a game as
    // entered.
    EXPECT_EQ(got.find("201"), std::string::npos) << got;
    // And it still serves.
    EXPECT_EQ(get(server.port(), "/api/ping").status, 200);
}

TEST_F(Hall, UnknownSizesGamesAndOptionsAreRefused) {
    HallServer server(options({"--rate", "0"}));
    ASSERT_TRUE(server.ready());
    // 5 and 10 lie just outside the sizes 6 to 9, and no game has been entered, so 999 cannot be
    // an id. Each refusal has to give a reason, the unknown path too.
    for (const char* path : {"/api/hall/5", "/api/hall/10", "/api/games/999", "/api/nothing"}) {
        const Answer answer = get(server.port(), path);
        EXPECT_EQ(answer.status, 404) << path;
        EXPECT_NE(text_of(answer.body, "why"), "(none)") << path;
    }
    const Answer all = get(server.port(), "/api/hall");
    EXPECT_EQ(all.status, 200);
    // The tables are still empty, so a size has to be listed even without entries.
    EXPECT_NE(all.body.find("\"size\":9"), std::string::npos);
    std::string err;
    // The exit status tells the two failures apart: 2 for an option that cannot be read, with the
    // usage text, and 1 for a database that cannot be opened.
    EXPECT_EQ(run_hall_to_end({"--port", "x"}, err), 2);
    EXPECT_NE(err.find("Usage"), std::string::npos);
    EXPECT_EQ(run_hall_to_end({"--db", dir_.path() + "/no/such/dir/hall.sqlite", "--port", "0"}, err), 1);
    EXPECT_NE(err.find("dukalo-hall: SQLite"), std::string::npos) << err;
    // SIGTERM ends it cleanly (and, in the sanitized build, without a leak).
    EXPECT_EQ(server.stop(), 0);
}
