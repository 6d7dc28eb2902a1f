#pragma once
// dukalo-hall run by a test: started with its options, ready when it has printed the
// address it listens on (its readiness signal; never a sleep), stopped or killed.
#include <sys/types.h>

#include <string>
#include <vector>

class HallServer {
public:
    // Starts the server on 127.0.0.1 and a free port; fails the test when it does not
    // say that it listens.
    explicit HallServer(const std::vector<std::string>& options);
    ~HallServer();
    HallServer(const HallServer&) = delete;
    HallServer& operator=(const HallServer&) = delete;
    int port() const { return port_; }
    bool ready() const { return port_ > 0; }
    // What it wrote on standard error before it said it listens (or ended).
    const std::string& said() const { return said_; }
    // SIGTERM and the wait: its exit status.
    int stop();
    // SIGKILL, as a crash: no handler, no flush.
    void kill9();

private:
    pid_t pid_ = -1;
    int port_ = -1;
    std::string said_;
};

// A fresh directory, removed with what it holds.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The server's status after it ends at once (a bad option, a database that cannot be
// opened), with its standard error.
int run_hall_to_end(const std::vector<std::string>& options, std::string& err);
