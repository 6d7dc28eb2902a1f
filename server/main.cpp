// dukalo-hall: the hall of fame's server. Every submitted game is played again by the
// game's own rules and computer; only what that replay gives enters the hall.
#include <httplib.h>
#include <pthread.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "api.hpp"
#include "rate_limit.hpp"
#include "store.hpp"

namespace {

constexpr const char* USAGE =
    "Usage: dukalo-hall [--db FILE | --db postgresql://...] [--host ADDRESS] [--port N]\n"
    "                   [--rate PER_MINUTE] [--burst N] [--timeout SECONDS] [--threads N]\n"
    "                   [--connections N] [--allow-origin ORIGIN] [--trust-proxy] [--site DIR]\n"
    "The hall of fame of Dukalo i Ventir: every game submitted is verified by replaying it.\n"
    "  --db            SQLite file (default hall.sqlite) or a PostgreSQL connection string\n"
    "  --host, --port  where to listen (default 127.0.0.1:8438; port 0 takes a free one)\n"
    "  --rate, --burst requests of one address per minute, and at once (default 30, 10; 0: no limit)\n"
    "  --timeout       seconds a client may take to send or read (default 5)\n"
    "  --threads       connections served at once (default 32; one kept alive holds its thread)\n"
    "  --connections   PostgreSQL connections kept (default 8)\n"
    "  --allow-origin  a page's origin allowed to call the hall from a browser\n"
    "  --trust-proxy   take the client's address from X-Forwarded-For (behind a reverse proxy)\n"
    "  --site          also serve this folder (the page) at /\n"
    "When it listens it prints \"dukalo-hall: listening on http://HOST:PORT\".\n";

struct Options {
    std::string db = "hall.sqlite";
    std::string host = "127.0.0.1";
    int port = 8438;
    int rate = 30;
    int burst = 10;
    int timeout = 5;
    int threads = 32;
    int connections = 8;
    std::string site;
    ApiOptions api{};
};

bool number(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < low || parsed > high) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

bool parse(int argc, char** argv, Options& options) {
    for (int k = 1; k < argc; ++k) {
        const std::string option = argv[k];
        if (option == "--trust-proxy") {
            options.api.trust_proxy = true;
            continue;
        }
        if (option == "--help") {
            std::cout << USAGE;
            std::exit(0);
        }
        if (k + 1 >= argc) {
            return false;
        }
        const char* value = argv[++k];
        bool good = true;
        if (option == "--db") {
            options.db = value;
        } else if (option == "--host") {
            options.host = value;
        } else if (option == "--port") {
            good = number(value, 0, 65535, options.port);
        } else if (option == "--rate") {
            good = number(value, 0, 1000000, options.rate);
        } else if (option == "--burst") {
            good = number(value, 1, 1000000, options.burst);
        } else if (option == "--timeout") {
            good = number(value, 1, 3600, options.timeout);
        } else if (option == "--threads") {
            good = number(value, 1, 1024, options.threads);
        } else if (option == "--connections") {
            good = number(value, 1, 1024, options.connections);
        } else if (option == "--allow-origin") {
            options.api.allow_origin = value;
        } else if (option == "--site") {
            options.site = value;
        } else {
            good = false;
        }
        if (!good) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << USAGE;
        return 2;
    }
    // SIGINT and SIGTERM end the server by its own stop, taken on a thread of their own;
    // blocked before any other thread starts, so that none of those takes them.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    // A client gone while its answer is written is an error of that write, not the end.
    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
        std::cerr << "dukalo-hall: cannot ignore SIGPIPE\n";
        return 1;
    }

    std::unique_ptr<HallStore> store;
    try {
        const bool postgres = options.db.rfind("postgresql://", 0) == 0 || options.db.rfind("postgres://", 0) == 0;
        store = postgres ? open_postgres_store(options.db, options.connections) : open_sqlite_store(options.db);
    } catch (const std::exception& fault) {
        std::cerr << "dukalo-hall: " << fault.what() << "\n";
        return 1;
    }
    RateLimit limit(RateRule{options.rate, options.burst});
    httplib::Server server;
    const int threads = options.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server.set_payload_max_length(SUBMISSION_BODY_LIMIT);
    // Answers go out whole at once: without it a small answer waits for the client's
    // delayed acknowledgement (40 ms a request on Linux).
    server.set_tcp_nodelay(true);
    server.set_read_timeout(options.timeout, 0);
    server.set_write_timeout(options.timeout, 0);
    server.set_keep_alive_timeout(options.timeout);
    server.set_keep_alive_max_count(100);
    route_api(server, *store, limit, options.api);
    if (!options.site.empty() && !server.set_mount_point("/", options.site)) {
        std::cerr << "dukalo-hall: " << options.site << ": not a folder\n";
        return 1;
    }
    // The library listens with a queue of 5 connections: a burst of more clients than
    // that overflows it, and the kernel drops their handshakes (answered a second later,
    // or with a reset). The socket it binds is kept, to listen again with the system's
    // longest queue.
    int listener = -1;
    server.set_socket_options([&listener](socket_t sock) {
        httplib::default_socket_options(sock);
        listener = sock;
    });
    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.host);
    } else if (!server.bind_to_port(options.host, port)) {
        port = -1;
    }
    if (port >= 0 && listen(listener, SOMAXCONN) != 0) {
        port = -1;
    }
    if (port < 0) {
        std::cerr << "dukalo-hall: cannot listen on " << options.host << ":" << options.port << "\n";
        return 1;
    }
    std::thread stopper([&server, stops] {
        int taken = 0;
        sigwait(&stops, &taken);
        server.stop();
    });
    stopper.detach();
    const bool v6 = options.host.find(':') != std::string::npos;
    std::printf("dukalo-hall: listening on http://%s%s%s:%d\n", v6 ? "[" : "", options.host.c_str(), v6 ? "]" : "",
                port);
    if (std::fflush(stdout) != 0) {
        std::cerr << "dukalo-hall: cannot say where it listens\n";
        return 1;
    }
    const bool served = server.listen_after_bind();
    return served ? 0 : 1;
}
