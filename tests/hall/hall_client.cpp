/*
 * Sends blocking requests to a server on this machine and picks fields out of its JSON text with
 * regular expressions. Each request opens its own client, and a failed one gives status -1 with
 * the library's error text as body. The field readers return the first match in the text they get,
 * so a table is first cut into entries and each entry is searched alone.
 */
#include "hall_client.hpp"

#include <httplib.h>

#include <regex>

Answer post(int port, const std::string& body) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    const auto result = client.Post("/api/games", body, "text/plain");
    return result ? Answer{result->status, result->body} : Answer{-1, httplib::to_string(result.error())};
}

Answer get(int port, const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    const auto result = client.Get(path);
    return result ? Answer{result->status, result->body} : Answer{-1, httplib::to_string(result.error())};
}

int64_t number(const std::string& json, const std::string& key) {
    const std::regex pattern("\"" + key + "\":(-?[0-9]+)");
    std::smatch match;
    return std::regex_search(json, match, pattern) ? std::stoll(match[1]) : INT64_MIN;
}

std::string text_of(const std::string& json, const std::string& key) {
    const std::regex pattern("\"" + key + "\":\"((?:[^\"\\\\]|\\\\.)*)\"");
    std::smatch match;
    return std::regex_search(json, match, pattern) ? std::string(match[1]) : std::string("(none)");
}

std::vector<Shown> entries(const std::string& json) {
    std::vector<Shown> shown;
    // An entry must open with "rank" and hold no inner braces; its other keys may stand in any
    // order.
    const std::regex entry(R"(\{"rank":[^{}]*\})");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::string one = it->str();
        shown.push_back(Shown{text_of(one, "name"), number(one, "rank"), number(one, "player"), number(one, "computer"),
                              number(one, "id")});
    }
    return shown;
}
