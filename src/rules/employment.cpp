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
    {33342, SEV_ERROR, value_blank, COMPLETED},
    {33343, SEV_ERROR, not_free_text_nor_x, FREE_TEXT},
    {33344, SEV_ERROR, method_8_9_not_x, "If METHOD is coded (8 or 9) this field must be coded XXXX."},
    {33498, SEV_ERROR, empcir_demands_x_not_x,
     "If EMPCIR is coded (10-14 or 16-17) this field must be coded XXXX."},
    {33499, SEV_WARNING, empcir_forbids_x_is_x,
     "If EMPCIR is coded (01-03 or 15) this field should NOT be coded XXXX."},
};

// SIC: always XXXX, so an empty value fails the one rule too.
constexpr Rule sic_table[] = {
    {33345, SEV_ERROR, not_x, "This field must be completed with XXXX."},
};

// LOCEMP: a listed country code or a postcode. XXXXXXXX passes 33288 only when a
// list holds it.
constexpr Rule locemp_table[] = {
    {33287, SEV_ERROR, value_blank, COMPLETED},
    {33288, SEV_ERROR, [](const Subject& s) { return !s.listed() && !check_postcode(); },
     "This field must contain a postcode or country code left justified (see coding manual), or "
     "XXXXXXXX. If a postcode is supplied the outward (first) part must be valid. If there is an "
     "inward (second) part of the postcode, it must be a number followed by 2 letters."},
    {33494, SEV_ERROR, method_8_9_not_x,
     "If METHOD is coded (8 or 9) this field must be coded XXXXXXXX."},
    {33495, SEV_ERROR, empcir_forbids_x_is_x,
     "If EMPCIR is coded (01 - 03 or 15) this field must NOT be coded XXXXXXXX."},
    {33496, SEV_ERROR, empcir_demands_x_not_x,
     "If EMPCIR is coded (10-14 or 16-17) this field must be coded XXXXXXXX."},
};

// JOBTITLE: MAKEDO's rules under other numbers; the last message is spaced differently.
constexpr Rule jobtitle_table[] = {
    {33289, SEV_ERROR, value_blank, COMPLETED},
    {33290, SEV_ERROR, not_free_text_nor_x, FREE_TEXT},
    {33291, SEV_ERROR, method_8_9_not_x, "If METHOD is coded (8 or 9) this field must be coded XXXX."},
    {33292, SEV_ERROR, empcir_demands_x_not_x,
     "If EMPCIR is coded (10-14 or 16-17) this field must be coded XXXX."},
    {33500, SEV_WARNING, empcir_forbids_x_is_x,
     "If EMPCIR is coded (01 - 03 or 15) this field should NOT be coded XXXX."},
};

// SOCTRAK: a listed occupation code; XXXXX is accepted whatever the list holds.
constexpr Rule soctrak_table[] = {
    {33293, SEV_ERROR, value_blank, COMPLETED},
    {33294, SEV_ERROR, [](const Subject& s) { return !s.listed() && !s.is_x(); },
     "This field must contain a valid code (see coding manual) or XXXXX."},
    {33295, SEV_ERROR, method_8_9_not_x, "If METHOD is coded (8 or 9) this field must be coded XXXXX."},
    {33296, SEV_ERROR, empcir_forbids_x_is_x,
     "If EMPCIR is coded (01 - 03 or 15) this field must NOT be coded XXXXX."},
    {33297, SEV_ERROR, empcir_demands_x_not_x,
     "If EMPCIR is coded (10-14 or 16-17) this field must be coded XXXXX."},
};

constexpr Rule empsize_table[] = {
    {33298, SEV_ERROR, value_blank, COMPLETED},
    {33299, SEV_ERROR, not_listed, "This field must contain a valid code (1,2,3,8 or X)"},
    {33300, SEV_ERROR, method_8_9_not_x, METHOD_X},
    {33301, SEV_ERROR, empcir_demands_x_not_x, EMPCIR_X},
};

constexpr Rule duration_table[] = {
    {33302, SEV_ERROR, value_blank, COMPLETED},
    {33303, SEV_ERROR, not_listed, "This field must contain a valid code (1 - 6, 8 or X)"},
    {33304, SEV_ERROR, method_8_9_not_x, METHOD_X},
    {33305, SEV_ERROR, empcir_demands_x_not_x, EMPCIR_X},
};

// 33491 is SALARY's only numeric test. The amount rules after it compare the value
// as text, byte by byte, never as a number: they see six digits (or XXXXXX), whose
// text order is their amount order.
bool salary_not_numeric(const Subject& s) {
    return check_numeric_range(SALARY, 0, 999999) == 0 && !s.is_x();
}

// EMPCIR 01 or 02 and an amount of 00 followed by text that sorts before "1000".
bool salary_below_1000(const Subject& s) {
    if (!is_one_of(empcir(), {"01", "02"})) return false;
    if (s.value.substr(0, 2) != "00") return false;
    return s.value.substr(2, 4) < "1000";
}

bool salary_above_75000(const Subject& s) { return s.value.substr(0, 6) > "075000" && !s.is_x(); }

// A value shorter than four characters has no thousands to test and fails.
bool salary_not_whole_thousands(const Subject& s) {
    if (s.is_x()) return false;
    return s.value.size() < 4 || s.value.substr(3, 3) != "000";
}

bool salary_not_nil_for_empcir_15(const Subject& s) {
    return empcir() == "15" && !s.is("000000") && !s.is_x();
}

// SALARY: six digits a year, or XXXXXX, which no EMPCIR forbids.
constexpr Rule salary_table[] = {
    {33490, SEV_ERROR, value_blank, COMPLETED},
    {33491, SEV_ERROR, salary_not_numeric, "This field must contain a numeric value or XXXXXX."},
    {33492, SEV_ERROR, method_8_9_not_x, "If METHOD is coded (8 or 9) this field must be coded XXXXXX."},
    {33493, SEV_ERROR, empcir_demands_x_not_x,
     "If EMPCIR is coded (10-14 or 16-17) this field must be coded XXXXXX."},
    {33501, SEV_ERROR, salary_below_1000,
     "If EMPCIR is coded 01 or 02 this field must NOT be less than 001000."},
    {33285, SEV_WARNING, salary_above_75000,
     "If this field is greater than 075000 per annum, please check if genuine."},
    {33286, SEV_WARNING, salary_not_whole_thousands,
     "This field should be rounded to the nearest 001000."},
    {33502, SEV_WARNING, salary_not_nil_for_empcir_15,
     "If EMPCIR is coded 15 this field should be 000000 or XXXXXX."},
};

constexpr Rule qualreq_table[] = {
    {33306, SEV_ERROR, value_blank, COMPLETED},
    {33307, SEV_ERROR, not_listed, "This field must contain a valid code (3 - 5, 8 or X)"},
    {33308, SEV_ERROR, method_8_9_not_x, METHOD_X},
    {33309, SEV_ERROR, empcir_demands_x_not_x, EMPCIR_X},
};

// EMPIMP: X is also expected, as warnings, under METHOD 3 or 4 and QUALREQ 4 or 8.
constexpr Rule empimp_table[] = {
    {33310, SEV_ERROR, value_blank, COMPLETED},
    {33311, SEV_ERROR, not_listed, "This field must contain a valid code (1 - 3, 8 or X)"},
    {33312, SEV_ERROR, method_8_9_not_x, METHOD_X},
    {33313, SEV_ERROR, empcir_demands_x_not_x, EMPCIR_X},
    {33503, SEV_WARNING, [](const Subject& s) { return is_one_of(method(), {"3", "4"}) && !s.is_x(); },
     "If METHOD is coded (3 or 4) this field should be coded X."},
    {33614, SEV_WARNING,
     [](const Subject& s) { return is_one_of(field_view(QUALREQ), {"4", "8"}) && !s.is_x(); },
     "If QUALREQ is coded (4 or 8) this field should be coded X."},
};

}  // namespace

constinit const FieldRules makedo_rules{7, "XXXX", makedo_table, {}};
constinit const FieldRules sic_rules{8, "XXXX", sic_table, {}};
constinit const FieldRules locemp_rules{9, "XXXXXXXX", locemp_table, {}};
constinit const FieldRules jobtitle_rules{10, "XXXX", jobtitle_table, {}};
constinit const FieldRules soctrak_rules{11, "XXXXX", soctrak_table, {}};
constinit const FieldRules empsize_rules{12, "X", empsize_table, {}};
constinit const FieldRules duration_rules{13, "X", duration_table, {}};
constinit const FieldRules salary_rules{14, "XXXXXX", salary_table, {}};
constinit const FieldRules qualreq_rules{15, "X", qualreq_table, {}};
constinit const FieldRules empimp_rules{16, "X", empimp_table, {}};

}  // namespace kavlo
