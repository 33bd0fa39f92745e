// Fields 1 to 6: the record, institution and student, and the survey method and
// circumstances on which most later rules depend.
#include "checks/value_checks.h"
#include "rules/rule_sets.h"

namespace kavlo {

namespace {

// Each table pairs a rule number and severity with the condition that makes the rule fire, and
// field_rules at the end binds each table to its field. RECID, INSTID, LRNID and METHOD are judged
// by their own value alone. EMPCIR's rules also read METHOD, and MODSTUDY's read both, through
// facts of the record rather than the fields' text.
constexpr const char* COMPLETED = "This field must be completed.";

// RECID: the kit number.
constexpr Rule recid_table[] = {
    {33326, SEV_ERROR, blank, COMPLETED},
    {33548, SEV_ERROR, shape([](const Subject& s) { return !s.is("05046"); }),
     "The value in this field must be 05046."},
};

// INSTID: a code of its list.
constexpr Rule instid_table[] = {
    {33327, SEV_ERROR, blank, COMPLETED},
    {33328, SEV_ERROR, !listed,
     "This field must contain a valid code as detailed in the coding manual."},
};

// LRNID: thirteen zeros pass the check digit, so they are refused first.
static_assert(field_table[LRNID].length == 13, "the check digit is made for 13 characters");
// check_lrnid_digit returns 0 for a failed test. It is handed the raw characters with the table's
// length, so a changed field width stops the build at the assertion above.
constexpr Rule lrnid_table[] = {
    {33329, SEV_ERROR, blank, COMPLETED},
    {33330, SEV_ERROR, shape([](const Subject& s) { return s.is("0000000000000"); }),
     "This field must not contain all zeros."},
    {33335, SEV_ERROR, shape([](const Subject& s) { return check_lrnid_digit(s.raw(), field_table[LRNID].length) == 0; }),
     "This field must pass the checksum test given in the student record coding manual."},
};

// A METHOD of "0" sets neither method_8_9 nor method_1_7, so the X rules of EMPCIR and MODSTUDY
// stay silent for it.
constexpr Rule method_table[] = {
    {33331, SEV_ERROR, blank, COMPLETED},
    {33332, SEV_ERROR, !listed, "This field must contain a valid code (1 - 9)."},
};

// The last two rules mirror each other: METHOD 8 with EMPCIR 01 fires 33336, METHOD 3 with XX
// fires 33337.
constexpr Rule empcir_table[] = {
    {33333, SEV_ERROR, blank, COMPLETED},
    {33334, SEV_ERROR, !listed, "This field must contain a valid code (01-03 or 10-17 or XX)."},
    {33336, SEV_ERROR, method_8_9 && !is_x, "If METHOD is coded (8 or 9) this field must be coded XX."},
    {33337, SEV_ERROR, method_1_7 && is_x, "If METHOD is coded (1 - 7) this field must NOT be coded XX."},
};

// METHOD 1, EMPCIR 01 and MODSTUDY 1 meet only the condition of 33497, a warning; EMPCIR 02 would
// not.
constexpr Rule modstudy_table[] = {
    {33338, SEV_ERROR, blank, COMPLETED},
    {33339, SEV_ERROR, !listed, "This field must contain a valid code (1 - 3 or X)."},
    {33340, SEV_ERROR, method_8_9 && !is_x, "If METHOD is coded (8 or 9) this field must be coded X."},
    {33341, SEV_ERROR, method_1_7 && is_x, "If METHOD is coded (1 - 7) this field must NOT be coded X."},
    {33497, SEV_WARNING, empcir_01 && shape([](const Subject& s) { return s.is("1"); }),
     "If EMPCIR is coded 01 this field should NOT be coded 1."},
};

}  // namespace

// constinit makes the build fail if a rule set would need initialising at run time, so start-up
// order cannot matter.
constinit const FieldRules recid_rules = field_rules(RECID, recid_table);
constinit const FieldRules instid_rules = field_rules(INSTID, instid_table);
constinit const FieldRules lrnid_rules = field_rules(LRNID, lrnid_table);
constinit const FieldRules method_rules = field_rules(METHOD, method_table);
constinit const FieldRules empcir_rules = field_rules(EMPCIR, empcir_table);
constinit const FieldRules modstudy_rules = field_rules(MODSTUDY, modstudy_table);

}  // namespace kavlo
