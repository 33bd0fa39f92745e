// The record's facts: a governing field's value being one of a few codes, as the
// rule tables say them ("METHOD is coded 8 or 9"). Each fact is declared once, below,
// as the field and the codes it holds for. From the declarations, at compile time:
// each governing field's classes (the codes that hold the same facts share a class;
// class 0 is any other value) and the facts of each class. A record is read once,
// one class per governing field by a table look-up; a new distinction is one more
// row, and the classes follow.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/field_table.h"
#include "input/record.h"

namespace kavlo {

// In the order of their declarations below.
enum RecordFact : unsigned {
    METHOD_1_7, METHOD_8_9, METHOD_3_4, METHOD_3_4_8_9, METHOD_1_2_5, METHOD_6_7, METHOD_1_2_5_TO_7,
    EMPCIR_DEMANDS_X, EMPCIR_FORBIDS_X, EMPCIR_01, EMPCIR_01_02, EMPCIR_15,
    MODSTUDY_1_2, MODSTUDY_3, TCHEMP_3, TCHEMP_1_2_9_X, LOCEMP_IN_NI, QUALREQ_4_8, EMPCRSE_0, PREVEMP_4,
    RECORD_FACT_COUNT
};

// A fact holds when the field's value is one of the codes, separated by spaces. A
// code ends in * to stand for every value that begins with what comes before it; a
// field with such a code governs one fact only. A value is read as it stands, whether
// or not it passed its own field's rules: a METHOD of "0" or "12" is neither 1 to 7
// nor 8 or 9.
struct FactDeclaration {
    RecordFact fact;
    unsigned field;
    std::string_view codes;
};

inline constexpr FactDeclaration FACT_DECLARATIONS[] = {
    // fact              field     codes
    {METHOD_1_7,         METHOD,   "1 2 3 4 5 6 7"},
    {METHOD_8_9,         METHOD,   "8 9"},
    {METHOD_3_4,         METHOD,   "3 4"},
    {METHOD_3_4_8_9,     METHOD,   "3 4 8 9"},
    {METHOD_1_2_5,       METHOD,   "1 2 5"},
    {METHOD_6_7,         METHOD,   "6 7"},
    {METHOD_1_2_5_TO_7,  METHOD,   "1 2 5 6 7"},
    {EMPCIR_DEMANDS_X,   EMPCIR,   "10 11 12 13 14 16 17"},
    {EMPCIR_FORBIDS_X,   EMPCIR,   "01 02 03 15"},
    {EMPCIR_01,          EMPCIR,   "01"},
    {EMPCIR_01_02,       EMPCIR,   "01 02"},
    {EMPCIR_15,          EMPCIR,   "15"},
    {MODSTUDY_1_2,       MODSTUDY, "1 2"},
    {MODSTUDY_3,         MODSTUDY, "3"},
    {TCHEMP_3,           TCHEMP,   "3"},
    {TCHEMP_1_2_9_X,     TCHEMP,   "1 2 9 X"},
    {LOCEMP_IN_NI,       LOCEMP,   "8826 BT*"},  // the code of Northern Ireland, or a postcode there
    {QUALREQ_4_8,        QUALREQ,  "4 8"},
    {EMPCRSE_0,          EMPCRSE,  "0"},
    {PREVEMP_4,          PREVEMP,  "4"},
};

constexpr std::uint64_t fact_bit(RecordFact fact) { return std::uint64_t{1} << fact; }
// The record's facts take the low 32 bits of a word of facts.
static_assert(RECORD_FACT_COUNT <= 32);

// Each code of a declaration, in turn: its text, and whether it stands for a prefix.
template <class Each>
constexpr void for_each_code(std::string_view codes, Each each) {
    std::size_t i = 0;
    while (i < codes.size()) {
        if (codes[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < codes.size() && codes[end] != ' ') ++end;
        const std::string_view code = codes.substr(i, end - i);
        if (code.back() == '*') each(code.substr(0, code.size() - 1), true);
        else each(code, false);
        i = end;
    }
}

// Whether the value is one of the declaration's codes: the plain reading of a fact,
// which the class tables must always agree with.
constexpr bool fact_holds(const FactDeclaration& declaration, std::string_view value) {
    bool holds = false;
    for_each_code(declaration.codes, [&](std::string_view code, bool prefix) {
        if (prefix ? value.size() >= code.size() && value.substr(0, code.size()) == code : value == code)
            holds = true;
    });
    return holds;
}

// ---- What follows from the declarations.

namespace governing_detail {

constexpr unsigned MAX_CODES = 32;    // distinct codes of one governing field
constexpr unsigned CLASS_ROOM = 16;   // classes of one governing field, class 0 included

// A governing field's distinct codes, each with the facts it holds.
struct FieldCodes {
    std::array<std::string_view, MAX_CODES> text{};
    std::array<bool, MAX_CODES> prefix{};
    std::array<std::uint64_t, MAX_CODES> facts{};
    unsigned count = 0;
};

constexpr FieldCodes codes_of(unsigned field) {
    FieldCodes codes;
    for (const FactDeclaration& declaration : FACT_DECLARATIONS) {
        if (declaration.field != field) continue;
        for_each_code(declaration.codes, [&](std::string_view code, bool prefix) {
            unsigned k = 0;
            while (k < codes.count && !(codes.text[k] == code && codes.prefix[k] == prefix)) ++k;
            if (k == codes.count) {
                if (codes.count == MAX_CODES) throw "too many codes for one governing field";
                codes.text[k] = code;
                codes.prefix[k] = prefix;
                ++codes.count;
            }
            codes.facts[k] |= fact_bit(declaration.fact);
        });
    }
    return codes;
}

// The governing fields, in the order of their first declaration.
struct GoverningFields {
    std::array<unsigned, RECORD_FACT_COUNT> field{};
    unsigned count = 0;
};
constexpr GoverningFields governing_fields() {
    GoverningFields fields;
    for (const FactDeclaration& declaration : FACT_DECLARATIONS) {
        unsigned k = 0;
        while (k < fields.count && fields.field[k] != declaration.field) ++k;
        if (k == fields.count) fields.field[fields.count++] = declaration.field;
    }
    return fields;
}

}  // namespace governing_detail

constexpr unsigned GOVERNING_COUNT = governing_detail::governing_fields().count;

// A governing field as a record is read by it: how many classes its values fall into
// and the facts of each, by class; class 0, any value none of its codes names, holds
// none.
struct GoverningField {
    unsigned field;
    unsigned class_count;
    std::array<std::uint64_t, governing_detail::CLASS_ROOM> facts;

    // The class of a code's facts.
    constexpr std::uint8_t class_of(std::uint64_t code_facts) const {
        for (unsigned c = 0; c < class_count; ++c)
            if (facts[c] == code_facts) return static_cast<std::uint8_t>(c);
        throw "facts of no class";
    }
};

namespace governing_detail {

// Codes with the same facts share a class, numbered from 1 in the order of the
// first code of each.
constexpr GoverningField classes_of(unsigned field) {
    const FieldCodes codes = codes_of(field);
    GoverningField g{field, 1, {}};
    bool prefixed = false;
    for (unsigned k = 0; k < codes.count; ++k) {
        prefixed = prefixed || codes.prefix[k];
        if (codes.prefix[k] && codes.text[k].size() > field_table[field].length) throw "a prefix longer than its field";
        unsigned c = 1;
        while (c < g.class_count && g.facts[c] != codes.facts[k]) ++c;
        if (c < g.class_count) continue;
        if (g.class_count == CLASS_ROOM) throw "too many classes for one governing field";
        g.facts[g.class_count++] = codes.facts[k];
    }
    // A value may begin with a prefix and be another code too, and then holds both
    // codes' facts: with one fact only, that is still one class's.
    if (prefixed && g.class_count > 2) throw "a field with a prefix code governs one fact only";
    return g;
}

constexpr std::array<GoverningField, GOVERNING_COUNT> governing_table() {
    std::array<GoverningField, GOVERNING_COUNT> table{};
    for (unsigned g = 0; g < GOVERNING_COUNT; ++g) table[g] = classes_of(governing_fields().field[g]);
    return table;
}

}  // namespace governing_detail

inline constexpr std::array<GoverningField, GOVERNING_COUNT> GOVERNING = governing_detail::governing_table();

// The most classes any governing field has.
constexpr unsigned MAX_GOVERNING_CLASSES = [] {
    unsigned most = 0;
    for (const GoverningField& g : GOVERNING) most = g.class_count > most ? g.class_count : most;
    return most;
}();

static_assert([] {
    for (unsigned i = 0; i < std::size(FACT_DECLARATIONS); ++i)
        if (FACT_DECLARATIONS[i].fact != i) return false;
    return std::size(FACT_DECLARATIONS) == RECORD_FACT_COUNT;
}(), "one declaration for each fact, in the order of RecordFact");

// Each governing field's class in `classes`, and the record's facts: the union of
// its classes' facts. One table look-up a governing field.
std::uint64_t record_classes(const Record& record, std::uint8_t (&classes)[GOVERNING_COUNT]);

// The record's facts by the plain reading of each declaration: every code of every
// fact compared with the value. Slow; what record_classes must always agree with.
std::uint64_t record_facts(const Record& record);

}  // namespace kavlo
