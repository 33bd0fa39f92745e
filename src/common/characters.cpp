// Built for size: this unit runs once a run.
#include "common/characters.h"

namespace kavlo {

namespace {

bool is_c0_or_del(unsigned char c) { return c < 0x20 || c == 0x7F; }

void append_escaped(std::string& out, unsigned char c) {
    constexpr char HEX[] = "0123456789ABCDEF";
    out += "\\x";
    // Unsigned `c` keeps both indexes within 0 to 15; 0x1B gives 1, then B.
    out += HEX[c >> 4];
    out += HEX[c & 0xF];
}

}  // namespace

std::string escaped_controls(std::string_view text) {
    std::string out;
    // A lower bound only: each escaped byte grows to four.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes 80 to 9F count only right after C2, so E2 80 93 passes unchanged, as does a C2
        // that ends the text.
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c1) {
            append_escaped(out, c);
            // Steps past the second byte, which the next turn would otherwise append again, raw.
            append_escaped(out, static_cast<unsigned char>(text[++i]));
        } else if (is_c0_or_del(c)) {
            append_escaped(out, c);
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace kavlo
