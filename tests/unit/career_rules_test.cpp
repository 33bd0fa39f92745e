// The career-impact flags: the eight-member family and the four fixed fields.
#include <gtest/gtest.h>

#include <vector>

#include "rules/protocol.h"
#include "rules/rule_sets.h"
#include "unit/support.h"

namespace kavlo {
namespace {

constexpr unsigned FAMILY[] = {CAREER1, CAREER2, CAREER3, CAREER5,
                               CAREER9, CAREER10, CAREER11, CAREER12};

// Each member's numbers by the condition that reports them, named by their order
// in CAREER1 (empty, list, method, demanding, forbidding, family).
struct Member {
    unsigned field;
    std::uint32_t empty, list, method, demanding, forbidding, family;
};

constexpr Member members[] = {
    {CAREER1, 33314, 33315, 33316, 33317, 33504, 33505},
    {CAREER2, 33318, 33319, 33320, 33321, 33507, 33508},
    {CAREER3, 33322, 33323, 33324, 33325, 33506, 33509},
    {CAREER5, 33354, 33355, 33356, 33357, 33512, 33513},
    {CAREER9, 33632, 33633, 33634, 33635, 33636, 33637},
    {CAREER10, 33638, 33639, 33640, 33641, 33642, 33643},
    {CAREER11, 33644, 33645, 33646, 33647, 33649, 33648},
    {CAREER12, 33650, 33651, 33652, 33653, 33654, 33655},
};

// The fixture record holds METHOD 1, EMPCIR 01 and no family member X.
TEST(CareerRules, EachMemberReportsItsOwnNumbers) {
    for (const Member& m : members) {
        const unsigned f = m.field;
        const unsigned other = f == CAREER1 ? CAREER2 : CAREER1;
        SCOPED_TRACE(field_table[f].name);
        EXPECT_EQ(test::field_outcome(f, {{f, ""}}), m.empty);
        EXPECT_EQ(test::field_outcome(f, {{f, "2"}}), m.list);
        EXPECT_EQ(test::field_outcome(f, {{f, "x"}}), m.list);
        EXPECT_EQ(test::field_outcome(f, {{f, "0"}, {METHOD, "4"}}), m.method);
        EXPECT_EQ(test::field_outcome(f, {{f, "0"}, {EMPCIR, "10"}}), m.demanding);
        EXPECT_EQ(test::field_outcome(f, {{f, "X"}, {METHOD, "5"}, {EMPCIR, "15"}}), m.forbidding);
        {
            const Outcome outcome = test::field_result(f, {{f, "1"}, {METHOD, "6"}, {other, "X"}});
            EXPECT_EQ(outcome.rule, m.family);
            EXPECT_EQ(outcome.severity, SEV_ERROR);
        }
        EXPECT_EQ(test::field_outcome(f, {{f, "X"}, {METHOD, "3"}}), 0u);
    }
}

TEST(CareerRules, ConditionsReadTheGoverningFieldsExactly) {
    const struct {
        const char* what;
        test::Overrides values;
        unsigned field;
        std::uint32_t rule;
    } cases[] = {
        {"METHOD 3, CAREER1 0", {{METHOD, "3"}, {CAREER1, "0"}}, CAREER1, 33316},
        {"METHOD ' 3', CAREER1 0", {{METHOD, " 3"}, {CAREER1, "0"}}, CAREER1, 0},
        {"METHOD 1, EMPCIR 01, CAREER2 X", {{CAREER2, "X"}}, CAREER2, 33507},
        {"METHOD 1, EMPCIR 01, CAREER2 0", {{CAREER2, "0"}}, CAREER2, 0},
        {"METHOD 1, EMPCIR 1, CAREER2 X", {{EMPCIR, "1"}, {CAREER2, "X"}}, CAREER2, 0},
        {"METHOD 6, EMPCIR 01, CAREER2 X", {{METHOD, "6"}, {CAREER2, "X"}}, CAREER2, 0},
        {"METHOD 7, CAREER12 X, CAREER11 0", {{METHOD, "7"}, {CAREER12, "X"}, {CAREER11, "0"}},
         CAREER11, 33648},
        {"METHOD 2, EMPCIR 03, CAREER11 X", {{METHOD, "2"}, {EMPCIR, "03"}, {CAREER11, "X"}},
         CAREER11, 33649},
        {"METHOD 1, EMPCIR XX, CAREER9 X", {{EMPCIR, "XX"}, {CAREER9, "X"}}, CAREER9, 0},
        {"METHOD 1, EMPCIR XX, CAREER9 0", {{EMPCIR, "XX"}, {CAREER9, "0"}}, CAREER9, 0},
        {"METHOD 6, CAREER2 x", {{METHOD, "6"}, {CAREER2, "x"}}, CAREER1, 0},
        {"METHOD 6, CAREER4 to 8 X only", {{METHOD, "6"}}, CAREER1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(test::field_outcome(c.field, c.values), c.rule) << c.what;
}

TEST(CareerRules, TheFirstRuleBrokenAndNotIgnoredWins) {
    const test::Overrides values = {{METHOD, "8"}, {EMPCIR, "10"}, {CAREER9, "1"}};
    EXPECT_EQ(test::field_outcome(CAREER9, values), 33634u);
    EXPECT_EQ(test::field_outcome(CAREER9, values, {33634}), 33635u);
    EXPECT_EQ(test::field_outcome(CAREER9, values, {33634, 33635}), 0u);
    EXPECT_EQ(test::field_outcome(CAREER1, {{CAREER1, ""}}, {33314}), 33315u);
}

// Under METHOD 6 or 7 the members are X all together or not at all: with one
// member X, every other member fails its family rule.
TEST(CareerRules, FamilyMembersAreXTogether) {
    for (const char* method : {"6", "7"}) {
        for (unsigned x_member : FAMILY) {
            for (const Member& m : members) {
                const std::uint32_t expected = m.field == x_member ? 0 : m.family;
                EXPECT_EQ(test::field_outcome(m.field, {{METHOD, method}, {x_member, "X"}}),
                          expected)
                    << field_table[m.field].name << " with " << field_table[x_member].name << " X";
            }
        }
        for (const Member& m : members) {
            EXPECT_EQ(test::field_outcome(m.field, {{METHOD, method}}), 0u) << "none X";
            EXPECT_EQ(test::field_outcome(m.field,
                                          {{METHOD, method}, {CAREER1, "X"}, {CAREER2, "X"},
                                           {CAREER3, "X"}, {CAREER5, "X"}, {CAREER9, "X"},
                                           {CAREER10, "X"}, {CAREER11, "X"}, {CAREER12, "X"}}),
                      0u)
                << "all X";
        }
    }
}

// The family rule reads the seven other members in field order, and its message
// names exactly those.
TEST(CareerRules, FamilyRuleReadsAndNamesTheSevenOthers) {
    for (const Member& m : members)
        test::expect_family_rule_reads_and_names_others(FAMILY, m.field, m.family, "CAREER[0-9]+");
}

// The two rules exclude each other, so only the table shows CAREER11's order.
TEST(CareerRules, Career11TriesItsFamilyRuleBeforeItsForbiddingRule) {
    std::vector<std::uint32_t> order;
    for (const Rule& rule : career11_rules.rules) order.push_back(rule.number);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{33644, 33645, 33646, 33647, 33648, 33649}));
    order.clear();
    for (const Rule& rule : career12_rules.rules) order.push_back(rule.number);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{33650, 33651, 33652, 33653, 33654, 33655}));
}

TEST(CareerRules, FixedFieldsMustHoldX) {
    const std::pair<unsigned, std::uint32_t> fixed[] = {
        {CAREER4, 33350}, {CAREER6, 33358}, {CAREER7, 33362}, {CAREER8, 33366}};
    for (const auto& [field, rule] : fixed) {
        SCOPED_TRACE(field_table[field].name);
        EXPECT_EQ(test::field_outcome(field, {{field, ""}}), rule);
        EXPECT_EQ(test::field_outcome(field, {{field, "x"}}), rule);
        EXPECT_EQ(test::field_outcome(field, {{field, "0"}}), rule);
        EXPECT_EQ(test::field_outcome(field, {{field, ""}}, {rule}), 0u);
        EXPECT_EQ(test::field_outcome(field, {{METHOD, "8"}, {EMPCIR, "XX"}}), 0u);
        EXPECT_EQ(test::field_outcome(field, {{METHOD, "6"}, {CAREER1, "X"}}), 0u);
    }
}

TEST(CareerRules, TheFixtureRecordPassesInBothLayouts) {
    test::expect_fixture_record_passes(CAREER1, CAREER8, {INPUT_COMMA, INPUT_FIXED});
    test::expect_fixture_record_passes(CAREER9, CAREER12, {INPUT_COMMA, INPUT_FIXED});
}

}  // namespace
}  // namespace kavlo
