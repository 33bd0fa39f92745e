// The rules of fields 25 to 32: JOBFND, PREVEMP and the six-member PREVCAT family.
#include <gtest/gtest.h>

#include "rules/protocol.h"
#include "rules/rule_sets.h"
#include "unit/support.h"

namespace kavlo {
namespace {

constexpr unsigned FAMILY[] = {PREVCAT1, PREVCAT2, PREVCAT3, PREVCAT4, PREVCAT5, PREVCAT6};

// Each flag's numbers by the condition that reports them, named by their order.
struct Flag {
    unsigned field;
    std::uint32_t empty, list, method, demanding, forbidding, family, no_previous;
};

constexpr Flag flags[] = {
    {PREVCAT1, 33378, 33379, 33380, 33381, 33521, 33549, 33615},
    {PREVCAT2, 33382, 33383, 33384, 33385, 33522, 33550, 33616},
    {PREVCAT3, 33386, 33387, 33388, 33389, 33523, 33551, 33617},
    {PREVCAT4, 33390, 33391, 33392, 33393, 33524, 33552, 33618},
    {PREVCAT5, 33394, 33395, 33396, 33397, 33525, 33553, 33619},
    {PREVCAT6, 33398, 33399, 33400, 33401, 33526, 33554, 33620},
};

// The fixture record holds METHOD 1, EMPCIR 01, JOBFND 2, PREVEMP 1, PREVCAT1 1
// and the other flags 0.
TEST(JobSearchRules, ReportTheFirstRuleBrokenAndNotIgnored) {
    const test::RuleCaseWithSeverity cases[] = {
        {"blank JOBFND", {{JOBFND, ""}}, JOBFND, {}, 33370, SEV_ERROR},
        {"blank JOBFND, METHOD 8", {{JOBFND, ""}, {METHOD, "8"}}, JOBFND, {}, 33370, SEV_ERROR},
        {"blank JOBFND, 33370 ignored", {{JOBFND, ""}}, JOBFND, {33370}, 33371, SEV_ERROR},
        {"unlisted JOBFND", {{JOBFND, "0"}}, JOBFND, {}, 33371, SEV_ERROR},
        {"lower-case x", {{JOBFND, "x"}, {METHOD, "8"}}, JOBFND, {}, 33371, SEV_ERROR},
        {"METHOD 8, EMPCIR 10", {{JOBFND, "1"}, {METHOD, "8"}, {EMPCIR, "10"}}, JOBFND, {},
         33372, SEV_ERROR},
        {"METHOD 8, EMPCIR 10, 33372 ignored", {{JOBFND, "1"}, {METHOD, "8"}, {EMPCIR, "10"}},
         JOBFND, {33372}, 33373, SEV_ERROR},
        {"EMPCIR 15 is not demanding", {{EMPCIR, "15"}}, JOBFND, {}, 0, SEV_NONE},

        {"blank PREVEMP", {{PREVEMP, ""}}, PREVEMP, {}, 33374, SEV_ERROR},
        {"unlisted PREVEMP", {{PREVEMP, "5"}}, PREVEMP, {}, 33375, SEV_ERROR},
        {"METHOD 9", {{METHOD, "9"}}, PREVEMP, {}, 33376, SEV_ERROR},
        {"EMPCIR 16", {{EMPCIR, "16"}}, PREVEMP, {}, 33377, SEV_ERROR},
        {"X, EMPCIR 02, METHOD 1", {{PREVEMP, "X"}, {EMPCIR, "02"}}, PREVEMP, {}, 33520,
         SEV_WARNING},
        {"X, EMPCIR 02, METHOD 6", {{PREVEMP, "X"}, {EMPCIR, "02"}, {METHOD, "6"}}, PREVEMP, {},
         0, SEV_NONE},
        {"X, EMPCIR 2, METHOD 1", {{PREVEMP, "X"}, {EMPCIR, "2"}}, PREVEMP, {}, 0, SEV_NONE},

        {"PREVCAT1 X, METHOD 8, PREVEMP 4", {{PREVCAT1, "X"}, {METHOD, "8"}, {PREVEMP, "4"}},
         PREVCAT1, {}, 33615, SEV_ERROR},
        {"PREVCAT1 0, METHOD 8, PREVEMP 4", {{PREVCAT1, "0"}, {METHOD, "8"}, {PREVEMP, "4"}},
         PREVCAT1, {}, 33380, SEV_ERROR},
        {"PREVCAT1 0, PREVEMP 4", {{PREVCAT1, "0"}, {PREVEMP, "4"}}, PREVCAT1, {}, 0, SEV_NONE},
        {"PREVCAT1 X, EMPCIR 10, PREVEMP 4", {{PREVCAT1, "X"}, {EMPCIR, "10"}, {PREVEMP, "4"}},
         PREVCAT1, {}, 33615, SEV_ERROR},
        {"PREVCAT1 1, PREVEMP ' 4'", {{PREVEMP, " 4"}}, PREVCAT1, {}, 0, SEV_NONE},
        {"PREVCAT1 1, METHOD 6, PREVCAT2 X, PREVEMP 4",
         {{METHOD, "6"}, {PREVCAT2, "X"}, {PREVEMP, "4"}}, PREVCAT1, {}, 33549, SEV_ERROR},
        {"the same, 33549 ignored", {{METHOD, "6"}, {PREVCAT2, "X"}, {PREVEMP, "4"}}, PREVCAT1,
         {33549}, 33615, SEV_ERROR},
        {"METHOD 6, EMPCIR 01, PREVCAT3 X", {{METHOD, "6"}, {PREVCAT3, "X"}}, PREVCAT1, {},
         33549, SEV_ERROR},
        {"METHOD 6, PREVCAT1 X, PREVCAT3 X", {{METHOD, "6"}, {PREVCAT1, "X"}, {PREVCAT3, "X"}},
         PREVCAT1, {}, 0, SEV_NONE},
        {"METHOD 6, PREVCAT2 x", {{METHOD, "6"}, {PREVCAT2, "x"}}, PREVCAT1, {}, 0, SEV_NONE},
        {"METHOD 6, EMPCIR 01, PREVEMP 1, no flag X", {{METHOD, "6"}}, PREVCAT1, {}, 0, SEV_NONE},
    };
    test::expect_rule_cases(cases);
}

TEST(JobSearchRules, EachFlagReportsItsOwnNumbers) {
    for (const Flag& f : flags) {
        const unsigned field = f.field;
        const unsigned other = field == PREVCAT1 ? PREVCAT2 : PREVCAT1;
        SCOPED_TRACE(field_table[field].name);
        EXPECT_EQ(test::field_outcome(field, {{field, ""}}), f.empty);
        EXPECT_EQ(test::field_outcome(field, {{field, "2"}}), f.list);
        EXPECT_EQ(test::field_outcome(field, {{field, "0"}, {METHOD, "9"}}), f.method);
        EXPECT_EQ(test::field_outcome(field, {{field, "0"}, {METHOD, "3"}}), 0u);
        EXPECT_EQ(test::field_outcome(field, {{field, "0"}, {EMPCIR, "17"}}), f.demanding);
        EXPECT_EQ(test::field_outcome(field, {{field, "X"}, {METHOD, "2"}, {EMPCIR, "03"}}),
                  f.forbidding);
        EXPECT_EQ(test::field_outcome(field, {{field, "0"}, {METHOD, "7"}, {other, "X"}}),
                  f.family);
        EXPECT_EQ(test::field_outcome(field, {{field, "1"}, {PREVEMP, "4"}}), f.no_previous);
        EXPECT_EQ(test::field_outcome(
                      field, {{field, "X"}, {METHOD, "9"}, {EMPCIR, "XX"}, {PREVEMP, "4"}}),
                  f.no_previous);
    }
}

// Under METHOD 6 or 7 the flags are X all together or not at all.
TEST(JobSearchRules, FlagsAreXTogether) {
    for (const char* method : {"6", "7"}) {
        for (unsigned x_flag : FAMILY) {
            for (const Flag& f : flags) {
                const std::uint32_t expected = f.field == x_flag ? 0 : f.family;
                EXPECT_EQ(test::field_outcome(f.field, {{METHOD, method}, {x_flag, "X"}}), expected)
                    << field_table[f.field].name << " with " << field_table[x_flag].name << " X";
            }
        }
        for (const Flag& f : flags) {
            EXPECT_EQ(test::field_outcome(f.field, {{METHOD, method}}), 0u) << "none X";
            EXPECT_EQ(test::field_outcome(f.field,
                                          {{METHOD, method}, {PREVCAT1, "X"}, {PREVCAT2, "X"},
                                           {PREVCAT3, "X"}, {PREVCAT4, "X"}, {PREVCAT5, "X"},
                                           {PREVCAT6, "X"}}),
                      0u)
                << "all X";
        }
    }
}

// The family rule reads the five other flags in field order, and its message names
// exactly those.
TEST(JobSearchRules, FamilyRuleReadsAndNamesTheFiveOthers) {
    for (const Flag& f : flags)
        test::expect_family_rule_reads_and_names_others(FAMILY, f.field, f.family, "PREVCAT[0-9]+");
}

TEST(JobSearchRules, TheFixtureRecordPassesInBothLayouts) {
    test::expect_fixture_record_passes(JOBFND, PREVCAT6, {INPUT_COMMA, INPUT_FIXED});
}

}  // namespace
}  // namespace kavlo
