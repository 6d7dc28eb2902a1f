#pragma once
// A throw-away PostgreSQL cluster for one test: made with initdb, started and stopped
// with pg_ctl (whose -w waits until the server takes connections), reached only through
// a Unix socket in its own folder. PostgreSQL refuses to run as root: as root the
// cluster belongs to the postgres user that Debian's package makes.
#include <string>

#include "hall_server.hpp"

class PgCluster {
public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;
    bool ready() const { return ready_; }
    // postgresql:// for the server's --db.
    std::string connection() const;
    bool start();
    bool stop();

private:
    bool run(const std::string& command);
    TempDir dir_;
    bool ready_ = false;
    bool running_ = false;
};
