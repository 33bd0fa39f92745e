// Classes of characters read one at a time. The block readings of common/blocks.h find
// the same classes a block at a time, and the tests hold them equal for every byte.
#pragma once
#include <array>

namespace kavlo {

// White space: the space, and TAB, LF, VT, FF and CR (0x09 to 0x0D).
inline constexpr std::array<bool, 256> WHITE_SPACE = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[c] = true;
    return table;
}();

inline bool is_white_space(char c) { return WHITE_SPACE[static_cast<unsigned char>(c)]; }

}  // namespace kavlo
