// Fields 50 to 58: whether the leaver meant to work, whether the course was
// employer-sponsored and how (the EMSPNS family), and the health-service employer.
// Under METHOD 1, 2 or 5 to 7 the five EMSPNS flags are X together or not at all.
#include <array>
#include <cstdint>

#include "rules/rule_sets.h"

namespace kavlo {

namespace {

constexpr const char* COMPLETED = "This field must be completed.";
constexpr const char* METHOD_X = "If METHOD is coded (8 or 9) this field must be coded X.";
constexpr const char* METHOD_3_4_8_9_X =
    "If METHOD is coded (3, 4, 8 or 9) this field must be coded X.";
constexpr const char* CODE_0_1_X = "This field must contain a valid code (0, 1 or X).";

constexpr Rule intent_table[] = {
    {33469, SEV_ERROR, blank, COMPLETED},
    {33470, SEV_ERROR, !listed, "This field must contain a valid code (1-3, 9 or X)."},
    {33471, SEV_ERROR, method_8_9 && !is_x, METHOD_X},
};

constexpr Rule empcrse_table[] = {
    {33472, SEV_ERROR, blank, COMPLETED},
    {33473, SEV_ERROR, !listed, CODE_0_1_X},
    {33474, SEV_ERROR, method_3_4_8_9 && !is_x, METHOD_3_4_8_9_X},
};

constexpr unsigned EMSPNS_FAMILY[] = {EMSPNS1, EMSPNS2, EMSPNS3, EMSPNS4, EMSPNS5};

// A flag's rule numbers, named by their order in EMSPNS1.
struct EmspnsNumbers {
    std::uint32_t empty, list, method, family, course;
};

struct EmspnsFlag {
    std::array<Rule, 5> table;
    std::array<unsigned, 4> others;  // what the family rule reads
};


// One flag's five rules; family_message names the four others.
constexpr EmspnsFlag emspns_flag(unsigned self, EmspnsNumbers n, const char* family_message) {
    return {{{
                {n.empty, SEV_ERROR, blank, COMPLETED},
                {n.list, SEV_ERROR, !listed, CODE_0_1_X},
                {n.method, SEV_ERROR, method_3_4_8_9 && !is_x, METHOD_3_4_8_9_X},
                {n.family, SEV_ERROR, method_1_2_5_to_7 && member_x && !is_x, family_message},
                // A course that was not employer-sponsored leaves nothing to say how.
                {n.course, SEV_WARNING, empcrse_0 && !is_x,
                 "If EMPCRSE is coded 0, this field should be coded X."},
            }},
            other_members(EMSPNS_FAMILY, self)};
}

// Only EMSPNS1's family message has a comma after "2".
constexpr EmspnsFlag emspns1 = emspns_flag(
    EMSPNS1, {33475, 33476, 33477, 33543, 33621},
    "If METHOD is coded (1, 2, or 5-7) this field must be coded X if any of EMSPNS2, EMSPNS3, "
    "EMSPNS4, EMSPNS5 are coded X.");
constexpr EmspnsFlag emspns2 = emspns_flag(
    EMSPNS2, {33478, 33479, 33480, 33544, 33622},
    "If METHOD is coded (1, 2 or 5-7) this field must be coded X if any of EMSPNS1, EMSPNS3, "
    "EMSPNS4, EMSPNS5 are coded X.");
constexpr EmspnsFlag emspns3 = emspns_flag(
    EMSPNS3, {33481, 33482, 33483, 33545, 33623},
    "If METHOD is coded (1, 2 or 5-7) this field must be coded X if any of EMSPNS1, EMSPNS2, "
    "EMSPNS4, EMSPNS5 are coded X.");
constexpr EmspnsFlag emspns4 = emspns_flag(
    EMSPNS4, {33484, 33485, 33486, 33546, 33624},
    "If METHOD is coded (1, 2 or 5-7) this field must be coded X if any of EMSPNS1, EMSPNS2, "
    "EMSPNS3, EMSPNS5 are coded X.");
constexpr EmspnsFlag emspns5 = emspns_flag(
    EMSPNS5, {33487, 33488, 33489, 33547, 33625},
    "If METHOD is coded (1, 2 or 5-7) this field must be coded X if any of EMSPNS1, EMSPNS2, "
    "EMSPNS3, EMSPNS4 are coded X.");

// APRJAN: no X code and no other field.
constexpr Rule aprjan_table[] = {
    {33626, SEV_ERROR, blank, COMPLETED},
    {33627, SEV_ERROR, !listed, "This field must contain a valid code (1 or 2)."},
};

// NHSORG: 33629 has no full stop and 33630 no "coded", as the collection words them.
constexpr Rule nhsorg_table[] = {
    {33628, SEV_ERROR, blank, COMPLETED},
    {33629, SEV_ERROR, !listed, "This field must contain a valid code (1, 2, 8 or X)"},
    {33630, SEV_ERROR, method_8_9 && !is_x, "If METHOD is (8 or 9) this field must be coded X."},
    {33631, SEV_ERROR, empcir_demands_x && !is_x,
     "If EMPCIR is coded (10-14 or 16-17) this field must be coded X."},
};

}  // namespace

constinit const FieldRules intent_rules = field_rules(INTENT, intent_table);
constinit const FieldRules empcrse_rules = field_rules(EMPCRSE, empcrse_table);
constinit const FieldRules emspns1_rules = field_rules(EMSPNS1, emspns1.table, emspns1.others);
constinit const FieldRules emspns2_rules = field_rules(EMSPNS2, emspns2.table, emspns2.others);
constinit const FieldRules emspns3_rules = field_rules(EMSPNS3, emspns3.table, emspns3.others);
constinit const FieldRules emspns4_rules = field_rules(EMSPNS4, emspns4.table, emspns4.others);
constinit const FieldRules emspns5_rules = field_rules(EMSPNS5, emspns5.table, emspns5.others);
constinit const FieldRules aprjan_rules = field_rules(APRJAN, aprjan_table);
constinit const FieldRules nhsorg_rules = field_rules(NHSORG, nhsorg_table);

}  // namespace kavlo
