// The career-impact flags: how their conditions read the governing fields, and the
// four fixed fields. The eight-member family's own rules are tried with the other
// families' (family_rules_test.cpp).
#include <gtest/gtest.h>

#include <vector>

#include "rules/protocol.h"
#include "unit/support.h"

namespace kavlo {
namespace {

// The fixture record holds METHOD 1, EMPCIR 01 and no family member X.
TEST(CareerRules, ConditionsReadTheGoverningFieldsExactly) {
    // Governing fields are matched as exact text: METHOD 3 with CAREER1 0 breaks 33316, while
    // METHOD ' 3' breaks nothing, and EMPCIR 1 does not stand in for 01. The last number in a row
    // is the rule expected, 0 for none, and the braces before it hold the ignored rules. The rows
    // with METHOD 8 and EMPCIR 10 walk the order: 33634 first, 33635 once that is ignored, then 0
    // with both ignored.
    const test::RuleCase cases[] = {
        {"METHOD 3, CAREER1 0", {{METHOD, "3"}, {CAREER1, "0"}}, CAREER1, {}, 33316},
        {"METHOD ' 3', CAREER1 0", {{METHOD, " 3"}, {CAREER1, "0"}}, CAREER1, {}, 0},
        {"METHOD 1, EMPCIR 01, CAREER2 X", {{CAREER2, "X"}}, CAREER2, {}, 33507},
        {"METHOD 1, EMPCIR 01, CAREER2 0", {{CAREER2, "0"}}, CAREER2, {}, 0},
        {"METHOD 1, EMPCIR 1, CAREER2 X", {{EMPCIR, "1"}, {CAREER2, "X"}}, CAREER2, {}, 0},
        {"METHOD 6, EMPCIR 01, CAREER2 X", {{METHOD, "6"}, {CAREER2, "X"}}, CAREER2, {}, 0},
        {"METHOD 7, CAREER12 X, CAREER11 0", {{METHOD, "7"}, {CAREER12, "X"}, {CAREER11, "0"}},
         CAREER11, {}, 33648},
        {"METHOD 2, EMPCIR 03, CAREER11 X", {{METHOD, "2"}, {EMPCIR, "03"}, {CAREER11, "X"}},
         CAREER11, {}, 33649},
        {"METHOD 1, EMPCIR XX, CAREER9 X", {{EMPCIR, "XX"}, {CAREER9, "X"}}, CAREER9, {}, 0},
        {"METHOD 1, EMPCIR XX, CAREER9 0", {{EMPCIR, "XX"}, {CAREER9, "0"}}, CAREER9, {}, 0},
        {"METHOD 6, CAREER2 x", {{METHOD, "6"}, {CAREER2, "x"}}, CAREER1, {}, 0},
        {"METHOD 6, CAREER4 to 8 X only", {{METHOD, "6"}}, CAREER1, {}, 0},

        {"METHOD 8 and EMPCIR 10: METHOD first",
         {{METHOD, "8"}, {EMPCIR, "10"}, {CAREER9, "1"}}, CAREER9, {}, 33634},
        {"the same, 33634 ignored", {{METHOD, "8"}, {EMPCIR, "10"}, {CAREER9, "1"}}, CAREER9,
         {33634}, 33635},
        {"the same, both ignored", {{METHOD, "8"}, {EMPCIR, "10"}, {CAREER9, "1"}}, CAREER9,
         {33634, 33635}, 0},
        {"blank CAREER1, 33314 ignored", {{CAREER1, ""}}, CAREER1, {33314}, 33315},
    };
    test::expect_rule_cases(cases);
}

// CAREER4, 6, 7 and 8 hold X whatever the record says.
TEST(CareerRules, FixedFieldsMustHoldX) {
    // Each field is paired with the one rule number it can report here; the loop below builds six
    // cases for each of the four fields, 24 in all.
    const std::pair<unsigned, std::uint32_t> fixed[] = {
        {CAREER4, 33350}, {CAREER6, 33358}, {CAREER7, 33362}, {CAREER8, 33366}};
    std::vector<test::RuleCase> cases;
    for (const auto& [field, rule] : fixed) {
        // Blank, x and 0 must report the same number, so X is matched by case and a blank has no
        // separate rule.
        cases.push_back({"blank", {{field, ""}}, field, {}, rule});
        cases.push_back({"lower-case x", {{field, "x"}}, field, {}, rule});
        cases.push_back({"0", {{field, "0"}}, field, {}, rule});
        // Ignoring the rule gives 0, not a following rule as blank CAREER1 does with 33314
        // ignored.
        cases.push_back({"blank, the rule ignored", {{field, ""}}, field, {rule}, 0});
        // The field itself is not set in these last two rows: it keeps the fixture's X, and only
        // the governing fields change.
        cases.push_back({"X, METHOD 8, EMPCIR XX", {{METHOD, "8"}, {EMPCIR, "XX"}}, field, {}, 0});
        cases.push_back({"X, METHOD 6, CAREER1 X", {{METHOD, "6"}, {CAREER1, "X"}}, field, {}, 0});
    }
    test::expect_rule_cases(cases);
}

}  // namespace
}  // namespace kavlo
