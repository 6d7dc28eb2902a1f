// The hall on PostgreSQL: the same answers as on SQLite, two servers on one database,
// and a database that goes away and comes back.
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "hall_client.hpp"
#include "hall_games.hpp"
#include "hall_server.hpp"
#include "pg_cluster.hpp"

namespace {

// A fixed run of submissions and looks, its answers in one text with the dates left out.
std::string script_answers(int port) {
    // The script ends with the same final state on each database only if it starts on an empty
    // one, since ranks, ids and table contents all go into the text that is compared.
    const std::vector<CorpusGame> won = won_corpus_games();
    std::string all;
    const auto note = [&all](const Answer& answer) {
        // The status goes in front of the body, so two answers with the same body but another
        // status still differ. Dates depend on when the run took place, so each is cut down to a
        // dash before the comparison.
        all += std::to_string(answer.status) + " " +
               std::regex_replace(answer.body, std::regex("\"date\":\"[^\"]*\""), "\"date\":-") + "\n";
    };
    for (int k = 0; k < 30; ++k) {
        // 23 names over 30 posts: k 23 to 29 use S0 to S6 again, as k = 23 sends "S0" a second
        // time, on another won game unless the list's length divides 23.
        note(post(port, renamed(won[static_cast<std::size_t>(k) % won.size()].text, "S" + std::to_string(k % 23))));
    }
    // The refusals are compared too: a lost game, a game with a changed computer's pick, and a
    // body that is no recording.
    note(post(port, corpus_games().front().text));
    note(post(port, greedy_game(7, 11, 0)));
    note(post(port, "dukalo"));
    // A game is asked for by a fixed id, so both databases have to number their entries alike. The
    // ids 3 and 999 cover a found and an unknown game.
    for (const char* path : {"/api/hall", "/api/hall/6", "/api/hall/9", "/api/games/3", "/api/games/999"}) {
        note(get(port, path));
    }
    return all;
}

}  // namespace

TEST(HallOnPostgres, AnswersAsOnSqlite) {
    // Declared before the servers, so it is destroyed after them and no server outlives its
    // database.
    PgCluster cluster;
    ASSERT_TRUE(cluster.ready());
    TempDir dir;
    std::string on_sqlite;
    std::string on_postgres;
    {
        // Each server lives in a block of its own and has ended before the texts are compared.
        HallServer server({"--db", dir.path() + "/hall.sqlite", "--rate", "0"});
        ASSERT_TRUE(server.ready());
        on_sqlite = script_answers(server.port());
    }
    {
        HallServer server({"--db", cluster.connection(), "--rate", "0"});
        ASSERT_TRUE(server.ready()) << server.said();
        on_postgres = script_answers(server.port());
    }
    // Two runs that fail alike would give equal texts, so at least one game must have been
    // entered.
    EXPECT_NE(on_sqlite.find("201 "), std::string::npos);
    EXPECT_EQ(on_postgres, on_sqlite);
}

TEST(HallOnPostgres, TwoServersOnOneDatabaseAgree) {
    PgCluster cluster;
    ASSERT_TRUE(cluster.ready());
    // Both servers get the same connection, so only the database can keep them from entering one
    // game twice.
    HallServer one({"--db", cluster.connection(), "--rate", "0", "--threads", "4"});
    HallServer two({"--db", cluster.connection(), "--rate", "0", "--threads", "4"});
    ASSERT_TRUE(one.ready() && two.ready());
    const std::vector<CorpusGame> won = won_corpus_games();
    std::mutex mutex;
    std::map<int, int> created;
    std::set<int64_t> ids;
    int failed = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c) {
        // c is copied because the loop goes on changing it. The rest is captured by reference and
        // outlives the threads, which are joined below.
        clients.emplace_back([&, c] {
            // Each game is sent twice, once to each server.
            const int port = c % 2 == 0 ? one.port() : two.port();
            // Clients 2 and 3 both start at 1 and send games 1, 5, 9 up to 157, one to each
            // server. Eight clients with 40 games each make 320 posts of 160 games.
            for (int k = c / 2; k < 160; k += 4) {
                const Answer answer =
                    post(port, renamed(won[static_cast<std::size_t>(k) % won.size()].text, "T" + std::to_string(k)));
                // Taken only after the answer is in, so the posts themselves overlap. It guards
                // created, ids and failed.
                const std::lock_guard<std::mutex> lock(mutex);
                if (answer.status == 201) {
                    ++created[k];
                    ids.insert(number(answer.body, "id"));
                } else if (answer.status != 200) {
                    ++failed;
                }
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    EXPECT_EQ(failed, 0);
    // A game without a 201 has no key here, which is allowed: 200 also answers a game that does
    // not reach a full table.
    for (const auto& [game, count] : created) {
        EXPECT_EQ(count, 1) << "game " << game;
    }
    const Answer from_one = get(one.port(), "/api/hall");
    const Answer from_two = get(two.port(), "/api/hall");
    EXPECT_EQ(from_one.body, from_two.body);
    const std::vector<Shown> shown = entries(from_one.body);
    // Four sizes with 20 places each.
    EXPECT_EQ(shown.size(), 80U);
    for (const Shown& entry : shown) {
        // An entry shown must be one that a client was told of with a 201.
        EXPECT_TRUE(ids.count(entry.id)) << entry.name;
    }
}

TEST(HallOnPostgres, ADatabaseGoneIs503AndTheHallComesBackWithIt) {
    PgCluster cluster;
    ASSERT_TRUE(cluster.ready());
    HallServer server({"--db", cluster.connection(), "--rate", "0", "--threads", "2", "--connections", "2"});
    ASSERT_TRUE(server.ready());
    const std::vector<CorpusGame> won = won_corpus_games();
    ASSERT_EQ(post(server.port(), renamed(won[0].text, "Before")).status, 201);
    ASSERT_TRUE(cluster.stop());
    // Repeated so that the refusal has to hold on later requests too, for writing and for reading,
    // not just on the first one after the loss.
    for (int k = 0; k < 3; ++k) {
        const Answer refused = post(server.port(), renamed(won[1].text, "During"));
        EXPECT_EQ(refused.status, 503) << refused.body;
        EXPECT_EQ(text_of(refused.body, "error"), "unavailable");
        EXPECT_EQ(get(server.port(), "/api/hall/6").status, 503);
    }
    // The ping has to answer without the database: the process is up even when its store is not.
    EXPECT_EQ(get(server.port(), "/api/ping").status, 200);
    ASSERT_TRUE(cluster.start());
    // The same server process is asked, without a restart, a wait or a second try, so the first
    // post after the database's return must succeed.
    const Answer after = post(server.port(), renamed(won[1].text, "After"));
    EXPECT_EQ(after.status, 201) << after.body;
    std::set<std::string> names;
    for (const Shown& entry : entries(get(server.port(), "/api/hall").body)) {
        names.insert(entry.name);
    }
    // "During" must be missing: a game answered with 503 may not turn up later.
    EXPECT_EQ(names, (std::set<std::string>{"Before", "After"}));
}
