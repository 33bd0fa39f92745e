/*
 * Makes untrusted text fit for HTML, CSV, messages and line number columns, each with its own
 * escaping, so the output of one function does not suit the place of another. The HTML path is the
 * longest: append_html checks each non-ASCII sequence as UTF-8, decodes it, looks it up in the
 * table of invisible characters, and then copies it or writes a visible code for it. The functions
 * share no changing state; append_html adds to the caller's string, the others return new ones.
 */
#include "text.h"

#include <cstdio>

namespace kavlo::report {

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 when its bytes are not one.
std::size_t utf8_sequence(std::string_view s, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
    unsigned char lead = byte(0);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    // C0 and C1 are left out because they could begin nothing but overlong forms, and 80 to BF can
    // only continue a sequence. ASCII gives 0 too, so callers ask about bytes from 0x80 up.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else return 0;
    // Must come before the bytes after the lead are read, or a sequence cut off by the end of the
    // text would be read past it.
    if (at + length > s.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

// The code goes in unescaped, so it must hold no markup characters. Tags cannot stand inside an
// attribute value, hence the bare form there.
void append_mark(std::string& out, const char* code, bool attribute) {
    if (attribute) out += code;
    else out.append("<span class=\"byte\">").append(code).append("</span>");
}

void append_byte(std::string& out, unsigned char byte, bool attribute) {
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02X", byte);
    append_mark(out, code, attribute);
}

// Relies on utf8_sequence having accepted this length; nothing is checked again. E2 80 AE gives
// 0x2000 | 0 | 0x2E = U+202E.
char32_t code_point(std::string_view s, std::size_t at, std::size_t length) {
    auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[at + i])); };
    switch (length) {
        case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        default: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

// The characters that show nothing of their own or act on the text around them:
// C1 controls, the format characters (bidi embeddings, overrides and isolates,
// zero-width spaces and joiners, the byte-order mark, invisible operators, tags),
// the line and paragraph separators, variation selectors and the fillers that
// render blank. One row a range, in code point order.
constexpr struct {
    // Both ends belong to the range. The ASCII controls are missing here because append_html
    // handles them by byte.
    char32_t first, last;
} INVISIBLE[] = {
    {0x0080, 0x009F}, {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x0600, 0x0605},
    {0x061C, 0x061C}, {0x06DD, 0x06DD}, {0x070F, 0x070F}, {0x08E2, 0x08E2},
    {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x200B, 0x200F},
    {0x2028, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164}, {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

}  // namespace

bool shown_as_code_point(char32_t c) {
    for (const auto& range : INVISIBLE)
        if (c >= range.first && c <= range.last) return true;
    return false;
}

void append_html(std::string& out, std::string_view text, bool attribute) {
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            std::size_t length = utf8_sequence(text, i);
            if (length == 0) {
                append_byte(out, byte, attribute);
                // Moves on by one byte, so that good text after a broken sequence is kept: E2 82
                // 41 becomes \xE2, \x82 and A.
                ++i;
                continue;
            }
            char32_t c = code_point(text, i, length);
            if (shown_as_code_point(c)) {
                char code[16];
                // Pads to four digits but does not cut longer values: U+00AD, U+E0001.
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
                append_mark(out, code, attribute);
            } else {
                out.append(text.substr(i, length));
            }
            i += length;
            continue;
        }
        switch (byte) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            // Both kinds of quote are escaped, so the result fits an attribute value delimited by
            // either.
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                // Tabs and line ends are marked as well, as \x09 and \x0A, and do not reach the
                // page as white space.
                if (byte < 0x20 || byte == 0x7F) append_byte(out, byte, attribute);
                else out += static_cast<char>(byte);
        }
        ++i;
    }
}

std::string html(std::string_view text) {
    std::string out;
    append_html(out, text);
    return out;
}

std::string csv_column(std::string_view text) {
    // Decided separately from quoting, because quotes around a column do not stop a spreadsheet
    // from evaluating it. The text =A1,"x" needs both and becomes "'=A1,""x""".
    const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                 (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    std::string cell = formula ? "'" : "";
    if (!quote) return cell.append(text);
    std::string out = "\"" + cell;
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string printable(std::string_view text, std::size_t limit) {
    std::string out;
    // The limit counts bytes of the input; each may take four characters in the output, and the
    // three dots come on top. With limit 3, "abcd" gives "abc...".
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            out += code;
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

std::string line_number(std::uint64_t line) {
    char text[32];
    // Eight is the least width, not the most: 42 gives 00000042, and a number of nine digits is
    // printed whole. The cast matches the format where uint64_t is another type.
    std::snprintf(text, sizeof text, "%08llu", static_cast<unsigned long long>(line));
    return text;
}

}  // namespace kavlo::report
