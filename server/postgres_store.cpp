#include <stdexcept>

#include "store.hpp"

std::unique_ptr<HallStore> open_postgres_store(const std::string&, int32_t) {
    throw std::runtime_error("PostgreSQL: not built yet");
}
