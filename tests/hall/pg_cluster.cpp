/*
 * Drives initdb and pg_ctl through shell command lines to give a test its own server. The
 * constructor readies the folder, creates the data directory and calls start. Each command passes
 * through run, which appends its output to commands.log and reports only success or failure.
 * running_ tells the destructor whether a server is left to stop, which happens before dir_
 * removes the folder.
 */
#include "pg_cluster.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

constexpr const char* BIN = "/usr/lib/postgresql/15/bin/";

}  // namespace

bool PgCluster::run(const std::string& command) {
    // As root, the command runs as postgres; the folder is its own.
    const std::string line =
        (geteuid() == 0 ? "runuser -u postgres -- " : "") + command + " >>" + dir_.path() + "/commands.log 2>&1";
    return std::system(line.c_str()) == 0;
}

PgCluster::PgCluster() {
    if (geteuid() == 0) {
        const passwd* postgres = getpwnam("postgres");
        if (postgres == nullptr || chown(dir_.path().c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
            ADD_FAILURE() << "no postgres user to own the cluster";
            return;
        }
    }
    // mkdtemp makes the folder 0700; other users need 0755 to reach the socket inside.
    chmod(dir_.path().c_str(), 0755);
    ready_ = run(std::string(BIN) + "initdb -N -A trust -U hall -D " + dir_.path() + "/data") && start();
    if (!ready_) {
        ADD_FAILURE() << "the PostgreSQL cluster did not start; see " << dir_.path() << "/commands.log";
    }
}

PgCluster::~PgCluster() {
    if (running_) {
        stop();
    }
}

std::string PgCluster::connection() const { return "postgresql:///postgres?host=" + dir_.path() + "&user=hall"; }

bool PgCluster::start() {
    // No TCP at all: the socket in the cluster's folder.
    running_ = run(std::string(BIN) + "pg_ctl -D " + dir_.path() + "/data -w -l " + dir_.path() +
                   "/server.log -o \"-c listen_addresses='' -k " + dir_.path() + "\" start");
    return running_;
}

bool PgCluster::stop() {
    const bool stopped = run(std::string(BIN) + "pg_ctl -D " + dir_.path() + "/data -w -m fast stop");
    // A failed stop leaves running_ set, so the destructor tries again.
    running_ = running_ && !stopped;
    return stopped;
}
