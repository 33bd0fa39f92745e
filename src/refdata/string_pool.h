// The string pool and the growable lists of pooled strings that hold the reference
// data. Nothing is freed before the run ends; the pool owns every block and every
// item array it hands out and releases them all when the run's reference data go.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/settings.h"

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

class StringPool {
public:
    explicit StringPool(const Settings& settings) : settings_(settings) {}
    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;
    ~StringPool();

    // Copies text into the pool; ends the run with IERR_MEMORY when memory runs out.
    char* stralloc(std::string_view text);
    // Pools text and appends it to the list, counting it in `counters`; returns 1.
    int list_append(StringList& list, std::string_view text, LoadCounters& counters);
    // Shrinks the item array to exactly count entries.
    void list_trim(StringList& list);

private:
    char* take_block(std::size_t size);
    void allocate_items(StringList& list);
    void grow_items(StringList& list, LoadCounters& counters);
    bool track_array(void* old_array, void* new_array);
    void forget_array(void* array);
    std::uint32_t growth_step() const;

    const Settings& settings_;
    void* last_block_ = nullptr;     // each block begins with a link to the one before
    char* current_block_ = nullptr;
    std::uint64_t block_used_ = 0;
    std::vector<void*> item_arrays_;  // every live item array
};

// Exact, case-sensitive equality of the value with an entry of the list, by scanning
// it; the run looks values up in the list's CodeSet instead, which answers the same.
int lookup_valid_entry(const StringList& list, std::string_view value);

}  // namespace kavlo
