#pragma once
// The tests' HTTP client of the hall, on 127.0.0.1 only, and a reader of its JSON answers.
#include <cstdint>
#include <string>
#include <vector>

struct Answer {
    int status;  // -1 when no answer came
    std::string body;
};

Answer post(int port, const std::string& body);
Answer get(int port, const std::string& path);

// The number after "key": in a JSON answer, or INT64_MIN when it is missing or null.
int64_t number(const std::string& json, const std::string& key);
// The string after "key": as it stands between its quotes, or "(none)".
std::string text_of(const std::string& json, const std::string& key);

// The entries of a table answer, in its order.
struct Shown {
    std::string name;
    int64_t rank;
    int64_t player;
    int64_t computer;
    int64_t id;
};
std::vector<Shown> entries(const std::string& json);
