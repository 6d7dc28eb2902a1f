#pragma once
// Where the hall keeps its entries: SQLite on one machine, PostgreSQL for several servers.
// Both give the same answers; a database that cannot be reached is UNAVAILABLE (503),
// never a crash, and the next call tries again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "submission.hpp"

// The places shown for each size, as the score table has them.
inline constexpr int32_t HALL_RANKS = 20;
inline constexpr int32_t HALL_SMALLEST_SIZE = 6;
inline constexpr int32_t HALL_LARGEST_SIZE = 9;

enum class StoreStatus : uint8_t { OK, UNAVAILABLE };

struct HallEntry {
    int64_t id;
    int32_t rank;
    std::string name;
    int32_t player_points;
    int32_t computer_points;
    std::string date;
};

struct Placed {
    // The entry's id (0 when it did not enter), its rank now (0 when below the 20th).
    int64_t id;
    int32_t rank;
    bool duplicate;
};

class HallStore {
public:
    virtual ~HallStore() = default;
    // A won game, ranked as the table ranks: after every entry of its size with as many
    // points or more. It is kept only when it takes one of the 20 places; the same game
    // again (the same digest) is the entry already kept. Durable when it returns OK.
    virtual StoreStatus place(const Submission& game, const std::string& date, Placed& placed) = 0;
    // The 20 shown places of a size, best first.
    virtual StoreStatus table(int32_t size, std::vector<HallEntry>& entries) = 0;
    // The recorded game of an entry; found false when there is none.
    virtual StoreStatus game(int64_t id, std::string& text, bool& found) = 0;
};

// SQLite in WAL mode, one file, made and migrated when missing; throws std::runtime_error
// when the file cannot be opened.
std::unique_ptr<HallStore> open_sqlite_store(const std::string& path);
// PostgreSQL from a connection string (postgresql://...); the schema migrated at the start.
std::unique_ptr<HallStore> open_postgres_store(const std::string& connection, int32_t connections);
