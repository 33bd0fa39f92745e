// Fields 7 to 16: the leaver's employment. METHOD and EMPCIR decide whether each
// field must, must not or should not hold its X code.
#include <string_view>

#include "checks/value_checks.h"
#include "rules/rule_sets.h"

namespace kavlo {

namespace {

constexpr const char* COMPLETED = "This field must be completed.";
constexpr const char* FREE_TEXT =
    "This field must be an alphanumeric of between 1 and 60 characters or XXXX.";
constexpr const char* METHOD_X = "If METHOD is coded (8 or 9) this field must be coded X.";
constexpr const char* EMPCIR_X = "If EMPCIR is coded (10-14 or 16-17) this field must be coded X.";

// MAKEDO: what the leaver does, in words.
constexpr Rule makedo_table[] = {
    {33342, SEV_ERROR, blank, COMPLETED},
    {33343, SEV_ERROR, shape(not_free_text) && !is_x, FREE_TEXT},
    {33344, SEV_ERROR, method_8_9 && !is_x, "If METHOD is coded (8 or 9) this field must be coded XXXX."},
    {33498, SEV_ERROR, empcir_demands_x && !is_x,
     "If EMPCIR is coded (10-14 or 16-17) this field must be coded XXXX."},
    {33499, SEV_WARNING, empcir_forbids_x && is_x,
     "If EMPCIR is coded (01-03 or 15) this field should NOT be coded XXXX."},
};

// SIC: always XXXX, so an empty value fails the one rule too.
constexpr Rule sic_table[] = {
    {33345, SEV_ERROR, !is_x, "This field must be completed with XXXX."},
};

// LOCEMP: a listed country code or a postcode. XXXXXXXX passes 33288 only when a
// list holds it.
constexpr Rule locemp_table[] = {
    {33287, SEV_ERROR, blank, COMPLETED},
    {33288, SEV_ERROR, !listed && shape([](const Subject& s) { return !check_postcode(s.raw(), s.refs.postcode_set); }),
     "This field must contain a postcode or country code left justified (see coding manual), or "
     "XXXXXXXX. If a postcode is supplied the outward (first) part must be valid. If there is an "
     "inward (second) part of the postcode, it must be a number followed by 2 letters."},
    {33494, SEV_ERROR, method_8_9 && !is_x,
     "If METHOD is coded (8 or 9) this field must be coded XXXXXXXX."},
    {33495, SEV_ERROR, empcir_forbids_x && is_x,
     "If EMPCIR is coded (01 - 03 or 15) this field must NOT be coded XXXXXXXX."},
    {33496, SEV_ERROR, empcir_demands_x && !is_x,
     "If EMPCIR is coded (10-14 or 16-17) this field must be coded XXXXXXXX."},
};

// JOBTITLE: MAKEDO's rules under other numbers; the last message is spaced differently.
constexpr Rule jobtitle_table[] = {
    {33289, SEV_ERROR, blank, COMPLETED},
    {33290, SEV_ERROR, shape(not_free_text) && !is_x, FREE_TEXT},
    {33291, SEV_ERROR, method_8_9 && !is_x, "If METHOD is coded (8 or 9) this field must be coded XXXX."},
    {33292, SEV_ERROR, empcir_demands_x && !is_x,
     "If EMPCIR is coded (10-14 or 16-17) this field must be coded XXXX."},
    {33500, SEV_WARNING, empcir_forbids_x && is_x,
     "If EMPCIR is coded (01 - 03 or 15) this field should NOT be coded XXXX."},
};

// SOCTRAK: a listed occupation code; XXXXX is accepted whatever the list holds.
constexpr Rule soctrak_table[] = {
    {33293, SEV_ERROR, blank, COMPLETED},
    {33294, SEV_ERROR, !listed && !is_x,
     "This field must contain a valid code (see coding manual) or XXXXX."},
    {33295, SEV_ERROR, method_8_9 && !is_x, "If METHOD is coded (8 or 9) this field must be coded XXXXX."},
    {33296, SEV_ERROR, empcir_forbids_x && is_x,
     "If EMPCIR is coded (01 - 03 or 15) this field must NOT be coded XXXXX."},
    {33297, SEV_ERROR, empcir_demands_x && !is_x,
     "If EMPCIR is coded (10-14 or 16-17) this field must be coded XXXXX."},
};

constexpr Rule empsize_table[] = {
    {33298, SEV_ERROR, blank, COMPLETED},
    {33299, SEV_ERROR, !listed, "This field must contain a valid code (1,2,3,8 or X)"},
    {33300, SEV_ERROR, method_8_9 && !is_x, METHOD_X},
    {33301, SEV_ERROR, empcir_demands_x && !is_x, EMPCIR_X},
};

constexpr Rule duration_table[] = {
    {33302, SEV_ERROR, blank, COMPLETED},
    {33303, SEV_ERROR, !listed, "This field must contain a valid code (1 - 6, 8 or X)"},
    {33304, SEV_ERROR, method_8_9 && !is_x, METHOD_X},
    {33305, SEV_ERROR, empcir_demands_x && !is_x, EMPCIR_X},
};

// 33491 is SALARY's only numeric test. The amount rules after it compare the value
// as text, byte by byte, never as a number: they see six digits (or XXXXXX), whose
// text order is their amount order.
bool salary_not_numeric(const Subject& s) {
    return check_numeric_range(s.value, field_table[SALARY].length, 0, 999999) == 0;
}

// An amount of 00 followed by text that sorts before "1000".
bool salary_below_1000(const Subject& s) {
    if (s.value.substr(0, 2) != "00") return false;
    return s.value.substr(2, 4) < "1000";
}

bool salary_above_75000(const Subject& s) { return s.value.substr(0, 6) > "075000"; }

// A value shorter than four characters has no thousands to test and fails.
bool salary_not_whole_thousands(const Subject& s) {
    return s.value.size() < 4 || s.value.substr(3, 3) != "000";
}

bool salary_not_nil(const Subject& s) { return !s.is("000000"); }

// SALARY: six digits a year, or XXXXXX, which no EMPCIR forbids.
constexpr Rule salary_table[] = {
    {33490, SEV_ERROR, blank, COMPLETED},
    {33491, SEV_ERROR, shape(salary_not_numeric) && !is_x, "This field must contain a numeric value or XXXXXX."},
    {33492, SEV_ERROR, method_8_9 && !is_x, "If METHOD is coded (8 or 9) this field must be coded XXXXXX."},
    {33493, SEV_ERROR, empcir_demands_x && !is_x,
     "If EMPCIR is coded (10-14 or 16-17) this field must be coded XXXXXX."},
    {33501, SEV_ERROR, empcir_01_02 && shape(salary_below_1000),
     "If EMPCIR is coded 01 or 02 this field must NOT be less than 001000."},
    {33285, SEV_WARNING, shape(salary_above_75000) && !is_x,
     "If this field is greater than 075000 per annum, please check if genuine."},
    {33286, SEV_WARNING, !is_x && shape(salary_not_whole_thousands),
     "This field should be rounded to the nearest 001000."},
    {33502, SEV_WARNING, empcir_15 && !is_x && shape(salary_not_nil),
     "If EMPCIR is coded 15 this field should be 000000 or XXXXXX."},
};

constexpr Rule qualreq_table[] = {
    {33306, SEV_ERROR, blank, COMPLETED},
    {33307, SEV_ERROR, !listed, "This field must contain a valid code (3 - 5, 8 or X)"},
    {33308, SEV_ERROR, method_8_9 && !is_x, METHOD_X},
    {33309, SEV_ERROR, empcir_demands_x && !is_x, EMPCIR_X},
};

// EMPIMP: X is also expected, as warnings, under METHOD 3 or 4 and QUALREQ 4 or 8.
constexpr Rule empimp_table[] = {
    {33310, SEV_ERROR, blank, COMPLETED},
    {33311, SEV_ERROR, !listed, "This field must contain a valid code (1 - 3, 8 or X)"},
    {33312, SEV_ERROR, method_8_9 && !is_x, METHOD_X},
    {33313, SEV_ERROR, empcir_demands_x && !is_x, EMPCIR_X},
    {33503, SEV_WARNING, method_3_4 && !is_x,
     "If METHOD is coded (3 or 4) this field should be coded X."},
    {33614, SEV_WARNING,
     qualreq_4_8 && !is_x,
     "If QUALREQ is coded (4 or 8) this field should be coded X."},
};

}  // namespace

constinit const FieldRules makedo_rules = field_rules(MAKEDO, makedo_table);
constinit const FieldRules sic_rules = field_rules(SIC, sic_table);
constinit const FieldRules locemp_rules = field_rules(LOCEMP, locemp_table);
constinit const FieldRules jobtitle_rules = field_rules(JOBTITLE, jobtitle_table);
constinit const FieldRules soctrak_rules = field_rules(SOCTRAK, soctrak_table);
constinit const FieldRules empsize_rules = field_rules(EMPSIZE, empsize_table);
constinit const FieldRules duration_rules = field_rules(DURATION, duration_table);
constinit const FieldRules salary_rules = field_rules(SALARY, salary_table);
constinit const FieldRules qualreq_rules = field_rules(QUALREQ, qualreq_table);
constinit const FieldRules empimp_rules = field_rules(EMPIMP, empimp_table);

}  // namespace kavlo
