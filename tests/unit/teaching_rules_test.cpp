// The rules of fields 47 to 49: TCHEMP, and TEACHSCT and TEACHPHS, which follow it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rules/protocol.h"
#include "unit/support.h"

namespace kavlo {
namespace {

// The fixture record holds METHOD 1, LOCEMP AB1 2CD, TCHEMP 1 and TEACHSCT and
// TEACHPHS X.
const test::RuleCase cases[] = {
    {"blank TCHEMP", {{TCHEMP, ""}}, TCHEMP, {}, 33456},
    {"blank TCHEMP, METHOD 8", {{TCHEMP, ""}, {METHOD, "8"}}, TCHEMP, {}, 33456},
    {"blank TCHEMP, 33456 ignored", {{TCHEMP, ""}}, TCHEMP, {33456}, 33457},
    {"unlisted TCHEMP", {{TCHEMP, "4"}}, TCHEMP, {}, 33457},
    {"lower-case x, METHOD 8", {{TCHEMP, "x"}, {METHOD, "8"}}, TCHEMP, {}, 33457},
    {"METHOD 8, TCHEMP 1", {{METHOD, "8"}}, TCHEMP, {}, 33458},
    {"METHOD 9, TCHEMP 3", {{METHOD, "9"}, {TCHEMP, "3"}}, TCHEMP, {}, 33458},
    {"METHOD 8, TCHEMP X", {{METHOD, "8"}, {TCHEMP, "X"}}, TCHEMP, {}, 0},
    {"METHOD 8, 33458 ignored", {{METHOD, "8"}}, TCHEMP, {33458}, 0},
    {"METHOD 5, TCHEMP X", {{METHOD, "5"}, {TCHEMP, "X"}}, TCHEMP, {}, 33541},
    {"METHOD 1, TCHEMP X", {{TCHEMP, "X"}}, TCHEMP, {}, 33541},
    {"METHOD 7, TCHEMP X", {{METHOD, "7"}, {TCHEMP, "X"}}, TCHEMP, {}, 33541},
    {"METHOD 0, TCHEMP X", {{METHOD, "0"}, {TCHEMP, "X"}}, TCHEMP, {}, 0},
    {"METHOD ' 5', TCHEMP X", {{METHOD, " 5"}, {TCHEMP, "X"}}, TCHEMP, {}, 0},

    {"blank TEACHSCT", {{TEACHSCT, ""}}, TEACHSCT, {}, 33459},
    {"blank TEACHSCT, 33459 ignored", {{TEACHSCT, ""}}, TEACHSCT, {33459}, 33460},
    {"unlisted TEACHSCT", {{TEACHSCT, "5"}}, TEACHSCT, {}, 33460},
    {"METHOD 9, TCHEMP 1, TEACHSCT 2", {{METHOD, "9"}, {TEACHSCT, "2"}}, TEACHSCT, {}, 33461},
    {"the same, 33461 ignored", {{METHOD, "9"}, {TEACHSCT, "2"}}, TEACHSCT, {33461}, 33463},
    {"TCHEMP 9, TEACHSCT 2", {{TCHEMP, "9"}, {TEACHSCT, "2"}}, TEACHSCT, {}, 33463},
    {"TCHEMP 2, TEACHSCT 2", {{TCHEMP, "2"}, {TEACHSCT, "2"}}, TEACHSCT, {}, 33463},
    {"TCHEMP X, TEACHSCT 1", {{TCHEMP, "X"}, {TEACHSCT, "1"}}, TEACHSCT, {}, 33463},
    {"TCHEMP 9, TEACHSCT X", {{TCHEMP, "9"}}, TEACHSCT, {}, 0},
    {"TCHEMP 3, TEACHSCT 2", {{TCHEMP, "3"}, {TEACHSCT, "2"}}, TEACHSCT, {}, 0},
    {"TCHEMP x, TEACHSCT 2", {{TCHEMP, "x"}, {TEACHSCT, "2"}}, TEACHSCT, {}, 0},
    {"blank TCHEMP, TEACHSCT 2", {{TCHEMP, ""}, {TEACHSCT, "2"}}, TEACHSCT, {}, 0},
    {"blank TCHEMP, TEACHSCT X", {{TCHEMP, ""}}, TEACHSCT, {}, 0},

    {"blank TEACHPHS", {{TEACHPHS, ""}}, TEACHPHS, {}, 33464},
    {"blank TEACHPHS, 33464 ignored", {{TEACHPHS, ""}}, TEACHPHS, {33464}, 33465},
    {"unlisted TEACHPHS", {{TEACHPHS, "0"}}, TEACHPHS, {}, 33465},
    {"METHOD 8, TEACHPHS 1", {{METHOD, "8"}, {TEACHPHS, "1"}}, TEACHPHS, {}, 33466},
    {"the same, 33466 ignored", {{METHOD, "8"}, {TEACHPHS, "1"}}, TEACHPHS, {33466}, 33468},
    {"TCHEMP 3, TEACHPHS X", {{TCHEMP, "3"}}, TEACHPHS, {}, 33467},
    {"TCHEMP 3, TEACHPHS X, LOCEMP BT1 2AB", {{TCHEMP, "3"}, {LOCEMP, "BT1 2AB"}}, TEACHPHS, {},
     33467},
    {"TCHEMP 3, TEACHPHS X, LOCEMP 8826", {{TCHEMP, "3"}, {LOCEMP, "8826"}}, TEACHPHS, {}, 33467},
    {"TCHEMP 3, TEACHPHS 4", {{TCHEMP, "3"}, {TEACHPHS, "4"}}, TEACHPHS, {}, 0},
    {"TCHEMP 1, TEACHPHS 2", {{TEACHPHS, "2"}}, TEACHPHS, {}, 33468},
    {"METHOD 8, TCHEMP X, TEACHPHS X", {{METHOD, "8"}, {TCHEMP, "X"}}, TEACHPHS, {}, 0},
    {"blank TCHEMP, TEACHPHS 2", {{TCHEMP, ""}, {TEACHPHS, "2"}}, TEACHPHS, {}, 0},
};

// A row gives a label, the changes made to the fixture record, the field under test, the rules
// ignored and the rule expected, with 0 for none. Ignoring a rule does not end the check, as later
// rules are still tried: with METHOD 9, TCHEMP 1 and TEACHSCT 2 the result is 33461, and 33463
// once 33461 is ignored. The order of the rules therefore matters as much as their conditions.
TEST(TeachingRules, ReportTheFirstRuleBrokenAndNotIgnored) { test::expect_rule_cases(cases); }

// With TCHEMP 3 a TEACHSCT of X is allowed only for a job in Northern Ireland: the
// code 8826, or a LOCEMP that begins BT in the line as it stands.
TEST(TeachingRules, SectorMayBeXOnlyInNorthernIreland) {
    // Each LOCEMP with the rule it must give, 0 where X is allowed. BT needs capitals but nothing
    // after it, so "BT" passes while "B" and "bt1 2ab" do not. 8826 must be the whole code, so
    // 88260 is refused although it begins with the same digits.
    const std::pair<const char*, std::uint32_t> places[] = {
        {"AB1 2CD", 33462}, {"BT1 2AB", 0},     {"BT99", 0},      {"BT", 0},
        {"8826", 0},        {"bt1 2ab", 33462}, {"88260", 33462}, {"B", 33462},
        {"", 33462},        {"XXXXXXXX", 33462},
    };
    std::vector<test::RuleCase> cases;
    // The exception looks at the line as it stands, and that differs with the format, so the ten
    // places are tried in all three formats, thirty cases in all. TEACHSCT is not set because the
    // fixture already holds X.
    for (std::uint32_t format : {INPUT_COMMA, INPUT_TAB, INPUT_FIXED})
        for (const auto& [locemp, rule] : places)
            cases.push_back({std::string("LOCEMP '") + locemp + "'", {{TCHEMP, "3"}, {LOCEMP, locemp}}, TEACHSCT, {},
                             rule, format});
    test::expect_rule_cases(cases);
}

// The two messages differ by one space: the first has two before the 9, the second has one. They
// are compared exactly, so making them alike would fail here.
TEST(TeachingRules, MessagesKeepTheirOwnSpacing) {
    // METHOD stays 1 from the fixture, and 2 is a listed TEACHSCT, so the earlier rules pass and
    // the one about TCHEMP is reached.
    const Outcome sector = test::field_result(TEACHSCT, {{TCHEMP, "9"}, {TEACHSCT, "2"}});
    // The rule is checked before its text, so that a wrong message can be told from a different
    // rule having been reported.
    EXPECT_EQ(sector.rule, 33463u);
    EXPECT_STREQ(sector.message, "If TCHEMP is coded (1, 2,  9 or X) this field must be coded X.");
    // The same situation for the other field: 2 is listed for TEACHPHS and METHOD is 1, which
    // leaves 33468 as the first rule broken.
    const Outcome phase = test::field_result(TEACHPHS, {{TCHEMP, "9"}, {TEACHPHS, "2"}});
    EXPECT_EQ(phase.rule, 33468u);
    EXPECT_STREQ(phase.message, "If TCHEMP is coded (1, 2, 9 or X) this field must be coded X.");
}

}  // namespace
}  // namespace kavlo
