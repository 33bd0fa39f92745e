// How a field's rules are written and tried. A field's rules are a table in
// evaluation order (rule, severity, condition, message); the first rule whose
// condition holds and which is not ignored is reported.
//
// A condition is written as the rule tables say it: "METHOD is 8 or 9 and the field
// is not its X code" is `method_8_9 && !is_x`. Facts about the record's governing
// codes (METHOD, EMPCIR, MODSTUDY, ...; declared in rules/governing.h) are found once
// per record and facts about the field's own value (blank, its X code, listed) once
// per field, each as a bit; a condition holds when the facts it needs are set and
// those it rules out are not, and then, where it has one, when its test of the
// value's shape says so.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "input/field_table.h"
#include "input/record.h"
#include "refdata/reference_lists.h"
#include "refdata/rule_numbers.h"
#include "rules/governing.h"

namespace kavlo {

enum Severity : std::uint32_t { SEV_NONE = 0, SEV_WARNING = 9, SEV_ERROR = 99 };
// A reported severity from here up counts as an error, below it as a warning.
constexpr std::uint32_t ERROR_SEVERITY = 10;

// Exact equality of two short texts. Codes are a few bytes long and most comparisons
// fail at the first byte, so this avoids a library call per comparison.
constexpr bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The field's own facts, one bit each. A field's lookup table is indexed by the first
// three in this encoding; a word of facts holds them from bit 32 up, above the
// record's facts (rules/governing.h).
constexpr unsigned OWN_BLANK = 1;
constexpr unsigned OWN_X = 2;         // the field's X code
constexpr unsigned OWN_LISTED = 4;    // in the field's own valid-entry list
constexpr unsigned OWN_MEMBER_X = 8;  // a family member other than this field holds "X"
constexpr unsigned OWN_FACT_SHIFT = 32;
constexpr std::uint64_t own_fact_bits(unsigned own) { return std::uint64_t{own} << OWN_FACT_SHIFT; }

struct FieldRules;

// The field under validation, as its rules see it.
struct Subject {
    const Record& record;
    const ReferenceData& refs;
    const FieldRules& rules;
    unsigned index;          // field index
    std::string_view value;  // the field's value

    bool is(std::string_view code) const { return same_text(value, code); }
    std::string_view raw() const { return record.value_at_width(index); }
    std::string_view other(unsigned field_index) const { return record.value(field_index); }
    bool another_member_is_x() const;  // a family member other than this field holds "X"
};

// The field's own facts (blank, its X code, listed, another family member X) in a
// word of facts.
std::uint64_t field_facts(const Subject& s);

using ShapeTest = bool (*)(const Subject&);

struct Condition {
    std::uint64_t need = 0;     // facts that must all hold
    std::uint64_t veto = 0;     // facts none of which may hold
    ShapeTest test = nullptr;   // then, where there is one, this must hold
    bool tested = false;        // whether there is a test

    bool holds(std::uint64_t facts, const Subject& s) const {
        return (facts & need) == need && (facts & veto) == 0 && (!tested || test(s));
    }
};

constexpr Condition record_fact(RecordFact f) { return {fact_bit(f), 0, nullptr, false}; }
constexpr Condition own_fact(unsigned f) { return {own_fact_bits(f), 0, nullptr, false}; }
// A test of the value's shape, for what facts cannot say.
constexpr Condition shape(ShapeTest test) { return {0, 0, test, true}; }

// Only a single fact can be negated; a rule needing more says so with facts.
constexpr Condition operator!(Condition c) {
    if (c.tested || c.veto != 0 || c.need == 0 || (c.need & (c.need - 1)) != 0)
        throw "only a single fact can be negated";
    return {0, c.need, nullptr, false};
}

constexpr Condition operator&&(Condition a, Condition b) {
    if (a.tested && b.tested) throw "a condition has at most one shape test";
    return {a.need | b.need, a.veto | b.veto, a.tested ? a.test : b.test, a.tested || b.tested};
}

// The facts by the names the rules give them.
inline constexpr Condition blank = own_fact(OWN_BLANK);
inline constexpr Condition is_x = own_fact(OWN_X);
inline constexpr Condition listed = own_fact(OWN_LISTED);
// A family member other than this field holds X.
inline constexpr Condition member_x = own_fact(OWN_MEMBER_X);
inline constexpr Condition method_1_7 = record_fact(METHOD_1_7);
inline constexpr Condition method_8_9 = record_fact(METHOD_8_9);
inline constexpr Condition method_3_4 = record_fact(METHOD_3_4);
inline constexpr Condition method_3_4_8_9 = record_fact(METHOD_3_4_8_9);
inline constexpr Condition method_1_2_5 = record_fact(METHOD_1_2_5);
inline constexpr Condition method_6_7 = record_fact(METHOD_6_7);
inline constexpr Condition method_1_2_5_to_7 = record_fact(METHOD_1_2_5_TO_7);
inline constexpr Condition empcir_demands_x = record_fact(EMPCIR_DEMANDS_X);
inline constexpr Condition empcir_forbids_x = record_fact(EMPCIR_FORBIDS_X);
inline constexpr Condition empcir_01 = record_fact(EMPCIR_01);
inline constexpr Condition empcir_01_02 = record_fact(EMPCIR_01_02);
inline constexpr Condition empcir_15 = record_fact(EMPCIR_15);
inline constexpr Condition modstudy_1_2 = record_fact(MODSTUDY_1_2);
inline constexpr Condition modstudy_3 = record_fact(MODSTUDY_3);
inline constexpr Condition tchemp_3 = record_fact(TCHEMP_3);
inline constexpr Condition tchemp_1_2_9_x = record_fact(TCHEMP_1_2_9_X);
inline constexpr Condition locemp_in_ni = record_fact(LOCEMP_IN_NI);
inline constexpr Condition qualreq_4_8 = record_fact(QUALREQ_4_8);
inline constexpr Condition empcrse_0 = record_fact(EMPCRSE_0);
inline constexpr Condition prevemp_4 = record_fact(PREVEMP_4);
// check_free_text fails.
bool not_free_text(const Subject& s);

struct Rule {
    std::uint32_t number;
    Severity severity;
    Condition when;
    const char* message;
};

// One field's rules; families share conditions and differ in numbers, messages and
// the other members that their family rule reads.
struct FieldRules {
    std::span<const Rule> rules;        // evaluation order
    std::span<const unsigned> members;  // field indices of the other family members
};

// A field's rules, checked where they are made against the field's row of the
// collection's rule list (SUMMARY_ORDER): the table has a row for each number there
// and for no other, each once. A rule added to one and not the other stops the build
// here.
consteval FieldRules field_rules(unsigned field, std::span<const Rule> rules, std::span<const unsigned> members = {}) {
    const std::span<const std::uint32_t> numbers = rule_numbers_of(field);
    if (rules.size() != numbers.size()) throw "the field's rules are not those of its row in SUMMARY_ORDER";
    for (const Rule& rule : rules) {
        unsigned in_rules = 0, in_numbers = 0;
        for (const Rule& other : rules) in_rules += other.number == rule.number ? 1 : 0;
        for (std::uint32_t number : numbers) in_numbers += number == rule.number ? 1 : 0;
        if (in_rules != 1 || in_numbers != 1) throw "the field's rules are not those of its row in SUMMARY_ORDER";
    }
    for (unsigned member : members)
        if (member == field) throw "a family member reads itself";
    return {rules, members};
}

// A rule's outcome for a field: the rule broken (0 for none) with its severity and
// message.
struct Outcome {
    std::uint32_t rule = 0;
    std::uint32_t severity = SEV_NONE;
    const char* message = "";
};

// Tries the rules in order (the caller has taken out the ignored ones) and returns
// the first broken, given all the facts of the record and the field. This is the
// plain reading of a field's rules; a run looks the answer up (RuleLookup), which
// must always agree with it.
inline Outcome first_broken(std::span<const Rule> rules, std::uint64_t facts, const Subject& s) {
    for (const Rule& rule : rules)
        if (rule.when.holds(facts, s)) return {rule.number, rule.severity, rule.message};
    return {};
}

// The members of a family other than `self`, in the family's (field) order: what
// a member's family rule reads through FieldRules::members.
template <std::size_t N>
constexpr std::array<unsigned, N - 1> other_members(const unsigned (&family)[N], unsigned self) {
    std::array<unsigned, N - 1> others{};
    std::size_t n = 0;
    for (unsigned member : family)
        if (member != self && n < N - 1) others[n++] = member;
    return others;
}

}  // namespace kavlo
