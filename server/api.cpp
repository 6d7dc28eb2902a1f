/*
 * Sets up the hall's HTTP routes and turns their results into JSON answers. A request first passes
 * the pre-routing handler, which adds the cross-origin headers and applies the rate limit, and
 * then reaches its route. A submitted body is read up to a limit, judged by replay, and handed to
 * the store only if the game is won. The routes share one store and one rate limit, held by
 * reference, and a store failure becomes a 503 with a time to retry.
 */
#include "api.hpp"

#include <ctime>

#include "json.hpp"

namespace {

constexpr const char* JSON_TYPE = "application/json; charset=utf-8";

// gmtime_r fills the caller's own struct, where gmtime would share one between the server's
// threads. The text is 20 characters, well within the buffer.
std::string now_utc() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return {text, length};
}

std::string game_link(int64_t id) { return "/api/games/" + std::to_string(id); }

// A rank of 0 or less means the game has no place in the table, and is written as null.
std::string rank_json(int32_t rank) { return rank > 0 ? std::to_string(rank) : "null"; }

void answer(httplib::Response& response, int status, const std::string& json) {
    response.status = status;
    response.set_content(json + "\n", JSON_TYPE);
}

// error is a fixed word for programs and why a sentence for people. The line is left out when it
// is 0, as for refusals that concern no line of a game.
void refuse(httplib::Response& response, int status, const char* error, const std::string& why, int32_t line = 0) {
    std::string json = "{\"error\":" + json_string(error);
    if (line > 0) {
        json += ",\"line\":" + std::to_string(line);
    }
    json += ",\"why\":" + json_string(why) + "}";
    answer(response, status, json);
}

void unavailable(httplib::Response& response) {
    response.set_header("Retry-After", "5");
    refuse(response, 503, "unavailable", "the hall's database cannot be reached; try again later");
}

// The header is used only when the options say a proxy stands in front, since a client can write
// it itself. The last entry is the one the nearest proxy added: "a, b" gives "b", its leading
// space removed.
std::string client_address(const httplib::Request& request, const ApiOptions& options) {
    if (options.trust_proxy && request.has_header("X-Forwarded-For")) {
        const std::string forwarded = request.get_header_value("X-Forwarded-For");
        const std::size_t comma = forwarded.rfind(',');
        std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
        last.erase(0, last.find_first_not_of(' '));
        return last;
    }
    return request.remote_addr;
}

// Judges the body, then places it. Every kind but WON returns inside the switch, so the store sees
// only won games, with the points and size that the judging filled in.
void submit(const std::string& body, httplib::Response& response, HallStore& store) {
    Submission game;
    judge_submission(body, game);
    switch (game.kind) {
    case SubmissionKind::NOT_FILE:
        refuse(response, 400, "not-a-recorded-game", game.why, game.line);
        return;
    case SubmissionKind::NOT_ONE:
        refuse(response, 400, "not-one-game", game.why, game.line);
        return;
    case SubmissionKind::ILLEGAL:
        refuse(response, 422, "illegal", game.why, game.line);
        return;
    case SubmissionKind::NOT_WON:
        // Written out here and not through refuse, because this answer also carries both scores.
        answer(response, 422,
               "{\"error\":\"not-won\",\"line\":" + std::to_string(game.line) + ",\"why\":" + json_string(game.why) +
                   ",\"player\":" + std::to_string(game.player_points) +
                   ",\"computer\":" + std::to_string(game.computer_points) + "}");
        return;
    case SubmissionKind::WON:
        break;
    }
    Placed placed{};
    if (store.place(game, now_utc(), placed) != StoreStatus::OK) {
        unavailable(response);
        return;
    }
    std::string json = "{\"size\":" + std::to_string(game.size) + ",\"name\":" + json_string(game.name) +
                       ",\"player\":" + std::to_string(game.player_points) +
                       ",\"computer\":" + std::to_string(game.computer_points) + ",\"rank\":" + rank_json(placed.rank);
    // An id of 0 means the store kept no entry, so there is no link to give.
    if (placed.id != 0) {
        json += ",\"id\":" + std::to_string(placed.id) + ",\"game\":" + json_string(game_link(placed.id));
    }
    if (placed.duplicate) {
        json += ",\"duplicate\":true";
    } else if (placed.id == 0) {
        json += ",\"why\":\"not better than the 20th of its size\"";
    }
    // Three outcomes meet here: a new entry gets 201 and a Location, a duplicate gets 200, and a
    // game below the table gets 200 with id left out and a reason given.
    if (placed.id != 0 && !placed.duplicate) {
        response.set_header("Location", game_link(placed.id));
        answer(response, 201, json + "}");
    } else {
        answer(response, 200, json + "}");
    }
}

// The body's stated length, 0 when none is stated (a chunked body) or it is not a number.
uint64_t stated_length(const httplib::Request& request) {
    const std::string text = request.get_header_value("Content-Length");
    uint64_t length = 0;
    for (const char c : text) {
        // The bound keeps length * 10 + 9 within 64 bits. An absent header gives an empty text,
        // and so 0.
        if (c < '0' || c > '9' || length > (UINT64_MAX - 9) / 10) {
            return length;
        }
        length = length * 10 + static_cast<uint64_t>(c - '0');
    }
    return length;
}

// Builds one size's table for both hall routes. On a store failure json is left untouched and the
// caller answers 503.
bool table_json(HallStore& store, int32_t size, std::string& json) {
    std::vector<HallEntry> entries;
    if (store.table(size, entries) != StoreStatus::OK) {
        return false;
    }
    json = "{\"size\":" + std::to_string(size) + ",\"entries\":[";
    for (const HallEntry& entry : entries) {
        // The comma depends on the rank, not on the position, so the store must give the entries
        // in order with rank 1 first.
        if (entry.rank > 1) {
            json += ",";
        }
        json += "{\"rank\":" + std::to_string(entry.rank) + ",\"name\":" + json_string(entry.name) +
                ",\"player\":" + std::to_string(entry.player_points) +
                ",\"computer\":" + std::to_string(entry.computer_points) + ",\"date\":" + json_string(entry.date) +
                ",\"id\":" + std::to_string(entry.id) + ",\"game\":" + json_string(game_link(entry.id)) + "}";
    }
    json += "]}";
    return true;
}

}  // namespace

// store and limit are captured by reference and must outlive the server; options is copied into
// the handler. Handlers run on the server's pool threads, so both shared objects are used from
// several threads at once.
void route_api(httplib::Server& server, HallStore& store, RateLimit& limit, const ApiOptions& options) {
    server.set_pre_routing_handler([&limit, options](const httplib::Request& request, httplib::Response& response) {
        // Set before the rate check, so that a page can read a 429 as well.
        if (!options.allow_origin.empty()) {
            response.set_header("Access-Control-Allow-Origin", options.allow_origin);
            response.set_header("Vary", "Origin");
        }
        // The ping and paths outside /api/, such as the site's files, do not use up an address's
        // allowance.
        if (request.path.rfind("/api/", 0) == 0 && request.path != "/api/ping" &&
            !limit.allow(client_address(request, options))) {
            response.set_header("Retry-After", "60");
            refuse(response, 429, "rate", "too many requests from this address; try again later");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The body read through a reader that stops at the limit, chunked bodies too (the
    // library's own limit holds only for a stated length).
    // The body read through a reader that stops at the limit, chunked bodies too (the
    // library's own limit holds only for a stated length, and then the reader reads nothing).
    server.Post("/api/games", httplib::Server::HandlerWithContentReader([&store](const httplib::Request& request,
                                                                                 httplib::Response& response,
                                                                                 const httplib::ContentReader& read) {
                    std::string body;
                    // A stated length over the limit is refused before any of the body is read.
                    bool too_large = stated_length(request) > SUBMISSION_BODY_LIMIT;
                    const bool whole = !too_large && read([&body, &too_large](const char* data, std::size_t length) {
                        // Tested before appending, so body never grows past the limit; a body of
                        // exactly the limit passes.
                        too_large = body.size() + length > SUBMISSION_BODY_LIMIT;
                        if (!too_large) {
                            body.append(data, length);
                        }
                        return !too_large;
                    });
                    // Stopping the reader makes read return false too, so this case must be tested
                    // before the one for a body cut short.
                    if (too_large) {
                        // Part of the body may still be unread, and its bytes would be taken for
                        // the next request on a kept connection.
                        response.set_header("Connection", "close");
                        refuse(response, 413, "too-large", "the body is larger than one recorded game");
                    } else if (!whole) {
                        response.set_header("Connection", "close");
                        refuse(response, 400, "not-a-recorded-game", "the body ended before its stated length");
                    } else {
                        submit(body, response, store);
                    }
                }));
    server.Get("/api/hall", [&store](const httplib::Request&, httplib::Response& response) {
        std::string json = "{\"sizes\":[";
        // The first store failure drops the tables built so far: the answer holds every size or is
        // a 503.
        for (int32_t size = HALL_SMALLEST_SIZE; size <= HALL_LARGEST_SIZE; ++size) {
            std::string table;
            if (!table_json(store, size, table)) {
                unavailable(response);
                return;
            }
            json += (size > HALL_SMALLEST_SIZE ? "," : "") + table;
        }
        answer(response, 200, json + "]}");
    });
    server.Get(R"(/api/hall/(\d{1,2}))", [&store](const httplib::Request& request, httplib::Response& response) {
        // The pattern admits one or two digits, so stoi cannot fail; the range is checked next.
        const int32_t size = std::stoi(request.matches[1]);
        if (size < HALL_SMALLEST_SIZE || size > HALL_LARGEST_SIZE) {
            refuse(response, 404, "no-such-size", "the sizes are 6 to 9");
            return;
        }
        std::string json;
        if (!table_json(store, size, json)) {
            unavailable(response);
            return;
        }
        answer(response, 200, json);
    });
    server.Get(R"(/api/games/(\d{1,18}))", [&store](const httplib::Request& request, httplib::Response& response) {
        std::string text;
        bool found = false;
        // At most 18 digits fit in 64 bits, so stoll cannot overflow; a longer number does not
        // match the route.
        if (store.game(std::stoll(request.matches[1]), text, found) != StoreStatus::OK) {
            unavailable(response);
            return;
        }
        if (!found) {
            refuse(response, 404, "no-such-game", "the hall keeps no game of that number");
            return;
        }
        response.set_content(text, "text/plain; charset=us-ascii");
    });
    server.Get("/api/ping", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{\"ok\":true}\n", JSON_TYPE);
    });
    // What the library refuses by itself (a body past the limit, a path it does not know)
    // gets a reason too.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
            // The library calls this for error statuses, those set by the routes above included. A
            // body means the reason is already written and must stay.
            if (!response.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            if (response.status == 413) {
                refuse(response, 413, "too-large", "the body is larger than one recorded game");
            } else if (response.status == 404) {
                refuse(response, 404, "not-found", "no such address");
            } else {
                refuse(response, response.status, "refused", "the request is not one the hall takes");
            }
            return httplib::Server::HandlerResponse::Handled;
        }));
}
