// Reading text eight bytes at a time: one word holds eight characters, and a test of
// each byte leaves its mark in that byte's high bit.
#pragma once
#include <cstdint>
#include <cstring>

namespace kavlo::words {

inline constexpr std::uint64_t ONES = 0x0101010101010101ull;
inline constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;

inline std::uint64_t load(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The high bit of each byte of the word that equals c, and no other bit. No byte's
// arithmetic reaches the next, so the marks are exact.
inline std::uint64_t bytes_equal(std::uint64_t word, char c) {
    const std::uint64_t v = word ^ (static_cast<unsigned char>(c) * ONES);
    return ~(((v & ~HIGH_BITS) + ~HIGH_BITS) | v | ~HIGH_BITS);
}

}  // namespace kavlo::words
