// What the rule table and the fields' rule sets must satisfy together.
#include <gtest/gtest.h>

#include <set>

#include "engine/rule_table.h"
#include "input/field_table.h"
#include "rules/rule_sets.h"
#include "unit/support.h"

namespace kavlo {
namespace {

// Each row's severity is the one the collection gives its rule, held to the list of
// warnings the tests keep apart from the rows.
TEST(RuleTable, HoldsThe300RulesGroupedByFieldInFieldOrder) {
    const RuleTable& table = collection_rule_table();
    std::set<std::uint32_t> numbers;
    std::set<std::uint32_t> fields_seen;
    unsigned last_field = 1;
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
        EXPECT_EQ(row.severity, test::collection_severity(row.rule)) << row.rule;
    }
    EXPECT_EQ(numbers.size(), 300u);
    EXPECT_EQ(fields_seen.size(), FIELD_COUNT);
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
    for (const test::Warning& warning : test::COLLECTION_WARNINGS) {
        EXPECT_EQ(table.rows[warning.summary_place - 1].rule, warning.rule);
        EXPECT_EQ(table.rows[warning.summary_place - 1].severity, SEV_WARNING) << warning.rule;
    }
}

// Every rule a field's rule set can report is a row of the table with the same field,
// with the collection's severity, and each field's set holds exactly the table's
// rules of that field.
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
            EXPECT_EQ(rule.severity, test::collection_severity(rule.number)) << rule.number;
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
