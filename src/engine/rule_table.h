// The rules of the collection: owning field, number, severity, hits this run.
#pragma once
#include <array>
#include <cstdint>

#include "refdata/rule_numbers.h"

namespace kavlo {

struct RuleDef {
    std::uint32_t field = 0;     // 1 to 65
    std::uint32_t rule = 0;
    std::uint32_t severity = 0;  // table severity; the last reported once the rule fires
    std::uint32_t hits = 0;
};

struct RuleTable {
    std::array<RuleDef, RULE_COUNT> rows;  // grouped by field, in the summary's order
    // Each rule number's row, +1 (0: no such rule).
    std::array<std::uint16_t, RULE_NUMBER_SPAN> index{};

    // The row of a rule number, or nullptr.
    RuleDef* find(std::uint32_t rule);
    const RuleDef* find(std::uint32_t rule) const { return const_cast<RuleTable*>(this)->find(rule); }
};

// The collection's table as a run starts it: no hits, table severities.
const RuleTable& collection_rule_table();

}  // namespace kavlo
