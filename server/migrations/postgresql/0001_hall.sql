-- The hall: every game that took a place, with what its replay gave.
CREATE TABLE hall_entries (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    digest TEXT NOT NULL UNIQUE,
    size INTEGER NOT NULL CHECK (size BETWEEN 6 AND 9),
    name TEXT NOT NULL,
    player_points INTEGER NOT NULL,
    computer_points INTEGER NOT NULL,
    received TEXT NOT NULL,
    game TEXT NOT NULL
);
-- The table of a size, best first and the earlier of equal points ahead.
CREATE INDEX hall_entries_rank ON hall_entries (size, player_points DESC, id);
