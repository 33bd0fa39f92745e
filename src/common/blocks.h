// Reading a line a block of bytes at a time: sixteen in a vector register where the
// machine has 16-byte vectors (every x86-64 does), else eight in a word. Both readings
// give the same marks and the same fold, and the tests hold them equal; the program
// uses the widest the build has.
//
// A block's marks of a character hold one bit a byte, `STRIDE` bits apart from the
// first byte's, `FIRST`, so that a byte's place in its block is the countr_zero of its
// mark over STRIDE.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/characters.h"
#include "common/words.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define KAVLO_VECTOR_BLOCKS 1
#else
#define KAVLO_VECTOR_BLOCKS 0
#endif

namespace kavlo::blocks {

// Each reading marks white space by its range, the space and 0x09 to 0x0D, which must
// be the table's.
constexpr bool white_space_is_a_range() {
    for (unsigned c = 0; c < 256; ++c)
        if (WHITE_SPACE[c] != (c == ' ' || (c >= 0x09 && c <= 0x0D))) return false;
    return true;
}
static_assert(white_space_is_a_range());

// Eight bytes in a word; a byte's mark is its high bit.
struct WordBlocks {
    static constexpr std::size_t SIZE = 8;
    static constexpr unsigned STRIDE = 8;
    static constexpr std::uint64_t FIRST = 0x80;  // the mark of a block's first byte
    using Block = std::uint64_t;

    static Block load(const char* bytes) { return words::load(bytes); }
    static std::uint64_t marks(Block b, char c) { return words::bytes_equal(b, c); }
    // The marks of white space (WHITE_SPACE): the space, and the bytes whose low seven
    // bits reach 9 but not 14 and whose high bit is clear.
    static std::uint64_t white_space(Block w) {
        using words::HIGH_BITS, words::ONES;
        const std::uint64_t from_tab = (w | HIGH_BITS) - 0x09 * ONES, past_cr = (w | HIGH_BITS) - 0x0E * ONES;
        return words::bytes_equal(w, ' ') | (from_tab & ~past_cr & ~w & HIGH_BITS);
    }
    // Marks packed one bit a byte, the first byte's lowest: each high bit is moved
    // down to its byte's place, and no two of the products meet.
    static std::uint64_t packed(std::uint64_t marks) { return ((marks >> 7) * 0x0102040810204080ull) >> 56; }

    // What a pass over a line's blocks gathers for its checksum and its checks.
    class Fold {
    public:
        void add(Block w) {
            // A byte of 0x80 or more, or one below 0x20, leaves its high bit set.
            illegal_ |= w | ((w - 0x20 * words::ONES) & ~w);
            all_ ^= w;
            spaces_ ^= words::bytes_equal(w, ' ');
            quotes_ |= words::bytes_equal(w, '"');
        }
        bool legal() const { return (illegal_ & words::HIGH_BITS) == 0; }
        bool any_quote() const { return quotes_ != 0; }
        // The XOR of the bytes that are not spaces.
        unsigned char checksum() const { return without_spaces(all_, parity(spaces_)); }

    private:
        std::uint64_t all_ = 0, spaces_ = 0, illegal_ = 0, quotes_ = 0;
    };

    // The XOR of a word's bytes with a space taken out when an odd number of them
    // were spaces.
    static unsigned char without_spaces(std::uint64_t all, unsigned odd_spaces) {
        unsigned char sum = 0;
        for (unsigned shift = 0; shift < 64; shift += 8) sum ^= static_cast<unsigned char>(all >> shift);
        return static_cast<unsigned char>(sum ^ (odd_spaces != 0 ? ' ' : 0));
    }
    // 1 when a word has an odd number of bits set. Folded by hand: std::popcount is
    // a library call where the build may not assume the machine's own instruction.
    static unsigned parity(std::uint64_t bits) {
        for (unsigned shift = 32; shift != 0; shift /= 2) bits ^= bits >> shift;
        return static_cast<unsigned>(bits & 1);
    }
};

#if KAVLO_VECTOR_BLOCKS
// Sixteen bytes in a vector; a byte's mark is one bit of its movemask.
struct VectorBlocks {
    static constexpr std::size_t SIZE = 16;
    static constexpr unsigned STRIDE = 1;
    static constexpr std::uint64_t FIRST = 1;
    using Block = __m128i;

    static Block load(const char* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }
    static std::uint64_t marks(Block b, char c) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8(c))));
    }
    static std::uint64_t packed(std::uint64_t marks) { return marks; }
    static std::uint64_t white_space(Block b) {
        // As signed bytes, those of 0x80 or more are negative, so none is above 8.
        const __m128i controls = _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(0x08)), _mm_cmplt_epi8(b, _mm_set1_epi8(0x0E)));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')), controls)));
    }

    class Fold {
    public:
        void add(Block b) {
            // As signed bytes, those of 0x80 or more are negative: below 0x20 with the rest.
            illegal_ = _mm_or_si128(illegal_, _mm_cmplt_epi8(b, _mm_set1_epi8(0x20)));
            all_ = _mm_xor_si128(all_, b);
            spaces_ = _mm_xor_si128(spaces_, _mm_cmpeq_epi8(b, _mm_set1_epi8(' ')));
            quotes_ = _mm_or_si128(quotes_, _mm_cmpeq_epi8(b, _mm_set1_epi8('"')));
        }
        bool legal() const { return _mm_movemask_epi8(illegal_) == 0; }
        bool any_quote() const { return _mm_movemask_epi8(quotes_) != 0; }
        unsigned char checksum() const {
            std::uint64_t halves[2];
            std::memcpy(halves, &all_, sizeof halves);
            // Each byte of `spaces_` is all ones when an odd number of spaces stood there.
            const unsigned odd = WordBlocks::parity(static_cast<unsigned>(_mm_movemask_epi8(spaces_)));
            return WordBlocks::without_spaces(halves[0] ^ halves[1], odd);
        }

    private:
        __m128i all_ = _mm_setzero_si128(), spaces_ = _mm_setzero_si128(), illegal_ = _mm_setzero_si128(),
                quotes_ = _mm_setzero_si128();
    };
};
using WidestBlocks = VectorBlocks;
#else
using WidestBlocks = WordBlocks;
#endif

// A fold that gathers nothing, for a pass that only splits.
struct NoFold {
    template <class Block>
    void add(const Block&) {}
};

// The spans between starts: for each k below n, the pair (starts[k], starts[k + 1] -
// starts[k] - 1) of 16-bit numbers, which is where a column begins and its length up
// to the separator before the next. `starts` holds n + 1 numbers; `Span` is such a pair.
template <class Span>
void spans_between(const std::uint16_t* starts, unsigned n, Span* spans) {
    static_assert(sizeof(Span) == 2 * sizeof(std::uint16_t));
    unsigned k = 0;
#if KAVLO_VECTOR_BLOCKS
    for (; k + 8 <= n; k += 8) {
        const __m128i begin = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts + k));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts + k + 1));
        const __m128i length = _mm_sub_epi16(_mm_sub_epi16(next, begin), _mm_set1_epi16(1));
        const __m128i low = _mm_unpacklo_epi16(begin, length), high = _mm_unpackhi_epi16(begin, length);
        std::memcpy(static_cast<void*>(spans + k), &low, sizeof low);
        std::memcpy(static_cast<void*>(spans + k + 4), &high, sizeof high);
    }
#endif
    for (; k < n; ++k) {
        const std::uint16_t pair[2] = {starts[k], static_cast<std::uint16_t>(starts[k + 1] - starts[k] - 1)};
        std::memcpy(static_cast<void*>(spans + k), pair, sizeof pair);
    }
}

// The block at `at` of a text of `length` bytes; past the end it reads spaces, which
// are neither illegal, commas nor quotes, and which the checksum leaves out.
template <class Blocks>
typename Blocks::Block block_at(const char* text, std::size_t at, std::size_t length) {
    if (at + Blocks::SIZE <= length) return Blocks::load(text + at);
    char tail[Blocks::SIZE];
    std::memset(tail, ' ', sizeof tail);
    std::memcpy(tail, text + at, length - at);
    return Blocks::load(tail);
}

}  // namespace kavlo::blocks
