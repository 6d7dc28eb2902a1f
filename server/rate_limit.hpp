#pragma once
// Requests per address: a bucket of `burst` requests that refills at `per_minute`, so a
// client may send a few at once and then only at the rate. Bounded memory: the least
// recently seen addresses are forgotten first.
#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

// The rule of every address's bucket; per_minute 0: no limit.
struct RateRule {
    int32_t per_minute;
    int32_t burst;
};

class RateLimit {
public:
    explicit RateLimit(RateRule rule, std::size_t addresses = 65536);
    // True when the address may make one more request now.
    bool allow(const std::string& address);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point seen;
        std::list<std::string>::iterator order;
    };
    int32_t per_minute_;
    int32_t burst_;
    std::size_t addresses_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::list<std::string> order_;
};
