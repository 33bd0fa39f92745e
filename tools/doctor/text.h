// How the doctor shows what it saw: characters, places, counts, in a person's terms.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "tally.h"

namespace kavlo::doctor {

// The length of the UTF-8 character that starts `text` (2 to 4), or 0 when no valid
// one starts there (an ASCII byte, a stray continuation byte, an overlong form).
std::size_t utf8_sequence(std::string_view text);
// The character a byte stands for in Windows-1252 (a superset of Latin-1's printable
// characters), or 0 for the five bytes it leaves undefined.
std::uint32_t windows_1252(unsigned char byte);

// "'é' (U+00E9) in "Société Générale""
std::string utf8_character_text(std::string_view character, std::string_view value);
// "byte 0xE9 ('é' in Windows-1252) in "Société""
std::string single_byte_text(unsigned char byte, std::string_view value);
// "a tab", "a NUL byte", "control character 0x1A"
std::string control_name(unsigned char byte);
// A value as a terminal shows it: UTF-8 as it is, other bytes above 0x7F read as
// Windows-1252, control characters as '?'; at most 60 characters.
std::string shown(std::string_view value);

// "line 7", "line 7, EMPNAME" (line 0: a line an error file does not name)
std::string place_text(const Place& place);
// "lines 1, 2, 3, 4, 5 and 40 more", "line 46", "lines 46 and 47"
std::string lines_text(const Sample& sample);
// 1234567 as "1,234,567"
std::string count_text(std::uint64_t n);
// "1 line", "2 lines"
std::string plural(std::uint64_t n, std::string_view one, std::string_view many);

// Lines of the doctor's text are at most this wide.
constexpr std::size_t TEXT_WIDTH = 88;
// Appends text, its words filled into lines of at most TEXT_WIDTH characters, the first
// line begun with `first` and the others with `indent`.
void wrap(std::string& out, std::string_view text, const std::string& first, const std::string& indent);

}  // namespace kavlo::doctor
