// The hall's load test, on the loopback only and bounded in requests and seconds:
// dukalo-hall started here on 127.0.0.1 (pinned to the first CORES processors), then
// CLIENTS connections send verified submissions (each a distinct won game) and, in the
// same run, the trivial GET /api/ping; each gives requests per second and the p50 and
// p99 latency. Also the server's RSS idle and at its peak, and the cost of one
// verification in this process.
//   dukalo_hall_load SERVER DB CORES [CLIENTS] [REQUESTS] [SECONDS]
#include <httplib.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "submission.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Cuts one game out of the corpus on the first call and keeps it; later calls only swap the name
// line. main makes that first call before any client thread starts, so the threads only read the
// kept text.
std::string won_game(int k) {
    // The corpus's 9 x 9 win, under a name of its own: a distinct game each time.
    static const std::string base = "dukalo recorded games 1\n";
    std::ifstream in(DUKALO_SOURCE_DIR "/tests/games/corpus.txt", std::ios::binary);
    static std::string text;
    if (text.empty()) {
        std::ostringstream all;
        all << in.rdbuf();
        const std::string corpus = all.str();
        const std::size_t at = corpus.find("game 1.0.0\r\nsize 9\r\nseed 1\r\n");
        // The search starts one past the header, so it finds the next game and not this one. If
        // none follows, end is npos and substr runs to the end of the corpus.
        const std::size_t end = corpus.find("game ", at + 1);
        text = corpus.substr(at, end - at);
    }
    const std::size_t name = text.find("name \"");
    const std::size_t name_end = text.find('\n', name);
    char written[16];
    std::snprintf(written, sizeof written, "L%07d", k);
    // The old name line is dropped up to its line feed: k = 7 puts name "L0000007" there and
    // leaves the rest of the game as it was.
    return base + text.substr(0, name) + "name \"" + written + "\"\r\n" + text.substr(name_end + 1);
}

long rss_kib(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        // field carries its colon and must open the line; stol skips the padding and stops at the
        // unit, so "VmRSS:   5120 kB" gives 5120.
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return -1;
}

// The rate and the latencies cover only the requests in count; those in failed enter neither.
struct Figures {
    double per_second;
    double p50_ms;
    double p99_ms;
    long count;
    long failed;
};

Figures load(int port, int clients, long requests, double seconds, bool submit, std::atomic<long>& serial) {
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::atomic<long> left{requests};
    std::atomic<long> failed{0};
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            // The budget is shared, so a fast client takes more requests than a slow one. The
            // deadline is tested only before sending: a request already under way still finishes
            // and is counted.
            while (left-- > 0 && Clock::now() < deadline) {
                // Built before the clock is read, so the latency holds the request alone.
                const std::string body = submit ? won_game(static_cast<int>(serial++)) : std::string();
                const auto sent = Clock::now();
                const auto result = submit ? client.Post("/api/games", body, "text/plain") : client.Get("/api/ping");
                const auto got = Clock::now();
                // A submission the hall does not newly keep is answered 200, not 201; it was
                // verified all the same, so it counts.
                if (!result || (result->status != 200 && result->status != 201)) {
                    ++failed;
                    continue;
                }
                // Each thread appends to its own vector, and the outer one never grows, so no lock
                // is needed until the join.
                latencies[static_cast<std::size_t>(c)].push_back(
                    std::chrono::duration<double, std::milli>(got - sent).count());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& some : latencies) {
        all.insert(all.end(), some.begin(), some.end());
    }
    std::sort(all.begin(), all.end());
    // The index is cut down to a whole number: with 200 latencies p50 is at 99 (from 99.5) and p99
    // at 197 (from 197.01).
    const auto at = [&all](double q) {
        return all.empty() ? 0.0 : all[static_cast<std::size_t>(q * static_cast<double>(all.size() - 1))];
    };
    return Figures{static_cast<double>(all.size()) / elapsed, at(0.5), at(0.99), static_cast<long>(all.size()),
                   failed.load()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: dukalo_hall_load SERVER DB CORES [CLIENTS] [REQUESTS] [SECONDS]\n");
        return 2;
    }
    const std::string server = argv[1];
    const std::string db = argv[2];
    const int cores = std::atoi(argv[3]);
    const int clients = argc > 4 ? std::atoi(argv[4]) : 16;
    const long requests = argc > 5 ? std::atol(argv[5]) : 20000;
    const double seconds = argc > 6 ? std::atof(argv[6]) : 10.0;

    // The cost of one verification, here, on one core.
    {
        const std::string game = won_game(0);
        Submission judged;
        const int rounds = 2000;
        const auto start = Clock::now();
        for (int k = 0; k < rounds; ++k) {
            judge_submission(game, judged);
        }
        const double each = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds;
        std::printf("one verification (read, replay, digest) of a %zu-byte 9 x 9 game: %.1f us\n", game.size(), each);
    }

    int out[2];
    if (pipe(out) != 0) {
        return 1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // The affinity is set before exec, which keeps it, so the server's threads inherit it
        // while this process stays unpinned.
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int k = 0; k < cores; ++k) {
            CPU_SET(k, &set);
        }
        sched_setaffinity(0, sizeof set, &set);
        dup2(out[1], 1);
        close(out[0]);
        // A thread for each client: a connection kept alive holds its thread.
        const std::string threads = std::to_string(clients);
        // Rate 0 turns the limit off: all clients share one address and would soon be refused.
        // Port 0 takes a free port, which the server prints.
        execl(server.c_str(), server.c_str(), "--db", db.c_str(), "--host", "127.0.0.1", "--port", "0", "--rate", "0",
              "--threads", threads.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails; the pipe then closes and the parent reports that the
        // server did not start.
        _exit(127);
    }
    // With this copy of the write end left open, the read below would never see the end of a
    // server that died.
    close(out[1]);
    std::string said;
    char buffer[256];
    while (said.find('\n') == std::string::npos) {
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) {
            std::fprintf(stderr, "the server did not start\n");
            return 1;
        }
        said.append(buffer, static_cast<std::size_t>(got));
    }
    // The port follows the last colon of the line, and atoi stops at the line feed.
    const int port = std::atoi(said.c_str() + said.rfind(':') + 1);
    const long idle = rss_kib(pid, "VmRSS:");
    // Game 0 went to the timing above. One counter serves all clients, so no two send the same
    // name.
    std::atomic<long> serial{1};
    // Warm up both paths a little, then the measured runs.
    load(port, clients, 200, seconds, false, serial);
    const Figures ping = load(port, clients, requests, seconds, false, serial);
    const Figures submit = load(port, clients, requests, seconds, true, serial);
    // Both are read before the signal, while the process still has its memory figures.
    const long under = rss_kib(pid, "VmRSS:");
    const long peak = rss_kib(pid, "VmHWM:");
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    const bool postgres = db.rfind("postgres", 0) == 0;
    std::printf("| %s | %d | %d | ping | %.0f | %.2f | %.2f | %ld | %ld |\n", postgres ? "PostgreSQL" : "SQLite", cores,
                clients, ping.per_second, ping.p50_ms, ping.p99_ms, ping.count, ping.failed);
    std::printf("| %s | %d | %d | submit | %.0f | %.2f | %.2f | %ld | %ld |\n", postgres ? "PostgreSQL" : "SQLite",
                cores, clients, submit.per_second, submit.p50_ms, submit.p99_ms, submit.count, submit.failed);
    std::printf("server RSS: %ld KiB idle, %ld KiB after the load, %ld KiB at its peak\n", idle, under, peak);
    return 0;
}
