// What the rule table and the fields' rule sets must satisfy together.
#include <gtest/gtest.h>

#include <set>

#include "engine/rule_table.h"
#include "input/field_table.h"
#include "rules/rule_sets.h"

namespace kavlo {
namespace {

TEST(RuleTable, HoldsThe300RulesGroupedByFieldInFieldOrder) {
    const RuleTable& table = collection_rule_table();
    std::set<std::uint32_t> numbers;
    std::set<std::uint32_t> fields_seen;
    unsigned errors = 0, warnings = 0, last_field = 1;
    for (const RuleDef& row : table.rows) {
        EXPECT_GE(row.field, last_field) << row.rule;
        if (row.field != last_field) {
            EXPECT_EQ(row.field, last_field + 1) << "field without rules";
        }
        last_field = row.field;
        fields_seen.insert(row.field);
        EXPECT_TRUE(numbers.insert(row.rule).second) << "repeated " << row.rule;
        EXPECT_GE(row.rule, 33285u);
        EXPECT_LE(row.rule, 33670u);
        EXPECT_EQ(row.hits, 0u);
        (row.severity == SEV_ERROR ? errors : warnings)++;
    }
    EXPECT_EQ(fields_seen.size(), FIELD_COUNT);
    EXPECT_EQ(errors, 285u);
    EXPECT_EQ(warnings, 15u);
}

// Every number of the collection's range finds its own row, or none when no rule has
// it; a number outside the range finds none.
TEST(RuleTable, FindsEachRuleByItsNumber) {
    RuleTable table = collection_rule_table();
    std::set<std::uint32_t> numbers;
    for (const RuleDef& row : table.rows) numbers.insert(row.rule);
    for (std::uint32_t n = FIRST_RULE_NUMBER; n <= LAST_RULE_NUMBER; ++n) {
        const RuleDef* row = table.find(n);
        if (numbers.count(n) == 0) {
            EXPECT_EQ(row, nullptr) << n;
            continue;
        }
        ASSERT_NE(row, nullptr) << n;
        EXPECT_EQ(row->rule, n);
    }
    for (std::uint32_t n : {0u, FIRST_RULE_NUMBER - 1, LAST_RULE_NUMBER + 1, 4294967295u})
        EXPECT_EQ(table.find(n), nullptr) << n;
    // The run's copy is its own: counting in it leaves the collection's table alone.
    ++table.find(33331)->hits;
    EXPECT_EQ(table.find(33331)->hits, 1u);
    EXPECT_EQ(collection_rule_table().find(33331)->hits, 0u);
}

TEST(RuleTable, WarningsStandAtTheirPlaces) {
    const RuleTable& table = collection_rule_table();
    const std::pair<unsigned, std::uint32_t> warning_places[] = {
        {18, 33497},  {22, 33499},  {30, 33500},  {49, 33286},  {53, 33502},
        {55, 33285},  {60, 33503},  {65, 33614},  {102, 33520}, {165, 33558},
        {231, 33621}, {239, 33622}, {245, 33623}, {249, 33624}, {255, 33625},
    };
    for (const auto& [place, rule] : warning_places) {
        EXPECT_EQ(table.rows[place - 1].rule, rule);
        EXPECT_EQ(table.rows[place - 1].severity, SEV_WARNING) << rule;
    }
}

// Every rule a field's rule set can report is a row of the table with the same field
// and severity, and each field's set holds exactly the table's rules of that field.
TEST(RuleSets, AgreeWithTheRuleTable) {
    const RuleTable& table = collection_rule_table();
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        ASSERT_NE(rules_by_field[i], nullptr) << i;
        const FieldRules& set = *rules_by_field[i];
        std::set<std::uint32_t> in_handler, in_table;
        for (const Rule& rule : set.rules) {
            const RuleDef* row = table.find(rule.number);
            ASSERT_NE(row, nullptr) << rule.number;
            EXPECT_EQ(row->field, i + 1) << rule.number;
            EXPECT_EQ(row->severity, rule.severity) << rule.number;
            EXPECT_TRUE(in_handler.insert(rule.number).second) << "repeated " << rule.number;
            EXPECT_NE(rule.message, nullptr);
        }
        for (const RuleDef& row : table.rows)
            if (row.field == i + 1) in_table.insert(row.rule);
        EXPECT_EQ(in_handler, in_table) << field_table[i].name;
        for (unsigned member : set.members) EXPECT_NE(member, i) << "a member reads itself";
    }
}

}  // namespace
}  // namespace kavlo
