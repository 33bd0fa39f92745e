// How a field's rules are written and tried. A field's rules are a table in
// evaluation order (rule, severity, condition, message); the first rule whose
// condition holds and which is not ignored is reported. Conditions shared by many
// fields are written once here.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/rule_table.h"
#include "input/field_table.h"

namespace kavlo {

struct FieldRules;

// Exact equality of two short texts. Codes are a few bytes long and most comparisons
// fail at the first byte, so this avoids a library call per comparison.
constexpr bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The field under validation, as its rules see it.
struct Subject {
    const FieldRules& rules;
    std::string_view value;

    bool blank() const { return value.empty(); }
    bool is(std::string_view code) const { return same_text(value, code); }
    bool is_x() const;                 // holds the field's X code
    bool listed() const;               // in the field's own valid-entry list
    bool another_member_is_x() const;  // a family member other than this field holds "X"
};

using Condition = bool (*)(const Subject&);

struct Rule {
    std::uint32_t number;
    Severity severity;
    Condition fails;
    const char* message;
};

// One field's rules; families share conditions and differ in numbers, messages and
// the other members that their family rule reads.
struct FieldRules {
    unsigned field;                     // field number, 1-based
    std::string_view x_code;            // "" when the field has none
    std::span<const Rule> rules;        // evaluation order
    std::span<const unsigned> members;  // field indices of the other family members
};

// The rule-handler protocol: severity reset, rules tried in order, the first broken
// rule that is not ignored reported with its message and severity; 0 otherwise.
std::uint32_t first_broken(const FieldRules& field_rules);

// A field's rule handler, for the field table.
template <const FieldRules& R>
std::uint32_t check_field() { return first_broken(R); }

// Outcome of the last handler call.
extern std::uint32_t severity;
const char* rule_message();  // the message buffer

// The ignore list (-j), at most 64 rules.
constexpr unsigned MAX_IGNORED_RULES = 64;
bool ignore_rule(std::uint32_t rule);  // false when the list is full
int rule_ignored(std::uint32_t rule);
void reset_rule_protocol();

// Values of the governing fields, as the rules compare them.
inline std::string_view method() { return field_view(METHOD); }
inline std::string_view empcir() { return field_view(EMPCIR); }
bool is_one_of(std::string_view value, std::initializer_list<std::string_view> codes);

// Conditions that recur across the field groups, meant exactly as their names say.
bool method_is_8_9();            // "8" or "9"
bool method_is_1_7();            // check_numeric_range on METHOD with 1 and 7
bool method_is_3_4_8_9();
bool method_is_1_2_5();
bool method_is_6_7();
bool empcir_is_10_14_16_17();    // EMPCIR demands the X code
bool empcir_is_01_03_15();       // EMPCIR forbids (or discourages) the X code

// Ready-made conditions over the subject, for the rule tables.
bool value_blank(const Subject& s);
bool not_listed(const Subject& s);
bool method_8_9_not_x(const Subject& s);
bool method_1_7_is_x(const Subject& s);
bool method_3_4_8_9_not_x(const Subject& s);
bool empcir_demands_x_not_x(const Subject& s);   // EMPCIR 10-14/16-17 and not the X code
bool empcir_forbids_x_is_x(const Subject& s);    // EMPCIR 01-03/15 and the X code
bool not_x(const Subject& s);
bool empcir_01_03_15_method_1_2_5_is_x(const Subject& s);  // forbidding rule of the flag families
bool method_6_7_member_x_not_x(const Subject& s);  // METHOD 6/7, another member X, and not X
bool not_free_text_nor_x(const Subject& s);  // check_free_text fails and not the X code

// Whether and how the leaver studies further (MODSTUDY), which the further-study
// fields follow: 1 or 2 forbids their X code, 3 demands it.
inline std::string_view modstudy() { return field_view(MODSTUDY); }
bool modstudy_is_1_2();
bool modstudy_is_3();
bool modstudy_1_2_is_x(const Subject& s);
bool modstudy_3_not_x(const Subject& s);
bool modstudy_1_2_method_1_2_5_is_x(const Subject& s);

// Under METHOD 1, 2 or 5 to 7 the sponsorship flags are X together or not at all.
bool method_is_1_2_5_7();  // "1", "2", "5", "6" or "7"
bool method_1_2_5_7_member_x_not_x(const Subject& s);  // and another member X, and not X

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
