// Constant-time membership of a list's codes, built once when the list is loaded. It
// answers exactly what a scan of the list with lookup_valid_entry answers: equality
// of whole texts, case included, nothing trimmed.
#pragma once
#include <cstdint>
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
        return has_longer_ && find(value);
    }

private:
    static constexpr std::size_t SHORT_CODE = 8;
    static std::uint64_t key_of(std::string_view text);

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
