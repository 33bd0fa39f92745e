// Fields 64 and 65: the employer's name and industry, both XXXX where there is no
// employer to name.
#include "rules/rule_sets.h"

namespace kavlo {

namespace {

constexpr const char* COMPLETED = "This field must be completed.";

// EMPNAME: any printable text, whatever its message says of alphanumerics; no
// EMPCIR forbids XXXX.
constexpr Rule empname_table[] = {
    {33662, SEV_ERROR, blank, COMPLETED},
    {33663, SEV_ERROR, shape(not_free_text) && !is_x,
     "This field must contain between 1 and 60 alphanumeric characters, or XXXX."},
    {33664, SEV_ERROR, method_8_9 && !is_x,
     "This field must contain XXXX when METHOD is coded (8 or 9)."},
    {33665, SEV_ERROR, empcir_demands_x && !is_x,
     "This field must contain XXXX when EMPCIR is coded (10-14 or 16-17)."},
};

// SIC2007: XXXX passes 33667 only when the list holds it.
constexpr Rule sic2007_table[] = {
    {33666, SEV_ERROR, blank, COMPLETED},
    {33667, SEV_ERROR, !listed,
     "This field must contain a valid entry (see coding manual for list)."},
    {33668, SEV_ERROR, method_8_9 && !is_x,
     "This field must contain XXXX if METHOD is coded (8 or 9)."},
    {33669, SEV_ERROR, empcir_demands_x && !is_x,
     "This field must contain XXXX if EMPCIR is coded (10-14 or 16-17)."},
    {33670, SEV_ERROR, empcir_forbids_x && is_x,
     "This field must NOT contain XXXX if EMPCIR is coded (1-3 or 15)."},
};

}  // namespace

constinit const FieldRules empname_rules = field_rules(EMPNAME, empname_table);
constinit const FieldRules sic2007_rules = field_rules(SIC2007, sic2007_table);

}  // namespace kavlo
