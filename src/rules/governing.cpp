#include "rules/governing.h"

#include <utility>

#include "rules/protocol.h"

namespace kavlo {

namespace {

using governing_detail::FieldCodes;

// How a governing field's value is read to its class, made from its codes: a code of
// one character through a table of every byte; a code of two through a table of the
// pairs of the characters that such codes use, each character numbered (0 for one
// that no code uses); any other code (longer, or a prefix) by comparing it. A field
// with a prefix has every code compared, as a short value may begin with the prefix.
constexpr unsigned PAIR_CHARACTERS = 16;  // distinct characters of one field's two-character codes
constexpr unsigned PAIR_ROOM = (PAIR_CHARACTERS + 1) * (PAIR_CHARACTERS + 1);

struct Reader {
    bool reads_characters = false;
    std::array<std::uint8_t, 256> of_character{};
    bool reads_pairs = false;
    std::array<std::uint8_t, 256> character_number{};
    unsigned radix = 1;
    std::array<std::uint8_t, PAIR_ROOM> of_pair{};
    unsigned compared_count = 0;  // the codes compared one by one
    std::array<std::string_view, governing_detail::MAX_CODES> compared{};
    std::array<bool, governing_detail::MAX_CODES> compared_prefix{};
    std::array<std::uint8_t, governing_detail::MAX_CODES> compared_class{};
};

constexpr Reader reader_of(unsigned g) {
    const GoverningField& field = GOVERNING[g];
    const FieldCodes codes = governing_detail::codes_of(field.field);
    Reader reader;
    bool prefixed = false;
    for (unsigned k = 0; k < codes.count; ++k) prefixed = prefixed || codes.prefix[k];
    for (unsigned k = 0; k < codes.count; ++k) {
        if (prefixed || codes.text[k].size() != 2) continue;
        for (char c : codes.text[k]) {
            std::uint8_t& number = reader.character_number[static_cast<unsigned char>(c)];
            if (number != 0) continue;
            if (reader.radix == PAIR_CHARACTERS + 1) throw "too many characters in two-character codes";
            number = static_cast<std::uint8_t>(reader.radix++);
        }
    }
    for (unsigned k = 0; k < codes.count; ++k) {
        const std::string_view code = codes.text[k];
        const std::uint8_t c = field.class_of(codes.facts[k]);
        if (!prefixed && code.size() == 1) {
            reader.reads_characters = true;
            reader.of_character[static_cast<unsigned char>(code[0])] = c;
        } else if (!prefixed && code.size() == 2) {
            reader.reads_pairs = true;
            const auto first = reader.character_number[static_cast<unsigned char>(code[0])];
            const auto second = reader.character_number[static_cast<unsigned char>(code[1])];
            reader.of_pair[first * reader.radix + second] = c;
        } else {
            reader.compared[reader.compared_count] = code;
            reader.compared_prefix[reader.compared_count] = codes.prefix[k];
            reader.compared_class[reader.compared_count++] = c;
        }
    }
    return reader;
}

template <unsigned G>
constexpr Reader READER = reader_of(G);
// The tables a run reads, each its own constant so that only those read are kept.
template <unsigned G>
constexpr std::array<std::uint8_t, 256> OF_CHARACTER = READER<G>.of_character;
template <unsigned G>
constexpr std::array<std::uint8_t, 256> CHARACTER_NUMBER = READER<G>.character_number;
template <unsigned G>
constexpr std::array<std::uint8_t, PAIR_ROOM> OF_PAIR = READER<G>.of_pair;

// The class of the first of field G's compared codes that the value matches, or 0:
// each code a constant where it is compared.
inline bool code_matches(std::string_view v, std::string_view code, bool prefix) {
    return prefix ? v.size() >= code.size() && same_text(v.substr(0, code.size()), code) : same_text(v, code);
}
template <unsigned G, std::size_t... K>
std::uint8_t compared_class(std::string_view v, std::index_sequence<K...>) {
    constexpr const Reader& reader = READER<G>;
    std::uint8_t found = 0;
    (void)((code_matches(v, reader.compared[K], reader.compared_prefix[K]) && (found = reader.compared_class[K], true)) ||
           ...);
    return found;
}

// The class of the record's value of governing field G: a value of another length
// than every code's has none.
template <unsigned G>
std::uint8_t class_of(const Record& record) {
    constexpr const Reader& reader = READER<G>;
    const std::string_view v = record.value(GOVERNING[G].field);
    if constexpr (reader.reads_characters)
        if (v.size() == 1) return OF_CHARACTER<G>[static_cast<unsigned char>(v[0])];
    if constexpr (reader.reads_pairs)
        if (v.size() == 2)
            return OF_PAIR<G>[CHARACTER_NUMBER<G>[static_cast<unsigned char>(v[0])] * reader.radix +
                              CHARACTER_NUMBER<G>[static_cast<unsigned char>(v[1])]];
    if constexpr (reader.compared_count == 0) return 0;
    else return compared_class<G>(v, std::make_index_sequence<READER<G>.compared_count>{});
}

// Each field's class by a call the compiler sees through, and the union of their facts.
template <std::size_t... G>
std::uint64_t classify_each(const Record& record, std::uint8_t* classes, std::index_sequence<G...>) {
    ((classes[G] = class_of<G>(record)), ...);
    return (GOVERNING[G].facts[classes[G]] | ...);
}

}  // namespace

std::uint64_t record_classes(const Record& record, std::uint8_t (&classes)[GOVERNING_COUNT]) {
    return classify_each(record, classes, std::make_index_sequence<GOVERNING_COUNT>{});
}

std::uint64_t record_facts(const Record& record) {
    std::uint64_t facts = 0;
    for (const FactDeclaration& declaration : FACT_DECLARATIONS)
        if (fact_holds(declaration, record.value(declaration.field))) facts |= fact_bit(declaration.fact);
    return facts;
}

}  // namespace kavlo
