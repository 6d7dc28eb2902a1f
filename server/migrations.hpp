#pragma once
// The schema's migrations, in order: the Nth (from 1) is version N of the schema.
// Each database applies those past the version it records, each in one transaction.
#include <string>
#include <vector>

extern const std::vector<std::string> SQLITE_MIGRATIONS;
extern const std::vector<std::string> POSTGRES_MIGRATIONS;
