// Fields 17 to 24 and 59 to 62: the career-impact flags. Eight of them form a
// family whose members, under METHOD 6 or 7, are X all together or not at all;
// CAREER4 and CAREER6 to CAREER8 must always hold X and are no members.
#include <array>
#include <cstdint>

#include "rules/rule_sets.h"

namespace kavlo {

namespace {

// The family in field order; the fixed fields are no members.
constexpr unsigned CAREER_FAMILY[] = {CAREER1, CAREER2,  CAREER3,  CAREER5,
                                      CAREER9, CAREER10, CAREER11, CAREER12};

// A member's rule numbers, named by their order in CAREER1.
struct CareerNumbers {
    std::uint32_t empty, list, method, demanding, forbidding, family;
};

// The list and forbidding rules are worded one way for CAREER1 to CAREER5 and
// another for CAREER9 to CAREER12.
struct CareerWording {
    const char* list;
    const char* forbidding;
};

constexpr CareerWording FIRST_WORDING{
    "This field must contain a valid code (0, 1 or X)",
    "If EMPCIR is coded (01 - 03 or 15) and METHOD is coded (1,2 or 5) this field must NOT be coded X."};
constexpr CareerWording LATER_WORDING{
    "This field must contain a valid code (0, 1 or X).",
    "If EMPCIR is coded (01-03 or 15) and METHOD is coded (1, 2 or 5) this field must NOT be coded X."};

// CAREER11 tries its family rule before its forbidding rule; the two exclude each
// other, so only the numbers it reports show the difference.
enum class LastRules { FORBIDDING_THEN_FAMILY, FAMILY_THEN_FORBIDDING };

struct CareerMember {
    std::array<Rule, 6> table;
    std::array<unsigned, 7> others;  // what the family rule reads
};

// One member's six rules; family_message names the seven others.
constexpr CareerMember career_member(unsigned self, CareerNumbers n, CareerWording wording,
                                     const char* family_message,
                                     LastRules last = LastRules::FORBIDDING_THEN_FAMILY) {
    const Rule forbidding{n.forbidding, SEV_ERROR, empcir_forbids_x && method_1_2_5 && is_x,
                          wording.forbidding};
    const Rule family{n.family, SEV_ERROR, method_6_7 && member_x && !is_x, family_message};
    const bool family_first = last == LastRules::FAMILY_THEN_FORBIDDING;
    return {{{
                {n.empty, SEV_ERROR, blank, "This field must be completed."},
                {n.list, SEV_ERROR, !listed, wording.list},
                {n.method, SEV_ERROR, method_3_4_8_9 && !is_x,
                 "If METHOD is coded (3, 4, 8 or 9) this field must be coded X."},
                {n.demanding, SEV_ERROR, empcir_demands_x && !is_x,
                 "If EMPCIR is coded (10-14 or 16-17) this field must be coded X."},
                family_first ? family : forbidding,
                family_first ? forbidding : family,
            }},
            other_members(CAREER_FAMILY, self)};
}

constexpr CareerMember career1 = career_member(
    CAREER1, {33314, 33315, 33316, 33317, 33504, 33505}, FIRST_WORDING,
    "If METHOD is coded (6 or 7) this field must be coded X if any of CAREER2, CAREER3, CAREER5, "
    "CAREER9, CAREER10 or CAREER11 or CAREER12 are coded X.");
constexpr CareerMember career2 = career_member(
    CAREER2, {33318, 33319, 33320, 33321, 33507, 33508}, FIRST_WORDING,
    "If METHOD is coded (6 or 7) this field must be coded X if any of CAREER1, CAREER3, CAREER5, "
    "CAREER9, CAREER10, CAREER11 or CAREER12 are coded X.");
constexpr CareerMember career3 = career_member(
    CAREER3, {33322, 33323, 33324, 33325, 33506, 33509}, FIRST_WORDING,
    "If METHOD is coded (6 or 7) this field must be coded X if any of CAREER1, CAREER2, CAREER5, "
    "CAREER9, CAREER10, CAREER11 or CAREER12 are coded X.");
constexpr CareerMember career5 = career_member(
    CAREER5, {33354, 33355, 33356, 33357, 33512, 33513}, FIRST_WORDING,
    "If METHOD is coded (6 or 7) this field must be coded X if any of CAREER1, CAREER2, CAREER3, "
    "CAREER9, CAREER10, CAREER11 or CAREER12 are coded X.");
constexpr CareerMember career9 = career_member(
    CAREER9, {33632, 33633, 33634, 33635, 33636, 33637}, LATER_WORDING,
    "If METHOD is coded (6 or 7) this field must be coded X if any of CAREER1, CAREER2, CAREER3, "
    "CAREER5, CAREER10, CAREER11 or CAREER12 are coded X.");
constexpr CareerMember career10 = career_member(
    CAREER10, {33638, 33639, 33640, 33641, 33642, 33643}, LATER_WORDING,
    "If METHOD is coded (6 or 7) this field must be coded X if any of CAREER1, CAREER2, CAREER3, "
    "CAREER5, CAREER9, CAREER11 or CAREER12 are coded X.");
constexpr CareerMember career11 = career_member(
    CAREER11, {33644, 33645, 33646, 33647, 33649, 33648}, LATER_WORDING,
    "If METHOD is coded (6 or 7) this field must be coded X if any of CAREER1, CAREER2, CAREER3, "
    "CAREER5, CAREER9, CAREER10 or CAREER12 are coded X.",
    LastRules::FAMILY_THEN_FORBIDDING);
constexpr CareerMember career12 = career_member(
    CAREER12, {33650, 33651, 33652, 33653, 33654, 33655}, LATER_WORDING,
    "If METHOD is coded (6 or 7) this field must be coded X if any of CAREER1, CAREER2, CAREER3, "
    "CAREER5, CAREER9, CAREER10 or CAREER11 are coded X.");

// The fixed fields: X, and no rule of their own for an empty value.
constexpr const char* FIXED_X = "This field must be completed with an X.";
constexpr Rule career4_table[] = {{33350, SEV_ERROR, !is_x, FIXED_X}};
constexpr Rule career6_table[] = {{33358, SEV_ERROR, !is_x, FIXED_X}};
constexpr Rule career7_table[] = {{33362, SEV_ERROR, !is_x, FIXED_X}};
constexpr Rule career8_table[] = {{33366, SEV_ERROR, !is_x, FIXED_X}};

}  // namespace

constinit const FieldRules career1_rules = field_rules(CAREER1, career1.table, career1.others);
constinit const FieldRules career2_rules = field_rules(CAREER2, career2.table, career2.others);
constinit const FieldRules career3_rules = field_rules(CAREER3, career3.table, career3.others);
constinit const FieldRules career4_rules = field_rules(CAREER4, career4_table);
constinit const FieldRules career5_rules = field_rules(CAREER5, career5.table, career5.others);
constinit const FieldRules career6_rules = field_rules(CAREER6, career6_table);
constinit const FieldRules career7_rules = field_rules(CAREER7, career7_table);
constinit const FieldRules career8_rules = field_rules(CAREER8, career8_table);
constinit const FieldRules career9_rules = field_rules(CAREER9, career9.table, career9.others);
constinit const FieldRules career10_rules = field_rules(CAREER10, career10.table, career10.others);
constinit const FieldRules career11_rules = field_rules(CAREER11, career11.table, career11.others);
constinit const FieldRules career12_rules = field_rules(CAREER12, career12.table, career12.others);

}  // namespace kavlo
