#include "refdata/code_set.h"

#include <cstring>

namespace kavlo {

namespace {

// FNV-1a, with a final mix so that short codes that differ in one byte spread.
std::uint64_t hash_of(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 32);
}

}  // namespace

void CodeSet::build(const StringList& list) {
    *this = CodeSet{};
    std::size_t size = 8;
    while (size < std::size_t{list.count} * 2) size *= 2;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    has_entries_ = list.count != 0;
    for (std::uint32_t i = 0; i < list.count; ++i) {
        const std::string_view entry(list.items[i]);
        if (entry.size() == 1) {
            const auto c = static_cast<unsigned char>(entry[0]);
            single_[c >> 6] |= std::uint64_t{1} << (c & 63);
            continue;
        }
        if (entry.empty()) {
            has_empty_ = true;
            continue;
        }
        if (find(entry)) continue;
        const std::uint64_t h = hash_of(entry);
        std::size_t at = h & mask_;
        while (slots_[at].text != nullptr) at = (at + 1) & mask_;
        slots_[at] = Slot{h, entry.data(), static_cast<std::uint32_t>(entry.size())};
    }
}

bool CodeSet::find(std::string_view value) const {
    if (slots_.empty()) return false;
    const std::uint64_t h = hash_of(value);
    for (std::size_t at = h & mask_;; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        if (slot.text == nullptr) return false;
        if (slot.hash == h && slot.length == value.size() &&
            std::memcmp(slot.text, value.data(), value.size()) == 0)
            return true;
    }
}

}  // namespace kavlo
