// Built for size: this unit runs once a run.
#include "refdata/string_pool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/faults.h"

namespace kavlo {

namespace {

constexpr std::size_t LINK_SIZE = sizeof(void*);

enum class ItemFailure { Allocating, Reallocating, Cleanup };

// False when the array's size in bytes would wrap around (a 32-bit size_t).
bool fits_in_memory(std::uint32_t entries) {
    std::size_t bytes = std::size_t{entries} * sizeof(char*);
    return bytes / sizeof(char*) == entries;
}

[[noreturn]] void fail_items(const Settings& settings, ItemFailure failure, std::uint32_t bytes) {
    if (!settings.automated) {
        unsigned n = bytes;
        switch (failure) {
            case ItemFailure::Allocating: std::fprintf(stderr, "Failed allocating %u bytes.\n", n); break;
            case ItemFailure::Reallocating: std::fprintf(stderr, "Failed reallocating %u bytes.\n", n); break;
            case ItemFailure::Cleanup: std::fprintf(stderr, "Failed reallocating %u bytes on Cleanup.\n", n); break;
        }
    }
    raise_internal_error(IERR_MEMORY);
}

}  // namespace

StringPool::~StringPool() {
    while (last_block_ != nullptr) {
        void* previous;
        std::memcpy(&previous, last_block_, LINK_SIZE);
        std::free(last_block_);
        last_block_ = previous;
    }
    for (void* array : item_arrays_) std::free(array);
}

char* StringPool::take_block(std::size_t size) {
    void* raw = allocation_allowed() ? std::malloc(LINK_SIZE + size) : nullptr;
    if (raw == nullptr) {
        if (!settings_.automated)
            std::fprintf(stderr, "stralloc Failed allocating %u bytes.\n", static_cast<unsigned>(size));
        raise_internal_error(IERR_MEMORY);
    }
    std::memcpy(raw, &last_block_, LINK_SIZE);
    last_block_ = raw;
    return static_cast<char*>(raw) + LINK_SIZE;
}

// A string that cannot fit an empty block (or any string, with a step of 0) gets a
// block of its own size; the current block stays current for the strings after it.
char* StringPool::stralloc(std::string_view text) {
    const std::size_t need = text.size() + 1;
    const std::uint32_t step = settings_.allocation_step;
    char* copy;
    if (need > step) {
        copy = take_block(need);
    } else {
        if (current_block_ == nullptr || block_used_ + need >= step) {
            current_block_ = take_block(step);
            block_used_ = 0;
        }
        copy = current_block_ + block_used_;
        block_used_ += need;
    }
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    if (settings_.debug_level >= 9) std::printf("stralloc: %s\n", copy);
    return copy;
}

// Records that an item array moved (or appeared, when old_array is null). Returns
// false when the record itself cannot be kept.
bool StringPool::track_array(void* old_array, void* new_array) {
    auto known = std::find(item_arrays_.begin(), item_arrays_.end(), old_array);
    if (old_array != nullptr && known != item_arrays_.end()) {
        *known = new_array;
        return true;
    }
    try {
        item_arrays_.push_back(new_array);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void StringPool::forget_array(void* array) {
    auto known = std::find(item_arrays_.begin(), item_arrays_.end(), array);
    if (known != item_arrays_.end()) item_arrays_.erase(known);
    std::free(array);
}

// A step of 0 would never make room, so every list grows by at least one entry.
std::uint32_t StringPool::growth_step() const { return std::max<std::uint32_t>(settings_.allocation_step, 1); }

void StringPool::allocate_items(StringList& list) {
    if (list.items != nullptr) forget_array(list.items);
    list.items = nullptr;
    list.capacity = growth_step();
    const bool may_take = fits_in_memory(list.capacity) && allocation_allowed();
    void* array = may_take ? std::calloc(list.capacity, sizeof(char*)) : nullptr;
    if (array != nullptr && !track_array(nullptr, array)) {
        std::free(array);
        array = nullptr;
    }
    if (array == nullptr) fail_items(settings_, ItemFailure::Allocating, list.capacity * 4);
    list.items = static_cast<char**>(array);
}

void StringPool::grow_items(StringList& list, LoadCounters& counters) {
    std::uint32_t capacity = list.capacity + growth_step();
    bool representable = capacity > list.capacity && fits_in_memory(capacity);
    const bool may_take = representable && allocation_allowed();
    void* array = may_take ? std::realloc(list.items, capacity * sizeof(char*)) : nullptr;
    if (array == nullptr) fail_items(settings_, ItemFailure::Reallocating, capacity * 4);
    track_array(list.items, array);
    list.items = static_cast<char**>(array);
    list.capacity = capacity;
    ++counters.reallocations;
}

int StringPool::list_append(StringList& list, std::string_view text, LoadCounters& counters) {
    if (list.count == 0) allocate_items(list);
    else if (list.count >= list.capacity) grow_items(list, counters);
    ++counters.entries;
    counters.bytes += static_cast<std::uint32_t>(text.size()) + 4;
    list.items[list.count] = stralloc(text);
    ++list.count;
    return 1;
}

// A list has an item array from its first entry on, so one with an array is never empty.
void StringPool::list_trim(StringList& list) {
    if (list.items == nullptr) return;
    void* array = allocation_allowed() ? std::realloc(list.items, list.count * sizeof(char*)) : nullptr;
    if (array == nullptr) fail_items(settings_, ItemFailure::Cleanup, list.count * 4);
    track_array(list.items, array);
    list.items = static_cast<char**>(array);
    list.capacity = list.count;
}

int lookup_valid_entry(const StringList& list, std::string_view value) {
    for (std::uint32_t i = 0; i < list.count; ++i) {
        const char* entry = list.items[i];
        if (std::strncmp(entry, value.data(), value.size()) == 0 && entry[value.size()] == '\0')
            return 1;
    }
    return 0;
}

}  // namespace kavlo
