#include "engine/rule_table.h"

#include <algorithm>
#include <stdexcept>

#include "rules/rule_sets.h"

namespace kavlo {

namespace {

// The rows in the order of the rule summary: by field in field order, and within a
// field in the summary's order. A rule's severity is its row's in the field's rules.
RuleTable collection_rules() {
    RuleTable table;
    unsigned i = 0;
    for (unsigned field = 0; field < FIELD_COUNT; ++field) {
        for (std::uint32_t number : rule_numbers_of(field)) {
            const auto& rules = rules_by_field[field]->rules;
            const auto rule = std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.number == number; });
            if (rule == rules.end()) throw std::logic_error("a field's rules are not the ones its summary row names");
            table.rows[i] = {field + 1, number, rule->severity, 0};
            table.index[number - FIRST_RULE_NUMBER] = static_cast<std::uint16_t>(i + 1);
            ++i;
        }
    }
    return table;
}

}  // namespace

const RuleTable& collection_rule_table() {
    static const RuleTable table = collection_rules();
    return table;
}

RuleDef* RuleTable::find(std::uint32_t rule) {
    if (rule < FIRST_RULE_NUMBER || rule > LAST_RULE_NUMBER) return nullptr;
    const std::uint16_t at = index[rule - FIRST_RULE_NUMBER];
    return at == 0 ? nullptr : &rows[at - 1];
}

}  // namespace kavlo
