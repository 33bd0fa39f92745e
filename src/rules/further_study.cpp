// Fields 33 to 46 and 63: further study. MODSTUDY governs most of them: a leaver
// who studies on (1 or 2) must answer them, one who does not (3) gives the X code.
// SECINT2 to SECINT7 and SECINT9 form a group whose members, under METHOD 6 or 7,
// are X all together or not at all; SECINT1 stands apart with rules on EMPCIR.
#include <array>
#include <cstdint>

#include "rules/rule_sets.h"

namespace kavlo {

namespace {

constexpr const char* COMPLETED = "This field must be completed.";
constexpr const char* METHOD_8_9_X = "If METHOD is coded (8 or 9) this field must be coded X.";
constexpr const char* METHOD_3_4_8_9_X =
    "If METHOD is coded (3, 4, 8 or 9) this field must be coded X.";
constexpr const char* MODSTUDY_3_X = "If MODSTUDY is coded 3 this field must be coded X.";
constexpr const char* FLAG_CODES = "This field must contain a valid code (0, 1 or X).";
constexpr const char* FIXED_X = "This field must be completed with an X.";

constexpr Rule natstudy_table[] = {
    {33402, SEV_ERROR, blank, COMPLETED},
    {33403, SEV_ERROR, !listed, "This field must contain a valid code (1-4 or X)"},
    {33404, SEV_ERROR, method_8_9 && !is_x, METHOD_8_9_X},
    {33405, SEV_ERROR, modstudy_1_2 && is_x,
     "If MODSTUDY is coded (1 or 2) this field must NOT be coded X."},
    {33406, SEV_ERROR, modstudy_3 && !is_x, MODSTUDY_3_X},
};

// PROFSOCT: XXXXX is accepted by name, whatever the list holds.
constexpr Rule profsoct_table[] = {
    {33407, SEV_ERROR, blank, COMPLETED},
    {33408, SEV_ERROR, !listed && !is_x,
     "This field must contain a valid code (see coding manual) or XXXXX."},
    {33409, SEV_ERROR, method_8_9 && !is_x,
     "If METHOD is coded (8 or 9) this field must be coded XXXXX."},
    {33410, SEV_ERROR, modstudy_3 && !is_x, "If MODSTUDY is coded 3 this field must be coded XXXXX."},
};

// An institution of further study may be any institution of INSTID's list as well
// as a code of INSTPROV's own; INSTID's list sees the value cut to INSTPROV's width.
bool not_an_institution(const Subject& s) { return !s.refs.valid_sets[INSTID].contains(s.raw()); }

constexpr Rule instprov_table[] = {
    {33411, SEV_ERROR, blank, COMPLETED},
    {33412, SEV_ERROR, !listed && shape(not_an_institution),
     "This field must contain a valid code (see coding manual), 4921, 4001, 4002, 4003, 4004 or "
     "XXXX."},
    {33413, SEV_ERROR, method_8_9 && !is_x, "If METHOD is coded (8 or 9) this field must be coded XXXX."},
    {33414, SEV_ERROR, modstudy_3 && !is_x, "If MODSTUDY is coded 3 this field must be coded XXXX."},
};

constexpr Rule typequal_table[] = {
    {33415, SEV_ERROR, blank, COMPLETED},
    {33416, SEV_ERROR, !listed, "This field must contain a valid code (01 - 07, 98, or XX)."},
    {33417, SEV_ERROR, method_8_9 && !is_x, "If METHOD is coded (8 or 9) this field must be coded XX."},
    {33418, SEV_ERROR, modstudy_1_2 && is_x,
     "If MODSTUDY is coded (1 or 2) this field must NOT be coded XX."},
    {33419, SEV_ERROR, modstudy_3 && !is_x, "If MODSTUDY is coded 3 this field must be coded XX."},
};


constexpr Rule secint1_table[] = {
    {33420, SEV_ERROR, blank, COMPLETED},
    {33421, SEV_ERROR, !listed, FLAG_CODES},
    {33422, SEV_ERROR, method_3_4_8_9 && !is_x, METHOD_3_4_8_9_X},
    {33555, SEV_ERROR, empcir_demands_x && !is_x,
     "If EMPCIR is coded (10-14 or 16-17) this field must be coded X"},
    {33556, SEV_ERROR, modstudy_3 && !is_x, MODSTUDY_3_X},
    // X for a leaver in study and in work is doubtful rather than wrong: the only
    // warning of these fields.
    {33558, SEV_WARNING, modstudy_1_2 && method_1_2_5 && is_x && empcir_forbids_x,
     "If MODSTUDY is coded (1 or 2) and METHOD is coded (1, 2 or 5)  and EMPCIR is coded (01-03 "
     "or 15) this field should NOT be coded X."},
};

// The group in field order: SECINT9 comes late in the record but is a member.
constexpr unsigned SECINT_GROUP[] = {SECINT2, SECINT3, SECINT4, SECINT5,
                                     SECINT6, SECINT7, SECINT9};

// A member's rule numbers, named by their order in SECINT2.
struct SecintNumbers {
    std::uint32_t empty, list, method, modstudy, forbidding, group;
};

struct SecintMember {
    std::array<Rule, 6> table;
    std::array<unsigned, 6> others;  // what the group rule reads
};

// One member's six rules; group_message names the six others.
constexpr SecintMember secint_member(unsigned self, SecintNumbers n, const char* group_message) {
    return {{{
                {n.empty, SEV_ERROR, blank, COMPLETED},
                {n.list, SEV_ERROR, !listed, FLAG_CODES},
                {n.method, SEV_ERROR, method_3_4_8_9 && !is_x, METHOD_3_4_8_9_X},
                {n.modstudy, SEV_ERROR, modstudy_3 && !is_x, MODSTUDY_3_X},
                {n.forbidding, SEV_ERROR, modstudy_1_2 && method_1_2_5 && is_x,
                 "If MODSTUDY is coded (1 or 2) and METHOD is coded (1, 2 or 5) this field must "
                 "NOT be coded X."},
                {n.group, SEV_ERROR, method_6_7 && member_x && !is_x, group_message},
            }},
            other_members(SECINT_GROUP, self)};
}

constexpr SecintMember secint2 = secint_member(
    SECINT2, {33423, 33424, 33425, 33426, 33527, 33534},
    "If METHOD is coded (6 or 7) this field must be coded X if any of  SECINT3, SECINT4, "
    "SECINT5, SECINT6, SECINT7 or SECINT9 are coded X.");
constexpr SecintMember secint3 = secint_member(
    SECINT3, {33427, 33428, 33429, 33430, 33528, 33535},
    "If METHOD is coded (6 or 7) this field must be coded X if any of SECINT2, SECINT4, "
    "SECINT5, SECINT6, SECINT7 or SECINT9 are coded X.");
constexpr SecintMember secint4 = secint_member(
    SECINT4, {33431, 33432, 33433, 33434, 33529, 33536},
    "If METHOD is coded (6 or 7) this field must be coded X if any of SECINT2, SECINT3, "
    "SECINT5, SECINT6, SECINT7 or SECINT9 are coded X.");
constexpr SecintMember secint5 = secint_member(
    SECINT5, {33435, 33436, 33437, 33438, 33530, 33537},
    "If METHOD is coded (6 or 7) this field must be coded X if any of SECINT2, SECINT3, "
    "SECINT4, SECINT6, SECINT7 or SECINT9 are coded X.");
constexpr SecintMember secint6 = secint_member(
    SECINT6, {33439, 33440, 33441, 33442, 33531, 33538},
    "If METHOD is coded (6 or 7) this field must be coded X if any of SECINT2, SECINT3, "
    "SECINT4, SECINT5, SECINT7 or SECINT9 are coded X.");
constexpr SecintMember secint7 = secint_member(
    SECINT7, {33443, 33444, 33445, 33446, 33532, 33539},
    "If METHOD is coded (6 or 7) this field must be coded X if any of SECINT2, SECINT3, "
    "SECINT4, SECINT5, SECINT6 or SECINT9 are coded X.");
constexpr SecintMember secint9 = secint_member(
    SECINT9, {33656, 33657, 33658, 33659, 33660, 33661},
    "If METHOD is coded (6 or 7) this field must be coded X if any of SECINT2, SECINT3, "
    "SECINT4, SECINT5, SECINT6 or SECINT7 are coded X.");

// The fixed fields: X, and no rule of their own for an empty value.
constexpr Rule secint8_table[] = {{33447, SEV_ERROR, !is_x, FIXED_X}};
constexpr Rule emppaid_table[] = {{33451, SEV_ERROR, !is_x, FIXED_X}};

constexpr Rule fundstdy_table[] = {
    {33452, SEV_ERROR, blank, COMPLETED},
    {33453, SEV_ERROR, !listed, "This field must contain a valid code (1, 2, 4, 5, 8 or X)."},
    {33454, SEV_ERROR, method_8_9 && !is_x, METHOD_8_9_X},
    {33455, SEV_ERROR, modstudy_3 && !is_x, MODSTUDY_3_X},
};

}  // namespace

constinit const FieldRules natstudy_rules = field_rules(NATSTUDY, natstudy_table);
constinit const FieldRules profsoct_rules = field_rules(PROFSOCT, profsoct_table);
constinit const FieldRules instprov_rules = field_rules(INSTPROV, instprov_table);
constinit const FieldRules typequal_rules = field_rules(TYPEQUAL, typequal_table);
constinit const FieldRules secint1_rules = field_rules(SECINT1, secint1_table);
constinit const FieldRules secint2_rules = field_rules(SECINT2, secint2.table, secint2.others);
constinit const FieldRules secint3_rules = field_rules(SECINT3, secint3.table, secint3.others);
constinit const FieldRules secint4_rules = field_rules(SECINT4, secint4.table, secint4.others);
constinit const FieldRules secint5_rules = field_rules(SECINT5, secint5.table, secint5.others);
constinit const FieldRules secint6_rules = field_rules(SECINT6, secint6.table, secint6.others);
constinit const FieldRules secint7_rules = field_rules(SECINT7, secint7.table, secint7.others);
constinit const FieldRules secint8_rules = field_rules(SECINT8, secint8_table);
constinit const FieldRules emppaid_rules = field_rules(EMPPAID, emppaid_table);
constinit const FieldRules fundstdy_rules = field_rules(FUNDSTDY, fundstdy_table);
constinit const FieldRules secint9_rules = field_rules(SECINT9, secint9.table, secint9.others);

}  // namespace kavlo
