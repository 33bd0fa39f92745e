// Constant-time membership of a list's codes, built once when the list is loaded. It
// answers exactly what a scan of the list with lookup_valid_entry answers: equality
// of whole texts, case included, nothing trimmed.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "refdata/string_pool.h"

namespace kavlo {

class CodeSet {
public:
    // The entries stay in the pool for the whole run; the set points at them.
    void build(const StringList& list);
    bool empty() const { return !has_entries_; }
    bool contains(std::string_view value) const {
        if (value.size() == 1) {
            const auto c = static_cast<unsigned char>(value[0]);
            return (single_[c >> 6] >> (c & 63)) & 1;
        }
        if (value.empty()) return has_empty_;
        if (!has_longer_) return false;
        return value.size() <= SHORT_CODE ? find_short(value) : find(value);
    }

    static constexpr std::size_t SHORT_CODE = 8;
    // A code of 2 to 8 characters as one number: its first and last four (or two)
    // bytes, which between them cover every byte, so with the length it is exact.
    static std::uint64_t packed(const char* p, std::size_t n) {
        if (n >= 4) return std::uint64_t{load32(p)} << 32 | load32(p + n - 4);
        return std::uint64_t{load16(p)} << 16 | load16(p + n - 2);
    }

private:
    static std::uint64_t key_of(std::string_view text);
    static std::uint64_t long_hash(std::string_view text);
    static std::uint64_t mixed(std::uint64_t h) {
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ull;
        return h ^ (h >> 32);
    }
    static std::uint32_t load32(const char* p) {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static std::uint16_t load16(const char* p) {
        std::uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // Inline: most codes a record's fields are looked up by are short.
    bool find_short(std::string_view value) const {
        const std::uint64_t key = packed(value.data(), value.size());
        for (std::size_t at = mixed(key ^ value.size()) & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.length == 0) return false;
            if (slot.key == key && slot.length == value.size()) return true;
        }
    }

    // A code of two characters or more; length 0 marks an empty slot.
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t length = 0;
        std::uint32_t entry = 0;     // its place in the list, for a code too long to pack
    };
    bool find(std::string_view value) const;

    std::uint64_t single_[4] = {};  // one-character codes, one bit per byte value
    bool has_empty_ = false;
    bool has_entries_ = false;
    bool has_longer_ = false;       // codes of two characters or more
    std::vector<Slot> slots_;       // open addressing, a power of two in size
    const StringList* list_ = nullptr;
    std::size_t mask_ = 0;
};

}  // namespace kavlo
