// Fields 25 to 32: how the job was found and what the leaver did before it. The
// six PREVCAT flags form a family like the career flags, and a PREVEMP of 4 forces
// every flag to 0.
#include <array>
#include <cstdint>

#include "rules/rule_sets.h"

namespace kavlo {

namespace {

// The text must outlive every reported outcome, because Rule and Outcome copy only the pointer;
// string literals last for the whole run.
constexpr const char* COMPLETED = "This field must be completed.";
constexpr const char* METHOD_X = "If METHOD is coded (8 or 9) this field must be coded X.";
constexpr const char* EMPCIR_X = "If EMPCIR is coded (10-14 or 16-17) this field must be coded X.";

// Row order decides which number is reported. A listed value "1" with METHOD 8 and EMPCIR 10 meets
// both of the last two conditions, and 33372 wins; 33373 is reached only if 33372 is ignored.
// field_rules checks which numbers are present, not their order, so a reordering still builds.
constexpr Rule jobfnd_table[] = {
    {33370, SEV_ERROR, blank, COMPLETED},
    {33371, SEV_ERROR, !listed, "This field must contain a valid code (1 - 9, or X)"},
    {33372, SEV_ERROR, method_8_9 && !is_x, METHOD_X},
    {33373, SEV_ERROR, empcir_demands_x && !is_x, EMPCIR_X},
};

// 33520 needs the X code while the two rows above it need its absence, so it never competes with
// them. With METHOD 1 and EMPCIR 01, a listed "X" falls through to it and gives a warning.
constexpr Rule prevemp_table[] = {
    {33374, SEV_ERROR, blank, COMPLETED},
    {33375, SEV_ERROR, !listed, "This field must contain a valid code (1 - 4, or X)"},
    {33376, SEV_ERROR, method_8_9 && !is_x, METHOD_X},
    {33377, SEV_ERROR, empcir_demands_x && !is_x, EMPCIR_X},
    {33520, SEV_WARNING, empcir_forbids_x && method_1_2_5 && is_x,
     "If EMPCIR is coded (01 - 03 or 15) and METHOD is coded (1, 2 or 5) this field should NOT be "
     "coded X."},
};

// other_members keeps this order. A seventh flag would also need a larger PrevcatFlag::others,
// whose size is one less than the family's.
constexpr unsigned PREVCAT_FAMILY[] = {PREVCAT1, PREVCAT2, PREVCAT3,
                                       PREVCAT4, PREVCAT5, PREVCAT6};

// A flag's rule numbers, named by their order in PREVCAT1.
struct PrevcatNumbers {
    // The initialisers below are positional. Two numbers swapped within one flag still pass
    // field_rules, but each would then be reported for the other's condition.
    std::uint32_t empty, list, method, demanding, forbidding, family, no_previous;
};

// Owns the arrays that FieldRules only views through spans, so an instance needs static storage.
struct PrevcatFlag {
    std::array<Rule, 7> table;
    std::array<unsigned, 5> others;  // what the family rule reads
};

// Tried whatever METHOD and EMPCIR hold.
bool not_0(const Subject& s) { return !s.is("0"); }

// One flag's seven rules; family_message names the five others.
constexpr PrevcatFlag prevcat_flag(unsigned self, PrevcatNumbers n, const char* family_message) {
    // The family row reads the other five flags, never this one: with METHOD 6, PREVCAT2 "X" and
    // PREVCAT1 "1", PREVCAT1 breaks it and PREVCAT2 does not. The last row needs a shape test
    // because no fact bit records the value "0". A blank also passes not_0, but the blank row
    // comes first and is reported instead.
    return {{{
                {n.empty, SEV_ERROR, blank, COMPLETED},
                {n.list, SEV_ERROR, !listed, "This field must contain a valid code (0, 1 or X)"},
                {n.method, SEV_ERROR, method_8_9 && !is_x, METHOD_X},
                {n.demanding, SEV_ERROR, empcir_demands_x && !is_x, EMPCIR_X},
                {n.forbidding, SEV_ERROR, empcir_forbids_x && method_1_2_5 && is_x,
                 "If EMPCIR is coded (01 - 03 or 15) and METHOD is coded (1, 2 or 5) this field "
                 "must NOT be coded X."},
                {n.family, SEV_ERROR, method_6_7 && member_x && !is_x, family_message},
                {n.no_previous, SEV_ERROR, prevemp_4 && shape(not_0),
                 "IF PREVEMP is coded 4, this field must be coded 0."},
            }},
            other_members(PREVCAT_FAMILY, self)};
}

// The message repeats by hand the five members that other_members computes, and nothing checks
// that the two agree.
constexpr PrevcatFlag prevcat1 = prevcat_flag(
    PREVCAT1, {33378, 33379, 33380, 33381, 33521, 33549, 33615},
    "If METHOD is coded (6 or 7) this field must be coded X if any of PREVCAT2, PREVCAT3, "
    "PREVCAT4, PREVCAT5 or PREVCAT6 are coded X.");
constexpr PrevcatFlag prevcat2 = prevcat_flag(
    PREVCAT2, {33382, 33383, 33384, 33385, 33522, 33550, 33616},
    "If METHOD is coded (6 or 7) this field must be coded X if any of PREVCAT1, PREVCAT3, "
    "PREVCAT4, PREVCAT5 or PREVCAT6 are coded X.");
constexpr PrevcatFlag prevcat3 = prevcat_flag(
    PREVCAT3, {33386, 33387, 33388, 33389, 33523, 33551, 33617},
    "If METHOD is coded (6 or 7) this field must be coded X if any of PREVCAT1, PREVCAT2, "
    "PREVCAT4, PREVCAT5 or PREVCAT6 are coded X.");
constexpr PrevcatFlag prevcat4 = prevcat_flag(
    PREVCAT4, {33390, 33391, 33392, 33393, 33524, 33552, 33618},
    "If METHOD is coded (6 or 7) this field must be coded X if any of PREVCAT1, PREVCAT2, "
    "PREVCAT3, PREVCAT5 or PREVCAT6 are coded X.");
constexpr PrevcatFlag prevcat5 = prevcat_flag(
    PREVCAT5, {33394, 33395, 33396, 33397, 33525, 33553, 33619},
    "If METHOD is coded (6 or 7) this field must be coded X if any of PREVCAT1, PREVCAT2, "
    "PREVCAT3, PREVCAT4 or PREVCAT6 are coded X.");
constexpr PrevcatFlag prevcat6 = prevcat_flag(
    PREVCAT6, {33398, 33399, 33400, 33401, 33526, 33554, 33620},
    "If METHOD is coded (6 or 7) this field must be coded X if any of PREVCAT1, PREVCAT2, "
    "PREVCAT3, PREVCAT4 or PREVCAT5 are coded X.");

}  // namespace

// With no members given, the span stays empty and the field belongs to no family.
constinit const FieldRules jobfnd_rules = field_rules(JOBFND, jobfnd_table);
constinit const FieldRules prevemp_rules = field_rules(PREVEMP, prevemp_table);
// Passing the others is what makes member_x work: with an empty span it would never hold and the
// family rule could not fire. Pairing a field with another flag's table stops the build, since the
// numbers would not match its row.
constinit const FieldRules prevcat1_rules = field_rules(PREVCAT1, prevcat1.table, prevcat1.others);
constinit const FieldRules prevcat2_rules = field_rules(PREVCAT2, prevcat2.table, prevcat2.others);
constinit const FieldRules prevcat3_rules = field_rules(PREVCAT3, prevcat3.table, prevcat3.others);
constinit const FieldRules prevcat4_rules = field_rules(PREVCAT4, prevcat4.table, prevcat4.others);
constinit const FieldRules prevcat5_rules = field_rules(PREVCAT5, prevcat5.table, prevcat5.others);
constinit const FieldRules prevcat6_rules = field_rules(PREVCAT6, prevcat6.table, prevcat6.others);

}  // namespace kavlo
