/*
 * Splits a list's codes by length: one-character codes become bits, an empty one a flag, longer
 * ones slots in a hash table. build() and find() must hash and step alike, or a probe meets a gap
 * before the stored code. The list must outlive the set, which compares long codes with its text.
 */
#include "refdata/code_set.h"

#include <cstring>

namespace kavlo {

// FNV-1a over a longer code.
std::uint64_t CodeSet::long_hash(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return mixed(h);
}

// Needs two characters or more, since packed() reads two bytes ending at the last.
std::uint64_t CodeSet::key_of(std::string_view text) {
    return text.size() <= SHORT_CODE ? packed(text.data(), text.size()) : long_hash(text);
}

void CodeSet::build(const StringList& list) {
    *this = CodeSet{};
    list_ = &list;
    std::size_t longer = 0;
    for (std::uint32_t i = 0; i < list.count; ++i) longer += list.items[i][0] != '\0' && list.items[i][1] != '\0';
    // Under two thirds of the slots fill, so every probe ends at an empty one: 5 longer codes ask
    // for 5 + 2 + 1 = 8.
    std::size_t size = 4;
    while (size < longer + longer / 2 + 1) size *= 2;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    has_entries_ = list.count != 0;
    for (std::uint32_t i = 0; i < list.count; ++i) {
        const std::string_view entry(list.items[i]);
        if (entry.size() == 1) {
            const auto c = static_cast<unsigned char>(entry[0]);
            // 'A' is 65: word 1, bit 1.
            single_[c >> 6] |= std::uint64_t{1} << (c & 63);
            continue;
        }
        if (entry.empty()) {
            has_empty_ = true;
            continue;
        }
        has_longer_ = true;
        // A repeated code keeps its first slot; this search already reads list_ and mask_.
        if (find(entry)) continue;
        const std::uint64_t key = key_of(entry);
        std::size_t at = mixed(key ^ entry.size()) & mask_;
        while (slots_[at].length != 0) at = (at + 1) & mask_;
        slots_[at] = Slot{key, static_cast<std::uint32_t>(entry.size()), i};
    }
}

// A short code is known by its packed key and length alone; a longer one by its
// text too.
bool CodeSet::find(std::string_view value) const {
    const std::uint64_t key = key_of(value);
    for (std::size_t at = mixed(key ^ value.size()) & mask_;; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        if (slot.length == 0) return false;
        if (slot.key != key || slot.length != value.size()) continue;
        if (value.size() <= SHORT_CODE || std::memcmp(list_->items[slot.entry], value.data(), value.size()) == 0)
            return true;
    }
}

}  // namespace kavlo
