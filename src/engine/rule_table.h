// The 300 rules of the collection: owning field, number, severity, hits this run.
#pragma once
#include <cstdint>

namespace kavlo {

enum Severity : std::uint32_t { SEV_NONE = 0, SEV_WARNING = 9, SEV_ERROR = 99 };

struct RuleDef {
    std::uint32_t field;     // 1 to 65
    std::uint32_t rule;
    std::uint32_t severity;  // table severity; the last reported once the rule fires
    std::uint32_t hits;
};

constexpr unsigned RULE_COUNT = 300;
extern RuleDef rule_table[RULE_COUNT];

// The row of a rule number, or nullptr.
RuleDef* find_rule(std::uint32_t rule);

// Hit counts to 0 and severities back to their table values.
void reset_rule_table();

}  // namespace kavlo
