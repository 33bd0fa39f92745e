#include "refdata/string_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "run/fatal.h"
#include "run/settings.h"

namespace kavlo {

LoadCounters load_counters;

namespace {

// Each block begins with a link to the block taken before it, so that a fresh run
// can release the chain without any bookkeeping that could itself fail.
constexpr std::size_t LINK_SIZE = sizeof(void*);

void* last_block = nullptr;
char* current_block = nullptr;
std::uint64_t block_used = 0;

// Every live item array, by address, for the same reason.
std::vector<void*> item_arrays;

char* take_block(std::size_t size) {
    void* raw = std::malloc(LINK_SIZE + size);
    if (raw == nullptr) {
        if (!settings.automated)
            std::fprintf(stderr, "stralloc Failed allocating %u bytes.\n", static_cast<unsigned>(size));
        internal_error(IERR_MEMORY);
    }
    std::memcpy(raw, &last_block, LINK_SIZE);
    last_block = raw;
    return static_cast<char*>(raw) + LINK_SIZE;
}

void release_blocks() {
    while (last_block != nullptr) {
        void* previous;
        std::memcpy(&previous, last_block, LINK_SIZE);
        std::free(last_block);
        last_block = previous;
    }
    current_block = nullptr;
    block_used = 0;
}

// Records that an item array moved (or appeared, when old_array is null). Returns
// false when the record itself cannot be kept.
bool track_array(void* old_array, void* new_array) {
    auto known = std::find(item_arrays.begin(), item_arrays.end(), old_array);
    if (old_array != nullptr && known != item_arrays.end()) {
        *known = new_array;
        return true;
    }
    try {
        item_arrays.push_back(new_array);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void forget_array(void* array) {
    auto known = std::find(item_arrays.begin(), item_arrays.end(), array);
    if (known != item_arrays.end()) item_arrays.erase(known);
    std::free(array);
}

enum class ItemFailure { Allocating, Reallocating, Cleanup };

[[noreturn]] void fail_items(ItemFailure failure, std::uint32_t bytes) {
    if (!settings.automated) {
        unsigned n = bytes;
        switch (failure) {
            case ItemFailure::Allocating: std::fprintf(stderr, "Failed allocating %u bytes.\n", n); break;
            case ItemFailure::Reallocating: std::fprintf(stderr, "Failed reallocating %u bytes.\n", n); break;
            case ItemFailure::Cleanup: std::fprintf(stderr, "Failed reallocating %u bytes on Cleanup.\n", n); break;
        }
    }
    internal_error(IERR_MEMORY);
}

// A step of 0 would never make room, so every list grows by at least one entry.
std::uint32_t growth_step() { return std::max<std::uint32_t>(settings.allocation_step, 1); }

// False when the array's size in bytes would wrap around (a 32-bit size_t).
bool fits_in_memory(std::uint32_t entries) {
    std::size_t bytes = std::size_t{entries} * sizeof(char*);
    return bytes / sizeof(char*) == entries;
}

void allocate_items(StringList& list) {
    if (list.items != nullptr) forget_array(list.items);
    list.items = nullptr;
    list.capacity = growth_step();
    void* array = fits_in_memory(list.capacity) ? std::calloc(list.capacity, sizeof(char*)) : nullptr;
    if (array != nullptr && !track_array(nullptr, array)) {
        std::free(array);
        array = nullptr;
    }
    if (array == nullptr) fail_items(ItemFailure::Allocating, list.capacity * 4);
    list.items = static_cast<char**>(array);
}

void grow_items(StringList& list) {
    std::uint32_t capacity = list.capacity + growth_step();
    bool representable = capacity > list.capacity && fits_in_memory(capacity);
    void* array = representable ? std::realloc(list.items, capacity * sizeof(char*)) : nullptr;
    if (array == nullptr) fail_items(ItemFailure::Reallocating, capacity * 4);
    track_array(list.items, array);
    list.items = static_cast<char**>(array);
    list.capacity = capacity;
    ++load_counters.reallocations;
}

}  // namespace

// A string that cannot fit an empty block (or any string, with a step of 0) gets a
// block of its own size; the current block stays current for the strings after it.
char* stralloc(const char* text) {
    std::size_t need = std::strlen(text) + 1;
    std::uint32_t step = settings.allocation_step;
    char* copy;
    if (need > step) {
        copy = take_block(need);
    } else {
        if (current_block == nullptr || block_used + need >= step) {
            current_block = take_block(step);
            block_used = 0;
        }
        copy = current_block + block_used;
        block_used += need;
    }
    std::memcpy(copy, text, need);
    if (settings.debug_level >= 9) std::printf("stralloc: %s\n", copy);
    return copy;
}

int list_append(StringList& list, const char* text) {
    if (list.count == 0) allocate_items(list);
    else if (list.count >= list.capacity) grow_items(list);
    ++load_counters.entries;
    load_counters.bytes += static_cast<std::uint32_t>(std::strlen(text)) + 4;
    list.items[list.count] = stralloc(text);
    ++list.count;
    return 1;
}

void list_trim(StringList& list) {
    if (list.items == nullptr) return;
    if (list.count == 0) {
        forget_array(list.items);
        list.items = nullptr;
        list.capacity = 0;
        return;
    }
    void* array = std::realloc(list.items, list.count * sizeof(char*));
    if (array == nullptr) fail_items(ItemFailure::Cleanup, list.count * 4);
    track_array(list.items, array);
    list.items = static_cast<char**>(array);
    list.capacity = list.count;
}

namespace {

// Whole-string equality of a pooled entry and a value. Most entries differ in their
// first byte, which turns them away before any length is taken: the lists are scanned
// for several fields of every record.
bool entry_equals(const char* entry, std::string_view value) {
    if (value.empty()) return entry[0] == '\0';
    if (entry[0] != value[0]) return false;
    return std::strncmp(entry, value.data(), value.size()) == 0 && entry[value.size()] == '\0';
}

}  // namespace

int lookup_valid_entry(const StringList& list, std::string_view value) {
    for (std::uint32_t i = 0; i < list.count; ++i)
        if (entry_equals(list.items[i], value)) return 1;
    return 0;
}

void reset_string_pool() {
    release_blocks();
    for (void* array : item_arrays) std::free(array);
    item_arrays.clear();
    load_counters = LoadCounters{};
}

}  // namespace kavlo
