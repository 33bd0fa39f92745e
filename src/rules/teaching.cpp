// Fields 47 to 49: teaching. TCHEMP says whether the leaver teaches; the sector and
// phase must be X unless TCHEMP is 3, and the sector may stay X for a job in
// Northern Ireland.
#include "rules/rule_sets.h"

namespace kavlo {

namespace {

constexpr const char* COMPLETED = "This field must be completed.";
constexpr const char* METHOD_X = "If METHOD is coded (8 or 9) this field must be coded X.";

constexpr Rule tchemp_table[] = {
    {33456, SEV_ERROR, blank, COMPLETED},
    {33457, SEV_ERROR, !listed, "This field must contain a valid code (1, 2, 3, 9 or X)."},
    {33458, SEV_ERROR, method_8_9 && !is_x, METHOD_X},
    {33541, SEV_ERROR, method_1_7 && is_x, "If METHOD is coded (1-7) this field must NOT be coded X."},
};

// TEACHSCT: the sector. The double space in 33463's message is the collection's own.
constexpr Rule teachsct_table[] = {
    {33459, SEV_ERROR, blank, COMPLETED},
    {33460, SEV_ERROR, !listed, "This field must contain a valid code (1-4 or X)."},
    {33461, SEV_ERROR, method_8_9 && !is_x, METHOD_X},
    {33462, SEV_ERROR, tchemp_3 && !locemp_in_ni && is_x,
     "If TCHEMP is coded 3 this field must NOT be coded X, except where LOCEMP is in Northern "
     "Ireland."},
    {33463, SEV_ERROR, tchemp_1_2_9_x && !is_x,
     "If TCHEMP is coded (1, 2,  9 or X) this field must be coded X."},
};

// TEACHPHS: the phase, with no exception for Northern Ireland.
constexpr Rule teachphs_table[] = {
    {33464, SEV_ERROR, blank, COMPLETED},
    {33465, SEV_ERROR, !listed, "This field must contain a valid code (1-4 or X)."},
    {33466, SEV_ERROR, method_8_9 && !is_x, METHOD_X},
    {33467, SEV_ERROR, tchemp_3 && is_x,
     "If TCHEMP is coded 3 this field must NOT be coded X."},
    {33468, SEV_ERROR, tchemp_1_2_9_x && !is_x,
     "If TCHEMP is coded (1, 2, 9 or X) this field must be coded X."},
};

}  // namespace

constinit const FieldRules tchemp_rules = field_rules(TCHEMP, tchemp_table);
constinit const FieldRules teachsct_rules = field_rules(TEACHSCT, teachsct_table);
constinit const FieldRules teachphs_rules = field_rules(TEACHPHS, teachphs_table);

}  // namespace kavlo
