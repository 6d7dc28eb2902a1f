/*
 * Decides whether an address may make a request, under one mutex: its bucket is found or made
 * full, moved to the front of order_, refilled for the time since it was last seen, then charged
 * one token.
 */
#include "rate_limit.hpp"

RateLimit::RateLimit(RateRule rule, std::size_t addresses)
    : per_minute_(rule.per_minute), burst_(rule.burst < 1 ? 1 : rule.burst), addresses_(addresses) {}

bool RateLimit::allow(const std::string& address) {
    if (per_minute_ <= 0) {
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard<std::mutex> lock(mutex_);
    auto found = buckets_.find(address);
    if (found == buckets_.end()) {
        if (buckets_.size() >= addresses_) {
            buckets_.erase(order_.back());
            order_.pop_back();
        }
        order_.push_front(address);
        found = buckets_.emplace(address, Bucket{static_cast<double>(burst_), now, order_.begin()}).first;
    } else {
        // splice moves the node without copying it, so the iterator kept in the bucket stays
        // valid.
        order_.splice(order_.begin(), order_, found->second.order);
    }
    Bucket& bucket = found->second;
    const double minutes = std::chrono::duration<double>(now - bucket.seen).count() / 60.0;
    // At 60 a minute, half a second adds 0.5 of a token.
    bucket.tokens = std::min(static_cast<double>(burst_), bucket.tokens + minutes * per_minute_);
    bucket.seen = now;
    if (bucket.tokens < 1.0) {
        return false;
    }
    bucket.tokens -= 1.0;
    return true;
}
