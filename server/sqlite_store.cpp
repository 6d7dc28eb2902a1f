// The hall in one SQLite file. WAL with synchronous=FULL: a commit has reached the disk
// (the log synced) before the answer goes, so a 201 survives a crash of the server and
// of the machine; readers never wait for the writer. One connection, one request at a
// time in it: a placement reads the ranks and inserts in one IMMEDIATE transaction.
#include <sqlite3.h>

#include <mutex>
#include <stdexcept>

#include "migrations.hpp"
#include "store.hpp"

namespace {

// A statement prepared once, reset after each use.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db));
        }
    }
    // Must run before sqlite3_close, which refuses to close a connection that still has
    // statements.
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// Resets the statement and its bindings on every way out.
class Use {
public:
    explicit Use(Statement& statement) : statement_(statement.get()) {}
    // A statement stepped but not reset refuses new bindings, and a query stopped at its row keeps
    // its read open.
    ~Use() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* operator*() const { return statement_; }

private:
    sqlite3_stmt* statement_;
};

void bind_text(sqlite3_stmt* statement, int index, const std::string& text) {
    // The length is given, so zero bytes inside the text are kept; SQLITE_TRANSIENT makes SQLite
    // copy it, so the string need not outlive the call.
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string column_text(sqlite3_stmt* statement, int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    return text == nullptr ? std::string()
                           : std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Each version is looked up, applied and recorded inside one IMMEDIATE transaction. A second
// process starting on the same file waits at BEGIN, then finds the version recorded and commits an
// empty transaction.
void migrate(sqlite3* db) {
    if (!exec(db, "CREATE TABLE IF NOT EXISTS hall_schema (version INTEGER PRIMARY KEY)")) {
        throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db));
    }
    for (std::size_t k = 0; k < SQLITE_MIGRATIONS.size(); ++k) {
        const auto version = static_cast<int64_t>(k + 1);
        if (!exec(db, "BEGIN IMMEDIATE")) {
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db));
        }
        bool applied = false;
        {
            Statement has(db, "SELECT 1 FROM hall_schema WHERE version = ?1");
            sqlite3_bind_int64(has.get(), 1, version);
            applied = sqlite3_step(has.get()) == SQLITE_ROW;
        }
        if (!applied) {
            Statement record(db, "INSERT INTO hall_schema (version) VALUES (?1)");
            sqlite3_bind_int64(record.get(), 1, version);
            // The version is recorded only after the migration succeeded; a failure of either
            // rolls back both.
            if (!exec(db, SQLITE_MIGRATIONS[k].c_str()) || sqlite3_step(record.get()) != SQLITE_DONE) {
                const std::string why = sqlite3_errmsg(db);
                exec(db, "ROLLBACK");
                throw std::runtime_error("SQLite migration " + std::to_string(version) + ": " + why);
            }
        }
        if (!exec(db, "COMMIT")) {
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db));
        }
    }
}

class SqliteStore : public HallStore {
public:
    explicit SqliteStore(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
            // SQLite usually hands out a handle even when opening fails, and it must be closed;
            // closing a null one does nothing.
            sqlite3_close(db_);
            throw std::runtime_error("SQLite " + path + ": " + why);
        }
        // Another server process on the same file waits its turn rather than failing.
        sqlite3_busy_timeout(db_, 5000);
        if (!exec(db_, "PRAGMA journal_mode=WAL") || !exec(db_, "PRAGMA synchronous=FULL")) {
            const std::string why = sqlite3_errmsg(db_);
            // The constructor throws, so the destructor will not run and the handle is closed
            // here.
            sqlite3_close(db_);
            throw std::runtime_error("SQLite " + path + ": " + why);
        }
        try {
            // migrate comes first: preparing a statement fails when the table it names does not
            // exist.
            migrate(db_);
            prepare();
        } catch (...) {
            sqlite3_close(db_);
            throw;
        }
    }
    ~SqliteStore() override {
        // Members are destroyed only after this body, too late for sqlite3_close, so the
        // statements are finalized by hand first.
        by_digest_.reset();
        rank_of_.reset();
        ahead_.reset();
        insert_.reset();
        table_.reset();
        game_.reset();
        sqlite3_close(db_);
    }
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    StoreStatus place(const Submission& game, const std::string& date, Placed& placed) override {
        // Held for the whole transaction: it belongs to the connection, which the threads share,
        // so another thread's statement would otherwise run inside it.
        const std::lock_guard<std::mutex> lock(mutex_);
        placed = Placed{};
        // When the write lock does not come within the timeout, no transaction has begun, so there
        // is nothing to roll back.
        if (!exec(db_, "BEGIN IMMEDIATE")) {
            return StoreStatus::UNAVAILABLE;
        }
        const bool done = place_in_transaction(game, date, placed);
        // A COMMIT that fails can leave the transaction open, and the next BEGIN would then fail,
        // so it is rolled back. The id and rank already in placed are cleared, as the entry was
        // not kept.
        if (!done || !exec(db_, "COMMIT")) {
            exec(db_, "ROLLBACK");
            placed = Placed{};
            return StoreStatus::UNAVAILABLE;
        }
        return StoreStatus::OK;
    }

    StoreStatus table(int32_t size, std::vector<HallEntry>& entries) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        entries.clear();
        // Declared after the lock, so it is destroyed first: the shared statement is reset while
        // the mutex is still held.
        const Use use(*table_);
        sqlite3_bind_int(*use, 1, size);
        sqlite3_bind_int(*use, 2, HALL_RANKS);
        int step = 0;
        while ((step = sqlite3_step(*use)) == SQLITE_ROW) {
            HallEntry entry{};
            entry.id = sqlite3_column_int64(*use, 0);
            entry.rank = static_cast<int32_t>(entries.size() + 1);
            entry.name = column_text(*use, 1);
            entry.player_points = sqlite3_column_int(*use, 2);
            entry.computer_points = sqlite3_column_int(*use, 3);
            entry.date = column_text(*use, 4);
            entries.push_back(entry);
        }
        // The loop stops at whatever is not a row; only SQLITE_DONE means that the list is
        // complete. On a failure entries may hold the rows read so far.
        return step == SQLITE_DONE ? StoreStatus::OK : StoreStatus::UNAVAILABLE;
    }

    StoreStatus game(int64_t id, std::string& text, bool& found) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        const Use use(*game_);
        sqlite3_bind_int64(*use, 1, id);
        const int step = sqlite3_step(*use);
        found = step == SQLITE_ROW;
        text = found ? column_text(*use, 0) : std::string();
        // An id without an entry ends in SQLITE_DONE: status OK with found false.
        return step == SQLITE_ROW || step == SQLITE_DONE ? StoreStatus::OK : StoreStatus::UNAVAILABLE;
    }

private:
    void prepare() {
        by_digest_ =
            std::make_unique<Statement>(db_, "SELECT id, size, player_points FROM hall_entries WHERE digest = ?1");
        rank_of_ = std::make_unique<Statement>(db_,
                                               "SELECT COUNT(*) FROM hall_entries WHERE size = ?1 AND "
                                               "(player_points > ?2 OR (player_points = ?2 AND id < ?3))");
        // For a new game: entries with equal points count as ahead, so >= and no id, unlike
        // rank_of_, which places an entry already kept among its equals by id.
        ahead_ = std::make_unique<Statement>(
            db_, "SELECT COUNT(*) FROM hall_entries WHERE size = ?1 AND player_points >= ?2");
        insert_ = std::make_unique<Statement>(
            db_,
            "INSERT INTO hall_entries (digest, size, name, player_points, computer_points, received, game) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        table_ = std::make_unique<Statement>(
            db_,
            "SELECT id, name, player_points, computer_points, received FROM hall_entries WHERE size = ?1 "
            "ORDER BY player_points DESC, id LIMIT ?2");
        game_ = std::make_unique<Statement>(db_, "SELECT game FROM hall_entries WHERE id = ?1");
    }

    // How many entries of the size stand ahead; -1 on a failure.
    static int64_t count(Statement& statement, int32_t size, int32_t points, int64_t id, bool with_id) {
        const Use use(statement);
        sqlite3_bind_int(*use, 1, size);
        sqlite3_bind_int(*use, 2, points);
        if (with_id) {
            sqlite3_bind_int64(*use, 3, id);
        }
        // -1 cannot be a real count, so callers tell a failure from an empty table, which gives 0.
        return sqlite3_step(*use) == SQLITE_ROW ? sqlite3_column_int64(*use, 0) : -1;
    }

    // Runs between the BEGIN and COMMIT of place, with its mutex held. False means that the
    // database failed; a game below the 20 places returns true with placed still zero.
    bool place_in_transaction(const Submission& game, const std::string& date, Placed& placed) {
        {
            const Use use(*by_digest_);
            bind_text(*use, 1, game.digest);
            const int step = sqlite3_step(*use);
            if (step == SQLITE_ROW) {
                placed.duplicate = true;
                placed.id = sqlite3_column_int64(*use, 0);
                const int32_t size = sqlite3_column_int(*use, 1);
                const int32_t points = sqlite3_column_int(*use, 2);
                // With ids 1, 2 and 3 at 40, 50 and 40 points, entry 3 has both others ahead, so
                // ahead is 2 and its rank 3.
                const int64_t ahead = count(*rank_of_, size, points, placed.id, true);
                if (ahead < 0) {
                    return false;
                }
                placed.rank = ahead < HALL_RANKS ? static_cast<int32_t>(ahead + 1) : 0;
                return true;
            }
            if (step != SQLITE_DONE) {
                return false;
            }
        }
        const int64_t ahead = count(*ahead_, game.size, game.player_points, 0, false);
        if (ahead < 0) {
            return false;
        }
        // With 19 ahead the game takes the last place, rank 20; with 20 ahead it stays out, which
        // is no failure.
        if (ahead >= HALL_RANKS) {
            return true;
        }
        const Use use(*insert_);
        bind_text(*use, 1, game.digest);
        sqlite3_bind_int(*use, 2, game.size);
        bind_text(*use, 3, game.name);
        sqlite3_bind_int(*use, 4, game.player_points);
        sqlite3_bind_int(*use, 5, game.computer_points);
        bind_text(*use, 6, date);
        bind_text(*use, 7, game.text);
        if (sqlite3_step(*use) != SQLITE_DONE) {
            return false;
        }
        // The id of this connection's latest insert; the mutex keeps another thread's insert from
        // coming between.
        placed.id = sqlite3_last_insert_rowid(db_);
        placed.rank = static_cast<int32_t>(ahead + 1);
        return true;
    }

    sqlite3* db_ = nullptr;
    // Guards db_, its transaction and the prepared statements, one set for all threads.
    std::mutex mutex_;
    std::unique_ptr<Statement> by_digest_, rank_of_, ahead_, insert_, table_, game_;
};

}  // namespace

std::unique_ptr<HallStore> open_sqlite_store(const std::string& path) { return std::make_unique<SqliteStore>(path); }
