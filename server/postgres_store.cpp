// The hall in PostgreSQL, shared by any number of server processes. A placement that may
// enter takes a transaction-scoped advisory lock on its size, so that the ranks read and the insert
// are one step across every process; ids then grow in the order of placement, which is
// how equal points are ranked. Commits are synchronous (the server's default): a 201 is
// on the database's disk. A connection that breaks is made again at its next use; the
// request that found it broken tries once more on the new one, else answers 503.
#include <libpq-fe.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "migrations.hpp"
#include "store.hpp"

namespace {

// The advisory locks' first key: this program's, whatever else shares the database.
constexpr int32_t LOCK_CLASS = 0x44564831;  // "DVH1"

// Owns one PGresult and frees it exactly once: copying is deleted, and run hands the object to its
// caller by constructing it in place.
class Result {
public:
    explicit Result(PGresult* result) : result_(result) {}
    ~Result() { PQclear(result_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return result_; }
    // A query that finds no rows still ends as TUPLES_OK. A null result reads as a fatal error, so
    // it fails here too.
    bool ok() const {
        const ExecStatusType status = PQresultStatus(result_);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    int rows() const { return PQntuples(result_); }
    std::string text(int row, int column) const { return PQgetvalue(result_, row, column); }
    int64_t number(int row, int column) const { return std::stoll(PQgetvalue(result_, row, column)); }

private:
    PGresult* result_;
};

// Every statement with its values as parameters, never in the text.
Result run(PGconn* connection, const char* sql, const std::vector<std::string>& values = {}) {
    std::vector<const char*> pointers;
    pointers.reserve(values.size());
    for (const std::string& value : values) {
        pointers.push_back(value.c_str());
    }
    // No parameter types are given, so the server infers them from the statement; the last 0 asks
    // for results as text, which number relies on.
    return Result(
        PQexecParams(connection, sql, static_cast<int>(values.size()), nullptr, pointers.data(), nullptr, nullptr, 0));
}

// The lock belongs to the session, so when a step throws, it goes as the constructor closes its
// connections. Its second key is 0, while placements use the size, so the two do not block each
// other.
void migrate(PGconn* connection) {
    const auto fail = [connection](const std::string& what) {
        throw std::runtime_error("PostgreSQL " + what + ": " + PQerrorMessage(connection));
    };
    // One process migrates at a time; the others find the versions done.
    if (!run(connection, "SELECT pg_advisory_lock($1, 0)", {std::to_string(LOCK_CLASS)}).ok()) {
        fail("lock");
    }
    if (!run(connection, "CREATE TABLE IF NOT EXISTS hall_schema (version INTEGER PRIMARY KEY)").ok()) {
        fail("schema");
    }
    for (std::size_t k = 0; k < POSTGRES_MIGRATIONS.size(); ++k) {
        const std::string version = std::to_string(k + 1);
        const Result has = run(connection, "SELECT 1 FROM hall_schema WHERE version = $1", {version});
        if (!has.ok()) {
            fail("schema");
        }
        if (has.rows() > 0) {
            continue;
        }
        if (!run(connection, "BEGIN").ok()) {
            fail("migration " + version);
        }
        // PQexec instead of run, because a migration may hold several statements and PQexecParams
        // accepts just one.
        const Result applied(PQexec(connection, POSTGRES_MIGRATIONS[k].c_str()));
        if (!applied.ok() || !run(connection, "INSERT INTO hall_schema (version) VALUES ($1)", {version}).ok() ||
            !run(connection, "COMMIT").ok()) {
            // Copied before ROLLBACK, which replaces the connection's error message.
            const std::string why = PQerrorMessage(connection);
            run(connection, "ROLLBACK");
            std::string message = "PostgreSQL migration ";
            message += version;
            message += ": ";
            message += why;
            throw std::runtime_error(message);
        }
    }
    // This connection stays open to serve requests, so the lock must be given up here, or another
    // process starting up would wait for it.
    run(connection, "SELECT pg_advisory_unlock($1, 0)", {std::to_string(LOCK_CLASS)});
}

class PostgresStore : public HallStore {
public:
    // count must be at least 1, since the migration runs on the first connection.
    PostgresStore(const std::string& connection, int32_t count) : connection_(connection) {
        for (int32_t k = 0; k < count; ++k) {
            PGconn* made = PQconnectdb(connection.c_str());
            if (PQstatus(made) != CONNECTION_OK) {
                const std::string why = PQerrorMessage(made);
                // libpq returns an object even when connecting fails, and this one is not in free_
                // yet, so close_all would miss it.
                PQfinish(made);
                // A constructor that throws gets no destructor call, so the connections made so
                // far are closed by hand.
                close_all();
                throw std::runtime_error("PostgreSQL: " + why);
            }
            free_.push_back(made);
        }
        try {
            migrate(free_.front());
        } catch (...) {
            close_all();
            throw;
        }
    }
    // close_all reaches just the connections in free_, so requests must have ended and given
    // theirs back.
    ~PostgresStore() override { close_all(); }
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    StoreStatus place(const Submission& game, const std::string& date, Placed& placed) override {
        return with_connection([&](PGconn* connection) { return place_on(connection, game, date, placed); });
    }

    StoreStatus table(int32_t size, std::vector<HallEntry>& entries) override {
        return with_connection([&](PGconn* connection) {
            entries.clear();
            const Result rows = run(connection,
                                    "SELECT id, name, player_points, computer_points, received FROM hall_entries "
                                    "WHERE size = $1 ORDER BY player_points DESC, id LIMIT $2",
                                    {std::to_string(size), std::to_string(HALL_RANKS)});
            if (!rows.ok()) {
                return false;
            }
            for (int row = 0; row < rows.rows(); ++row) {
                entries.push_back(HallEntry{rows.number(row, 0), row + 1, rows.text(row, 1),
                                            static_cast<int32_t>(rows.number(row, 2)),
                                            static_cast<int32_t>(rows.number(row, 3)), rows.text(row, 4)});
            }
            return true;
        });
    }

    StoreStatus game(int64_t id, std::string& text, bool& found) override {
        return with_connection([&](PGconn* connection) {
            const Result rows = run(connection, "SELECT game FROM hall_entries WHERE id = $1", {std::to_string(id)});
            if (!rows.ok()) {
                return false;
            }
            // An id without an entry is still an answer: found is false, text empty and the status
            // OK.
            found = rows.rows() > 0;
            text = found ? rows.text(0, 0) : std::string();
            return true;
        });
    }

private:
    // Runs work on a pooled connection. Work returns true when it has its answer and false when
    // the database failed it; it may run twice, so it must set its outputs afresh.
    template <typename Work>
    StoreStatus with_connection(Work work) {
        PGconn* connection = take();
        bool done = false;
        // When the connection drops during the first attempt, its status turns bad, and the second
        // attempt resets it and runs work again. A placement whose COMMIT went through but whose
        // reply was lost is then found by its digest and answered as a duplicate.
        for (int attempt = 0; attempt < 2 && !done; ++attempt) {
            if (PQstatus(connection) != CONNECTION_OK) {
                PQreset(connection);
                if (PQstatus(connection) != CONNECTION_OK) {
                    break;
                }
            }
            done = work(connection);
            if (!done && PQstatus(connection) == CONNECTION_OK) {
                // The database answered, and refused: trying again would not help.
                break;
            }
        }
        // Given back even when broken, so the pool keeps its size; the next request to take it
        // resets it.
        give_back(connection);
        return done ? StoreStatus::OK : StoreStatus::UNAVAILABLE;
    }

    static bool place_on(PGconn* connection, const Submission& game, const std::string& date, Placed& placed) {
        placed = Placed{};
        const std::string size = std::to_string(game.size);
        const std::string points = std::to_string(game.player_points);
        // Most games sent take no place. A table only gets better, so 20 entries with as
        // many points stay 20: such a game, not kept yet, is answered without the lock.
        const Result first = run(connection,
                                 "SELECT EXISTS (SELECT 1 FROM hall_entries WHERE digest = $1), "
                                 "(SELECT COUNT(*) FROM hall_entries WHERE size = $2 AND player_points >= $3)",
                                 {game.digest, size, points});
        if (!first.ok()) {
            return false;
        }
        // PostgreSQL writes a false boolean as f. The answer here is success with id 0 and rank 0:
        // with 20 entries at 40 points or more, a new game of 40 would be 21st.
        if (first.text(0, 0) == "f" && first.number(0, 1) >= HALL_RANKS) {
            return true;
        }
        // The lock lasts until its transaction ends, so it comes after BEGIN, and the ranks are
        // read once it is held, so that they include what its previous holder committed. The first
        // failure skips the rest.
        const bool done =
            run(connection, "BEGIN").ok() &&
            run(connection, "SELECT pg_advisory_xact_lock($1, $2)", {std::to_string(LOCK_CLASS), size}).ok() &&
            place_locked(connection, game, date, size, points, placed) && run(connection, "COMMIT").ok();
        if (!done) {
            // Ends the transaction, and the lock with it. placed is cleared because place_locked
            // may have filled it before COMMIT failed.
            run(connection, "ROLLBACK");
            placed = Placed{};
        }
        return done;
    }

    // Needs an open transaction holding the lock on the size. False means that the database
    // failed; a game that takes no place returns true with placed still zero.
    static bool place_locked(PGconn* connection, const Submission& game, const std::string& date,
                             const std::string& size, const std::string& points, Placed& placed) {
        const Result kept =
            run(connection, "SELECT id, size, player_points FROM hall_entries WHERE digest = $1", {game.digest});
        if (!kept.ok()) {
            return false;
        }
        if (kept.rows() > 0) {
            placed.duplicate = true;
            placed.id = kept.number(0, 0);
            // The kept entry's own size, points and id are ranked. With points 50, 40 and 40 under
            // ids 3, 1 and 2, entry 2 has the 50 and the earlier 40 ahead, so it ranks 3.
            const Result ahead = run(connection,
                                     "SELECT COUNT(*) FROM hall_entries WHERE size = $1 AND "
                                     "(player_points > $2 OR (player_points = $2 AND id < $3))",
                                     {kept.text(0, 1), kept.text(0, 2), kept.text(0, 0)});
            if (!ahead.ok()) {
                return false;
            }
            const int64_t count = ahead.number(0, 0);
            // Counts 0 to 19 give ranks 1 to 20. Later games can push an entry lower; it keeps its
            // id, but its rank is then 0.
            placed.rank = count < HALL_RANKS ? static_cast<int32_t>(count + 1) : 0;
            return true;
        }
        // A new game stands behind equal points, hence >= here: against 50, 40 and 40, a new 40
        // counts 3 ahead and ranks 4.
        const Result ahead = run(
            connection, "SELECT COUNT(*) FROM hall_entries WHERE size = $1 AND player_points >= $2", {size, points});
        if (!ahead.ok()) {
            return false;
        }
        const int64_t count = ahead.number(0, 0);
        if (count >= HALL_RANKS) {
            return true;
        }
        const Result inserted =
            run(connection,
                "INSERT INTO hall_entries (digest, size, name, player_points, computer_points, "
                "received, game) VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id",
                {game.digest, size, game.name, points, std::to_string(game.computer_points), date, game.text});
        if (!inserted.ok() || inserted.rows() != 1) {
            return false;
        }
        placed.id = inserted.number(0, 0);
        placed.rank = static_cast<int32_t>(count + 1);
        return true;
    }

    PGconn* take() {
        std::unique_lock<std::mutex> lock(mutex_);
        available_.wait(lock, [this] { return !free_.empty(); });
        PGconn* connection = free_.back();
        free_.pop_back();
        return connection;
    }

    void give_back(PGconn* connection) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            free_.push_back(connection);
        }
        available_.notify_one();
    }

    void close_all() {
        for (PGconn* connection : free_) {
            PQfinish(connection);
        }
        free_.clear();
    }

    std::string connection_;
    // Guards free_ alone. A connection that was taken belongs to one request until given back, so
    // its queries run without the mutex.
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<PGconn*> free_;
};

}  // namespace

std::unique_ptr<HallStore> open_postgres_store(const std::string& connection, int32_t connections) {
    return std::make_unique<PostgresStore>(connection, connections);
}
