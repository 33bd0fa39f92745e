// The rules of fields 25 and 26, JOBFND and PREVEMP, and those PREVCAT1 is tried by
// that read PREVEMP and the other flags. The six-member PREVCAT family's own rules
// are tried with the other families' (family_rules_test.cpp).
#include <gtest/gtest.h>

#include "rules/protocol.h"
#include "unit/support.h"

namespace kavlo {
namespace {

// The fixture record holds METHOD 1, EMPCIR 01, JOBFND 2, PREVEMP 1, PREVCAT1 1
// and the other flags 0.
TEST(JobSearchRules, ReportTheFirstRuleBrokenAndNotIgnored) {
    // Each row gives a label, the changes made to the fixture record, the field that is tried, the
    // rules ignored and the rule expected, 0 for none. The order of the rules shows in rows that
    // differ only in what they ignore: a blank JOBFND gives 33370, and 33371 once 33370 is
    // ignored, because a blank is not a listed code either. Values count as exact text: with
    // PREVEMP X and METHOD 1, EMPCIR 02 breaks 33520 but EMPCIR 2 does not.
    const test::RuleCase cases[] = {
        {"blank JOBFND", {{JOBFND, ""}}, JOBFND, {}, 33370},
        {"blank JOBFND, METHOD 8", {{JOBFND, ""}, {METHOD, "8"}}, JOBFND, {}, 33370},
        {"blank JOBFND, 33370 ignored", {{JOBFND, ""}}, JOBFND, {33370}, 33371},
        {"unlisted JOBFND", {{JOBFND, "0"}}, JOBFND, {}, 33371},
        {"lower-case x", {{JOBFND, "x"}, {METHOD, "8"}}, JOBFND, {}, 33371},
        {"METHOD 8, EMPCIR 10", {{JOBFND, "1"}, {METHOD, "8"}, {EMPCIR, "10"}}, JOBFND, {},
         33372},
        {"METHOD 8, EMPCIR 10, 33372 ignored", {{JOBFND, "1"}, {METHOD, "8"}, {EMPCIR, "10"}},
         JOBFND, {33372}, 33373},
        {"EMPCIR 15 is not demanding", {{EMPCIR, "15"}}, JOBFND, {}, 0},

        {"blank PREVEMP", {{PREVEMP, ""}}, PREVEMP, {}, 33374},
        {"unlisted PREVEMP", {{PREVEMP, "5"}}, PREVEMP, {}, 33375},
        {"METHOD 9", {{METHOD, "9"}}, PREVEMP, {}, 33376},
        {"EMPCIR 16", {{EMPCIR, "16"}}, PREVEMP, {}, 33377},
        {"X, EMPCIR 02, METHOD 1", {{PREVEMP, "X"}, {EMPCIR, "02"}}, PREVEMP, {}, 33520},
        {"X, EMPCIR 02, METHOD 6", {{PREVEMP, "X"}, {EMPCIR, "02"}, {METHOD, "6"}}, PREVEMP, {},
         0},
        {"X, EMPCIR 2, METHOD 1", {{PREVEMP, "X"}, {EMPCIR, "2"}}, PREVEMP, {}, 0},

        {"PREVCAT1 X, METHOD 8, PREVEMP 4", {{PREVCAT1, "X"}, {METHOD, "8"}, {PREVEMP, "4"}},
         PREVCAT1, {}, 33615},
        {"PREVCAT1 0, METHOD 8, PREVEMP 4", {{PREVCAT1, "0"}, {METHOD, "8"}, {PREVEMP, "4"}},
         PREVCAT1, {}, 33380},
        {"PREVCAT1 0, PREVEMP 4", {{PREVCAT1, "0"}, {PREVEMP, "4"}}, PREVCAT1, {}, 0},
        {"PREVCAT1 X, EMPCIR 10, PREVEMP 4", {{PREVCAT1, "X"}, {EMPCIR, "10"}, {PREVEMP, "4"}},
         PREVCAT1, {}, 33615},
        {"PREVCAT1 1, PREVEMP ' 4'", {{PREVEMP, " 4"}}, PREVCAT1, {}, 0},
        {"PREVCAT1 1, METHOD 6, PREVCAT2 X, PREVEMP 4",
         {{METHOD, "6"}, {PREVCAT2, "X"}, {PREVEMP, "4"}}, PREVCAT1, {}, 33549},
        {"the same, 33549 ignored", {{METHOD, "6"}, {PREVCAT2, "X"}, {PREVEMP, "4"}}, PREVCAT1,
         {33549}, 33615},
        {"METHOD 6, EMPCIR 01, PREVCAT3 X", {{METHOD, "6"}, {PREVCAT3, "X"}}, PREVCAT1, {},
         33549},
        {"METHOD 6, PREVCAT1 X, PREVCAT3 X", {{METHOD, "6"}, {PREVCAT1, "X"}, {PREVCAT3, "X"}},
         PREVCAT1, {}, 0},
        {"METHOD 6, PREVCAT2 x", {{METHOD, "6"}, {PREVCAT2, "x"}}, PREVCAT1, {}, 0},
        {"METHOD 6, EMPCIR 01, PREVEMP 1, no flag X", {{METHOD, "6"}}, PREVCAT1, {}, 0},
    };
    // The rows expecting 0 mark where a rule stops, so they matter as much as the others. METHOD 6
    // with PREVCAT3 X breaks 33549, but setting PREVCAT1 to X as well gives 0. PREVCAT1 0 with
    // PREVEMP 4 breaks 33380 under METHOD 8 and nothing under the fixture's METHOD 1. When a
    // condition changes, keep both sides of its boundary in the table.
    test::expect_rule_cases(cases);
}

}  // namespace
}  // namespace kavlo
