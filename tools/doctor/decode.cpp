/*
 * Tells a file's encoding from its first bytes and turns UTF-16 and UTF-32 into UTF-8.
 * detect_encoding() looks for a byte-order mark and then for the pattern of zero bytes that wide
 * ASCII text leaves. WideDecoder takes the pieces in file order through decode(), which joins
 * bytes into units, units into code points and code points into UTF-8. A cut unit or a waiting
 * high surrogate is carried from one piece to the next, so finish() must follow the last one.
 */
#include "decode.h"

#include <algorithm>

namespace kavlo::doctor {

namespace {

struct Mark {
    Encoding encoding;
    // A mark that holds zero bytes needs its length given, as a plain literal would end at the
    // first zero.
    std::string_view bytes;
};
// Longest first: the UTF-32 little-endian mark begins with the UTF-16 one.
constexpr Mark MARKS[] = {
    {Encoding::utf32le_bom, std::string_view("\xFF\xFE\x00\x00", 4)},
    {Encoding::utf32be_bom, std::string_view("\x00\x00\xFE\xFF", 4)},
    {Encoding::utf8_bom, "\xEF\xBB\xBF"},
    {Encoding::utf16le_bom, "\xFF\xFE"},
    {Encoding::utf16be_bom, "\xFE\xFF"},
};

// Of the units of `width` bytes in head, the share whose byte at `place` is zero.
double zero_share(std::string_view head, unsigned width, unsigned place) {
    // Bytes after the last whole unit are left out: 7 bytes of width 2 make 3 units.
    std::size_t units = head.size() / width, zeros = 0;
    for (std::size_t i = 0; i < units; ++i) zeros += head[i * width + place] == '\0';
    return units == 0 ? 0 : static_cast<double>(zeros) / static_cast<double>(units);
}

}  // namespace

bool has_mark(Encoding e) {
    return e == Encoding::utf8_bom || e == Encoding::utf16le_bom || e == Encoding::utf16be_bom ||
           e == Encoding::utf32le_bom || e == Encoding::utf32be_bom;
}

bool is_wide(Encoding e) { return e != Encoding::plain && e != Encoding::utf8_bom; }

std::string_view encoding_name(Encoding e) {
    switch (e) {
    case Encoding::plain: return "plain text";
    case Encoding::utf8_bom: return "UTF-8";
    case Encoding::utf16le_bom: case Encoding::utf16le: return "UTF-16 (little-endian)";
    case Encoding::utf16be_bom: case Encoding::utf16be: return "UTF-16 (big-endian)";
    case Encoding::utf32le_bom: case Encoding::utf32le: return "UTF-32 (little-endian)";
    case Encoding::utf32be_bom: case Encoding::utf32be: return "UTF-32 (big-endian)";
    }
    return "";
}

Encoding detect_encoding(std::string_view head) {
    for (const Mark& mark : MARKS)
        if (head.substr(0, mark.bytes.size()) == mark.bytes) return mark.encoding;
    // Cut to a fixed length so that the answer does not depend on how large the first piece was.
    head = head.substr(0, std::min(head.size(), DETECT_BYTES));
    if (head.find('\0') == std::string_view::npos) return Encoding::plain;
    // ASCII text in wide units: its high bytes are zero, its low byte is not.
    auto wide = [&](unsigned width, unsigned low) {
        // Two units are the least to judge by, and a tenth of the low bytes may be zero. "A", 0,
        // "B", 0 is too short for width 4; at width 2 its low bytes are never zero and its high
        // ones always are, so it is little-endian UTF-16.
        if (head.size() < 2 * width || zero_share(head, width, low) > 0.1) return false;
        for (unsigned place = 0; place < width; ++place)
            if (place != low && zero_share(head, width, place) < 0.9) return false;
        return true;
    };
    // The widths do not get confused: UTF-32 ASCII read two bytes at a time has a zero low byte in
    // half its units, far above the tenth allowed.
    if (wide(4, 0)) return Encoding::utf32le;
    if (wide(4, 3)) return Encoding::utf32be;
    if (wide(2, 0)) return Encoding::utf16le;
    if (wide(2, 1)) return Encoding::utf16be;
    // Zero bytes in no such pattern do not make a file wide; it passes on undecoded.
    return Encoding::plain;
}

std::size_t mark_length(Encoding e) {
    for (const Mark& mark : MARKS)
        if (mark.encoding == e) return mark.bytes.size();
    return 0;
}

// Does not check c, so put() filters out surrogates and values past U+10FFFF first. U+20AC takes
// the three-byte form: 0xE0|2, 0x80|2, 0x80|0x2C, that is E2 82 AC.
void append_utf8(std::uint32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

WideDecoder::WideDecoder(Encoding e)
    : unit_bytes_(e == Encoding::utf32le || e == Encoding::utf32be || e == Encoding::utf32le_bom ||
                          e == Encoding::utf32be_bom
                      ? 4
                      : 2),
      big_endian_(e == Encoding::utf16be || e == Encoding::utf16be_bom || e == Encoding::utf32be ||
                  e == Encoding::utf32be_bom) {}

void WideDecoder::put(std::uint32_t code_point, std::string& out) {
    if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point < 0xE000)) {
        ++invalid_;
        code_point = 0xFFFD;
    }
    append_utf8(code_point, out);
}

void WideDecoder::unit(std::uint32_t value, std::string& out) {
    if (unit_bytes_ == 4) return put(value, out);
    if (high_surrogate_ != 0) {
        std::uint32_t high = high_surrogate_;
        // Cleared before anything is put out, so that a high surrogate is used once, whether
        // paired or alone.
        high_surrogate_ = 0;
        // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (value >= 0xDC00 && value < 0xE000) return put(0x10000 + ((high - 0xD800) << 10) + (value - 0xDC00), out);
        put(high, out);  // a high surrogate alone
    }
    // A value that failed to complete a pair is still handled here, and may itself be a high
    // surrogate that starts the next one.
    if (value >= 0xD800 && value < 0xDC00) {
        high_surrogate_ = value;
        return;
    }
    // A low surrogate with no high one before it gets this far, and put() replaces and counts it.
    put(value, out);
}

std::uint32_t WideDecoder::value_of(const unsigned char* bytes) const {
    std::uint32_t value = 0;
    // Takes the most significant byte first: 41 00 in little-endian order is read from its end and
    // gives 0x0041.
    for (unsigned i = 0; i < unit_bytes_; ++i) value = value << 8 | bytes[big_endian_ ? i : unit_bytes_ - 1 - i];
    return value;
}

// Whole units straight from the piece; only a unit cut by the piece's end is gathered
// byte by byte.
void WideDecoder::decode(std::string_view bytes, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    // First completes the unit the last piece cut; have_ stays below unit_bytes_ between calls, so
    // partial_ cannot overflow.
    while (have_ != 0 && p < end) {
        partial_[have_++] = *p++;
        if (have_ == unit_bytes_) {
            have_ = 0;
            unit(value_of(partial_), out);
        }
    }
    out.reserve(out.size() + static_cast<std::size_t>(end - p) / unit_bytes_);
    for (; end - p >= static_cast<std::ptrdiff_t>(unit_bytes_); p += unit_bytes_) {
        const std::uint32_t value = value_of(p);
        // The short way for ASCII is barred while a high surrogate waits, because unit() must
        // first put that out as a character of its own.
        if (value < 0x80 && high_surrogate_ == 0) out += static_cast<char>(value);
        else unit(value, out);
    }
    while (p < end) partial_[have_++] = *p++;
}

void WideDecoder::finish(std::string& out) {
    // The waiting surrogate came before the cut unit in the file, so it goes out first; a file
    // that ends in both gives two replacement characters.
    if (high_surrogate_ != 0) put(high_surrogate_, out);
    high_surrogate_ = 0;
    // Any value past U+10FFFF would do: put() turns it into U+FFFD and counts it.
    if (have_ != 0) put(0xFFFFFFFF, out);
    have_ = 0;
}

}  // namespace kavlo::doctor
