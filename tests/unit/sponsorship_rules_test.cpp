// The rules of fields 50 to 58: INTENT, EMPCRSE, the five-member EMSPNS family,
// APRJAN and NHSORG.
#include <gtest/gtest.h>

#include <string>

#include "rules/protocol.h"
#include "rules/rule_sets.h"
#include "unit/support.h"

namespace kavlo {
namespace {

constexpr unsigned FAMILY[] = {EMSPNS1, EMSPNS2, EMSPNS3, EMSPNS4, EMSPNS5};

// Each flag's numbers by the condition that reports them, named by their order.
struct Flag {
    unsigned field;
    std::uint32_t empty, list, method, family, course;
};

constexpr Flag flags[] = {
    {EMSPNS1, 33475, 33476, 33477, 33543, 33621},
    {EMSPNS2, 33478, 33479, 33480, 33544, 33622},
    {EMSPNS3, 33481, 33482, 33483, 33545, 33623},
    {EMSPNS4, 33484, 33485, 33486, 33546, 33624},
    {EMSPNS5, 33487, 33488, 33489, 33547, 33625},
};

// The fixture record holds METHOD 1, EMPCIR 01, INTENT 1, EMPCRSE 1, every EMSPNS
// flag 0, APRJAN 1 and NHSORG 2.
TEST(SponsorshipRules, ReportTheFirstRuleBrokenAndNotIgnored) {
    const test::RuleCase cases[] = {
        {"blank INTENT", {{INTENT, ""}}, INTENT, {}, 33469},
        {"blank INTENT, 33469 ignored", {{INTENT, ""}}, INTENT, {33469}, 33470},
        {"unlisted INTENT", {{INTENT, "4"}}, INTENT, {}, 33470},
        {"METHOD 8, INTENT 1", {{METHOD, "8"}}, INTENT, {}, 33471},
        {"METHOD 9, INTENT X", {{METHOD, "9"}, {INTENT, "X"}}, INTENT, {}, 0},
        {"METHOD 3, INTENT 1", {{METHOD, "3"}}, INTENT, {}, 0},

        {"blank EMPCRSE", {{EMPCRSE, ""}}, EMPCRSE, {}, 33472},
        {"unlisted EMPCRSE", {{EMPCRSE, "2"}}, EMPCRSE, {}, 33473},
        {"METHOD 3, EMPCRSE 1", {{METHOD, "3"}}, EMPCRSE, {}, 33474},
        {"METHOD 4, EMPCRSE 0", {{METHOD, "4"}, {EMPCRSE, "0"}}, EMPCRSE, {}, 33474},
        {"METHOD 8, EMPCRSE X", {{METHOD, "8"}, {EMPCRSE, "X"}}, EMPCRSE, {}, 0},
        {"METHOD 5, EMPCRSE 1", {{METHOD, "5"}}, EMPCRSE, {}, 0},

        {"METHOD 1, EMSPNS3 X, EMSPNS1 0", {{EMSPNS3, "X"}}, EMSPNS1, {}, 33543},
        {"METHOD 1, EMSPNS3 X, EMSPNS1 X", {{EMSPNS3, "X"}, {EMSPNS1, "X"}}, EMSPNS1, {}, 0},
        {"METHOD 3, EMSPNS3 X, EMSPNS1 0", {{METHOD, "3"}, {EMSPNS3, "X"}}, EMSPNS1, {}, 33477},
        {"METHOD 3, 33477 ignored", {{METHOD, "3"}, {EMSPNS3, "X"}}, EMSPNS1, {33477}, 0},
        {"METHOD 8, EMSPNS1 1", {{METHOD, "8"}, {EMSPNS1, "1"}}, EMSPNS1, {}, 33477},
        {"METHOD 8, EMSPNS1 1, EMPCRSE 0, 33477 ignored",
         {{METHOD, "8"}, {EMSPNS1, "1"}, {EMSPNS2, "X"}, {EMPCRSE, "0"}}, EMSPNS1, {33477}, 33621},
        {"METHOD 1, EMSPNS3 X, EMPCRSE 0, 33543 ignored", {{EMSPNS3, "X"}, {EMPCRSE, "0"}},
         EMSPNS1, {33543}, 33621},
        {"METHOD 0, EMSPNS3 X", {{METHOD, "0"}, {EMSPNS3, "X"}}, EMSPNS1, {}, 0},
        {"METHOD 1, EMSPNS3 x", {{EMSPNS3, "x"}}, EMSPNS1, {}, 0},
        {"EMPCRSE 0, EMSPNS1 X", {{EMPCRSE, "0"}, {EMSPNS1, "X"}}, EMSPNS1, {}, 0},
        {"EMPCRSE X, EMSPNS1 0", {{EMPCRSE, "X"}}, EMSPNS1, {}, 0},

        {"blank APRJAN", {{APRJAN, ""}}, APRJAN, {}, 33626},
        {"APRJAN X", {{APRJAN, "X"}}, APRJAN, {}, 33627},
        {"METHOD 8, APRJAN 2", {{METHOD, "8"}, {APRJAN, "2"}}, APRJAN, {}, 0},
        {"EMPCIR 10, APRJAN 1", {{EMPCIR, "10"}}, APRJAN, {}, 0},

        {"blank NHSORG", {{NHSORG, ""}}, NHSORG, {}, 33628},
        {"unlisted NHSORG", {{NHSORG, "3"}}, NHSORG, {}, 33629},
        {"METHOD 9, EMPCIR 10, NHSORG 1", {{METHOD, "9"}, {EMPCIR, "10"}, {NHSORG, "1"}}, NHSORG,
         {}, 33630},
        {"the same, 33630 ignored", {{METHOD, "9"}, {EMPCIR, "10"}, {NHSORG, "1"}}, NHSORG,
         {33630}, 33631},
        {"METHOD 2, EMPCIR 16, NHSORG 1", {{METHOD, "2"}, {EMPCIR, "16"}, {NHSORG, "1"}}, NHSORG,
         {}, 33631},
        {"METHOD 2, EMPCIR 15, NHSORG 1", {{METHOD, "2"}, {EMPCIR, "15"}, {NHSORG, "1"}}, NHSORG,
         {}, 0},
        {"EMPCIR 10, NHSORG X", {{EMPCIR, "10"}, {NHSORG, "X"}}, NHSORG, {}, 0},
        {"EMPCIR 01, NHSORG X", {{NHSORG, "X"}}, NHSORG, {}, 0},
    };
    for (const auto& c : cases) {
        const bool warning = c.rule >= 33621 && c.rule <= 33625;
        const Severity expected = c.rule == 0 ? SEV_NONE : warning ? SEV_WARNING : SEV_ERROR;
        {
            const Outcome outcome = test::field_result(c.field, c.values, c.ignored);
            EXPECT_EQ(outcome.rule, c.rule) << c.what;
            EXPECT_EQ(outcome.severity, expected) << c.what;
        }
    }
}

TEST(SponsorshipRules, EachFlagReportsItsOwnNumbers) {
    for (const Flag& f : flags) {
        const unsigned field = f.field;
        const unsigned other = field == EMSPNS5 ? EMSPNS4 : EMSPNS5;
        SCOPED_TRACE(field_table[field].name);
        EXPECT_EQ(test::field_outcome(field, {{field, ""}}), f.empty);
        EXPECT_EQ(test::field_outcome(field, {{field, "2"}}), f.list);
        EXPECT_EQ(test::field_outcome(field, {{field, "0"}, {METHOD, "4"}}), f.method);
        EXPECT_EQ(test::field_outcome(field, {{field, "1"}, {METHOD, "6"}, {other, "X"}}),
                  f.family);
        EXPECT_EQ(test::field_outcome(field, {{field, "X"}, {EMPCRSE, "0"}}), 0u);
    }
}

// Under METHOD 1, 2 or 5 to 7 the flags are X all together or not at all; under
// 3, 4, 8 or 9 each must be X on its own account.
TEST(SponsorshipRules, FlagsAreXTogether) {
    for (const char* method : {"1", "2", "5", "6", "7"}) {
        for (unsigned x_flag : FAMILY) {
            for (const Flag& f : flags) {
                const std::uint32_t expected = f.field == x_flag ? 0 : f.family;
                EXPECT_EQ(test::field_outcome(f.field, {{METHOD, method}, {x_flag, "X"}}), expected)
                    << "METHOD " << method << ", " << field_table[f.field].name << " with "
                    << field_table[x_flag].name << " X";
            }
        }
        for (const Flag& f : flags) {
            EXPECT_EQ(test::field_outcome(f.field, {{METHOD, method},
                                                    {EMSPNS1, "X"},
                                                    {EMSPNS2, "X"},
                                                    {EMSPNS3, "X"},
                                                    {EMSPNS4, "X"},
                                                    {EMSPNS5, "X"},
                                                    {EMPCRSE, "0"}}),
                      0u)
                << "all X, METHOD " << method;
        }
    }
    for (const char* method : {"3", "4", "8", "9"}) {
        for (const Flag& f : flags) {
            const unsigned other = f.field == EMSPNS1 ? EMSPNS2 : EMSPNS1;
            EXPECT_EQ(test::field_outcome(f.field, {{METHOD, method}, {other, "X"}}, {f.method}),
                      0u)
                << "METHOD " << method << " has no family rule";
        }
    }
}

// A course that was not sponsored makes every flag that is not X warn.
TEST(SponsorshipRules, UnsponsoredCourseWarnsOnEveryFlag) {
    for (const Flag& f : flags) {
        {
            const Outcome outcome = test::field_result(f.field, {{EMPCRSE, "0"}});
            EXPECT_EQ(outcome.rule, f.course) << field_table[f.field].name;
            EXPECT_EQ(outcome.severity, SEV_WARNING);
            EXPECT_STREQ(outcome.message, "If EMPCRSE is coded 0, this field should be coded X.");
        }
    }
}

// The family rule reads the four other flags in field order, and its message names
// exactly those; only EMSPNS1's message has a comma after "2".
TEST(SponsorshipRules, FamilyRuleReadsAndNamesTheFourOthers) {
    for (const Flag& f : flags) {
        test::expect_family_rule_reads_and_names_others(FAMILY, f.field, f.family, "EMSPNS[0-9]+");
        std::string message;
        for (const Rule& rule : rules_by_field[f.field]->rules)
            if (rule.number == f.family) message = rule.message;
        const char* opening = f.field == EMSPNS1 ? "If METHOD is coded (1, 2, or 5-7) "
                                                 : "If METHOD is coded (1, 2 or 5-7) ";
        EXPECT_EQ(message.rfind(opening, 0), 0u) << message;
    }
}

TEST(SponsorshipRules, NhsorgMessagesAsWorded) {
    const Outcome list = test::field_result(NHSORG, {{NHSORG, "3"}});
    EXPECT_EQ(list.rule, 33629u);
    EXPECT_STREQ(list.message, "This field must contain a valid code (1, 2, 8 or X)");
    const Outcome method = test::field_result(NHSORG, {{METHOD, "8"}});
    EXPECT_EQ(method.rule, 33630u);
    EXPECT_STREQ(method.message, "If METHOD is (8 or 9) this field must be coded X.");
}

TEST(SponsorshipRules, TheFixtureRecordPassesInEveryLayout) {
    test::expect_fixture_record_passes(INTENT, NHSORG, {INPUT_COMMA, INPUT_TAB, INPUT_FIXED});
}

}  // namespace
}  // namespace kavlo
