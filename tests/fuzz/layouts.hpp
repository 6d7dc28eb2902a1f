#pragma once
// Layouts are initializer lists, fixed in length where they are written; the fuzz
// targets make them from the input, so a call is picked for each length up to this.
#include <array>
#include <cstddef>
#include <utility>

#include "io/record.hpp"

inline constexpr std::size_t MAX_FUZZ_EDITS = 16;

// Calls act with an initializer list of the first count items.
template <typename Item, typename Act, std::size_t... I>
void with_list(const Item* items, Act& act, std::index_sequence<I...>) {
    act({items[I]...});
}

template <typename Item, typename Act, std::size_t... N>
void with_list_of(const Item* items, std::size_t count, Act& act, std::index_sequence<N...>) {
    ((count == N ? with_list(items, act, std::make_index_sequence<N>{}) : void()), ...);
}

template <typename Item, typename Act>
void with_list(const Item* items, std::size_t count, Act act) {
    with_list_of(items, count, act, std::make_index_sequence<MAX_FUZZ_EDITS + 1>{});
}
