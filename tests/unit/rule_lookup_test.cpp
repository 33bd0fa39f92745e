// The lookup a run uses against the plain reading of each field's rules: every rule
// tried in order with all the facts of the record and the field.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "rules/lookup.h"
#include "rules/rule_sets.h"
#include "unit/support.h"

namespace kavlo {
namespace {

// Values that the rules tell apart: codes of the fixture lists, X codes of every
// length, blanks, the governing codes, and shapes the value tests look at.
std::vector<std::string> candidate_values(const test::Kit& kit, unsigned field) {
    std::vector<std::string> values = {"", "X", "XX", "XXXX", "XXXXX", "XXXXXX", "XXXXXXXX", "x", "0", "1",
                                       "2", "3", "4", "5", "6", "7", "8", "9", "01", "02", "03", "10",
                                       "15", "16", "17", "18", " 1", "1 ", "000000", "001000", "075001",
                                       "24K000", "05046", "0000000000000", "1234567890128", "BT1 1AA",
                                       "AB1 2CD", "8826", "4001", "Caf\xe9", std::string(61, 'a'), "Analyst"};
    const StringList& list = kit.refs.valid_entries[field];
    for (std::uint32_t i = 0; i < list.count; ++i) values.push_back(list.items[i]);
    return values;
}

// Random records, each field from its candidates, through the real line preparation
// in each layout, with a few ignore lists.
TEST(RuleLookup, AgreesWithTryingEveryRuleInOrder) {
    std::mt19937 random(20261221);
    const std::vector<std::vector<std::uint32_t>> ignore_lists = {
        {}, {33331, 33336, 33504}, {33332, 33337, 33340, 33341, 33497, 33288, 33412}};
    for (const auto& ignored : ignore_lists) {
        test::Kit kit;
        for (std::uint32_t rule : ignored) kit.settings.ignore_rule(rule);
        kit.load_fixture_lists();
        RuleLookup lookup;
        lookup.build(kit.settings, kit.refs);
        std::vector<std::vector<std::string>> candidates;
        for (unsigned f = 0; f < FIELD_COUNT; ++f) candidates.push_back(candidate_values(kit, f));
        for (int n = 0; n < 1500; ++n) {
            std::string line;
            for (unsigned f = 0; f < FIELD_COUNT; ++f) {
                const auto& c = candidates[f];
                if (f) line += ',';
                line += c[random() % c.size()];
            }
            const test::Line record(line);
            const RecordState state = lookup.classify(record.record());
            ASSERT_EQ(state.facts, record_facts(record.record()));
            for (unsigned f = 0; f < FIELD_COUNT; ++f) {
                const Subject s{record.record(), kit.refs, *rules_by_field[f], f, record.value(f)};
                const Outcome looked_up = lookup.first_broken(f, s.value, record.record(), state);
                const Outcome tried = first_broken(lookup.of(f), state.facts | field_facts(s), s);
                ASSERT_EQ(looked_up.rule, tried.rule) << field_table[f].name << " in " << line;
                ASSERT_EQ(looked_up.severity, tried.severity) << field_table[f].name;
                ASSERT_STREQ(looked_up.message, tried.message) << field_table[f].name;
            }
        }
    }
}

// The ignored rules are left out once, when the lookup is built.
TEST(RuleLookup, LeavesTheIgnoredRulesOut) {
    test::Kit kit;
    kit.settings.ignore_rule(33326);
    RuleLookup lookup;
    lookup.build(kit.settings, kit.refs);
    for (const Rule& rule : lookup.of(RECID)) EXPECT_NE(rule.number, 33326u);
    EXPECT_EQ(lookup.of(RECID).size(), rules_by_field[RECID]->rules.size() - 1);
    EXPECT_EQ(lookup.of(INSTID).size(), rules_by_field[INSTID]->rules.size());
}

}  // namespace
}  // namespace kavlo
