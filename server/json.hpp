#pragma once
// The few JSON texts the API answers, written by hand: strings escaped, nothing else.
#include <string>

// text as a JSON string, quotes included; text is UTF-8.
std::string json_string(const std::string& text);
