// The string pool and the growable lists of pooled strings that hold the reference
// data. Nothing here is freed before the run ends.
#pragma once
#include <cstdint>
#include <string_view>

namespace kavlo {

struct StringList {
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
    char** items = nullptr;
};

// Counters of one list file's load; the byte count takes 4 bytes per item pointer.
struct LoadCounters {
    std::uint32_t entries = 0;
    std::uint32_t bytes = 0;
    std::uint32_t reallocations = 0;
};
extern LoadCounters load_counters;

// Copies text into the pool; ends the run with IERR_MEMORY when memory runs out.
char* stralloc(const char* text);
// Pools text and appends it to the list; returns 1.
int list_append(StringList& list, const char* text);
// Shrinks the item array to exactly count entries.
void list_trim(StringList& list);

// Exact, case-sensitive equality of the value with an entry of the list.
int lookup_valid_entry(const StringList& list, std::string_view value);

// For a fresh run in the same process: releases every pool block and every item
// array that list_append made, so every StringList must be emptied as well (reset_run
// resets the field table and the reference lists alongside).
void reset_string_pool();

}  // namespace kavlo
