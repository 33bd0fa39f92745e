// The record keys seen so far, each with the line it was first seen on: one flat
// table and one block of key bytes, so that a file of a million records costs a few
// allocations rather than a million.
#pragma once
#include <cstdint>
#include <limits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo::doctor {

class KeyTable {
public:
    // Keys longer than this are not kept (a record key is 13 characters).
    static constexpr std::size_t LONGEST = 64;

    // The line the key was first seen on, or 0 when it is new (it is then kept with
    // `line`). A key too long to keep is always new, and so is every key from line
    // 4,294,967,296 on, which no file of records reaches.
    std::uint64_t first_line(std::string_view key, std::uint64_t line) {
        if (key.size() > LONGEST || line > std::numeric_limits<std::uint32_t>::max()) return 0;
        if (2 * (used_ + 1) > slots_.size()) grow();
        const std::uint32_t h = hash(key);
        for (std::size_t at = h & mask_;; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            if (slot.line == 0) {
                slot = {h, static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(key.size()),
                        static_cast<std::uint32_t>(line)};
                bytes_.append(key);
                ++used_;
                return 0;
            }
            if (slot.hash == h && slot.length == key.size() && std::memcmp(bytes_.data() + slot.offset, key.data(), key.size()) == 0)
                return slot.line;
        }
    }

private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t offset;  // of the key's bytes
        std::uint32_t length;
        std::uint32_t line;    // 0: an empty slot
    };

    // FNV-1a, then mixed, so that keys that differ in their last digits spread.
    static std::uint32_t hash(std::string_view key) {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        h ^= h >> 31;
        h *= 0x9e3779b97f4a7c15ull;
        return static_cast<std::uint32_t>(h >> 32);
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{0, 0, 0, 0});
        mask_ = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.line == 0) continue;
            std::size_t at = slot.hash & mask_;
            while (slots_[at].line != 0) at = (at + 1) & mask_;
            slots_[at] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::string bytes_;
    std::size_t used_ = 0, mask_ = 0;
};

}  // namespace kavlo::doctor
