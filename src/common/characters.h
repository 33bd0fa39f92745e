// Classes of characters read one at a time. The block readings of common/blocks.h find
// the same classes a block at a time, and the tests hold them equal for every byte.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace kavlo {

// White space: the space, and TAB, LF, VT, FF and CR (0x09 to 0x0D).
inline constexpr std::array<bool, 256> WHITE_SPACE = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[c] = true;
    return table;
}();

inline bool is_white_space(char c) { return WHITE_SPACE[static_cast<unsigned char>(c)]; }

}  // namespace kavlo

namespace kavlo {

// A text as the program's files show a text it was given (an argument, a file name):
// each byte of a control character - below 0x20, DEL, and the C1 controls as UTF-8
// writes them, C2 80 to C2 9F - as \x and two capital hexadecimal digits, so that
// nothing in it can end a line or start one; every other byte as it stands. A
// backslash is not escaped: a Windows path reads as it was given.
std::string escaped_controls(std::string_view text);

}  // namespace kavlo
