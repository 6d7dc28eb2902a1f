#pragma once
// The hall's HTTP interface:
//   POST /api/games        one recorded game; 201 with its rank, 200 for a game already kept
//                          or one below the 20th, 4xx with the reason, 429, 503
//   GET  /api/hall         the tables of every size; GET /api/hall/SIZE one of them
//   GET  /api/games/ID     the recorded game of an entry, for replay
//   GET  /api/ping         the trivial answer (health, and the load test's yardstick)
#include <httplib.h>

#include <string>

#include "rate_limit.hpp"
#include "store.hpp"

struct ApiOptions {
    // An origin allowed to call from a page (Access-Control-Allow-Origin); none when empty.
    std::string allow_origin;
    // Take the client's address from the last X-Forwarded-For (behind a reverse proxy).
    bool trust_proxy;
};

void route_api(httplib::Server& server, HallStore& store, RateLimit& limit, const ApiOptions& options);
