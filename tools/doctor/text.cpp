/*
 * Puts what the diagnosis found into words: characters and bytes, places, counts and wrapped
 * paragraphs. Values to be quoted go through shown, which tries each position as UTF-8 first and
 * falls back on Windows-1252, so a value of mixed or broken bytes can still be printed. The
 * functions share only constants, so they can be called in any order.
 */
#include "text.h"

#include <cstdio>

#include "decode.h"

namespace kavlo::doctor {

namespace {

// 0x80 to 0x9F in Windows-1252; from 0xA0 on it is Latin-1.
constexpr std::uint16_t WINDOWS_1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// A limit in characters, not bytes, so a multi-byte character is never cut in half.
constexpr std::size_t SHOWN_CHARACTERS = 60;

// Expects a whole sequence that utf8_sequence has accepted. For C3 A9 the lead gives 3, and 3
// shifted by 6 bits with 0x29 added is 0xE9.
std::uint32_t code_point(std::string_view character) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(character[i]); };
    std::uint32_t c = byte(0) & (character.size() == 2 ? 0x1F : character.size() == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < character.size(); ++i) c = c << 6 | (byte(i) & 0x3F);
    return c;
}

// digits is a minimum: 0xE9 with 4 gives 00E9, while 0x1F600 keeps its five digits.
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string quoted(std::string_view value) { return std::string(1, '"').append(shown(value)).append(1, '"'); }

}  // namespace

// Returns the length, 2 to 4, of the character at the start of the text, or 0 for anything else,
// ASCII included. The narrower second-byte bounds refuse overlong forms (E0, F0), surrogates (ED)
// and values above 10FFFF (F4).
std::size_t utf8_sequence(std::string_view text) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    // A sequence cut off by the end of the text counts as invalid, and this keeps the loop below
    // within the text.
    if (n == 0 || text.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return 0;
    }
    return n;
}

std::uint32_t windows_1252(unsigned char byte) {
    if (byte < 0x80) return byte;
    // The result is 0 where the table has no character, as for 0x81 at index 1; callers have to
    // allow for that.
    if (byte < 0xA0) return WINDOWS_1252_HIGH[byte - 0x80];
    return byte;
}

std::string shown(std::string_view value) {
    std::string out;
    std::size_t characters = 0;
    // The character count goes up in the loop header, so it also rises on the continue below; i is
    // moved in the body by the bytes used.
    for (std::size_t i = 0; i < value.size() && characters < SHOWN_CHARACTERS; ++characters) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if (std::size_t n = utf8_sequence(value.substr(i)); n != 0) {
            out.append(value.substr(i, n));
            i += n;
            continue;
        }
        std::uint32_t c = windows_1252(byte);
        // Control characters and bytes without a character become a question mark, so they cannot
        // disturb the printed line.
        if (c < 0x20 || c == 0x7F || c == 0) c = '?';
        append_utf8(c, out);
        ++i;
    }
    if (characters == SHOWN_CHARACTERS && out.size() < value.size()) out += "...";
    return out;
}

std::string utf8_character_text(std::string_view character, std::string_view value) {
    return std::string(1, '\'').append(character).append("' (U+").append(hex(code_point(character), 4)).append(") in ").append(quoted(value));
}

std::string single_byte_text(unsigned char byte, std::string_view value) {
    std::string text = "byte 0x" + hex(byte, 2);
    // A byte with no Windows-1252 character, such as 0x81, is given by its number alone.
    if (std::uint32_t c = windows_1252(byte); c != 0) {
        std::string character;
        append_utf8(c, character);
        text += " ('" + character + "' in Windows-1252)";
    }
    return text + " in " + quoted(value);
}

std::string control_name(unsigned char byte) {
    if (byte == '\t') return "a tab";
    if (byte == 0) return "a NUL byte";
    return "control character 0x" + hex(byte, 2);
}

std::string place_text(const Place& place) {
    // Line 0: an error file's message that names no line (automated mode's quote).
    std::string text = place.line != 0 ? "line " + std::to_string(place.line) : "a line the error file does not name";
    // NO_FIELD equals FIELD_COUNT, one past the last field's index, so it must not reach the
    // table.
    if (place.field != NO_FIELD) text += std::string(", ") + field_table[place.field].name;
    return text;
}

std::string count_text(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three, except at the start:
        // 1234567 gets one before the 2 and one before the 5, while 123456 gets none in front.
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return count_text(n) + " " + std::string(n == 1 ? one : many);
}

std::string lines_text(const Sample& sample) {
    std::string text = sample.count == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < sample.first.size(); ++i) {
        if (i != 0) text += i + 1 == sample.first.size() && sample.count == sample.first.size() ? " and " : ", ";
        text += std::to_string(sample.first[i].line);
    }
    if (sample.count > sample.first.size()) text += " and " + count_text(sample.count - sample.first.size()) + " more";
    return text;
}

// Fills lines greedily. Runs of spaces shrink to one, a word wider than TEXT_WIDTH stays whole on
// its own line, and an empty text still writes first and a line end.
void wrap(std::string& out, std::string_view text, const std::string& first, const std::string& indent) {
    std::string line = first;
    bool empty = true;
    while (!text.empty()) {
        std::size_t space = text.find(' ');
        std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
        if (word.empty()) continue;
        // The empty flag means no word has been placed since the prefix, so a long word right
        // after it does not leave a line holding only the indent.
        if (!empty && line.size() + 1 + word.size() > TEXT_WIDTH) {
            out += line + "\n";
            line = indent;
            empty = true;
        }
        if (!empty) line += ' ';
        line += word;
        empty = false;
    }
    out += line + "\n";
}

}  // namespace kavlo::doctor
