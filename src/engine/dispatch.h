// Calling each field's rules and counting the outcome.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/error_output.h"
#include "engine/rule_table.h"
#include "input/record.h"
#include "rules/protocol.h"

namespace kavlo {

// The longest value text an error line carries.
constexpr std::size_t VALUE_TEXT_LIMIT = 127;

// Each field's rules for this run: the ignored ones (-j) are taken out once, since
// a rule's condition has no effect but its answer.
class ActiveRules {
public:
    void build(const Settings& settings);
    std::span<const Rule> of(unsigned field_index) const {
        const std::size_t first = first_[field_index], end = first_[field_index + 1];
        return {rules_.data() + first, end - first};
    }

private:
    std::array<Rule, RULE_COUNT> rules_{};
    std::array<std::uint16_t, FIELD_COUNT + 1> first_{};
};

// Counts of the run.
struct Tally {
    RuleTable rules = collection_rule_table();  // hits and the severity last reported
    std::uint32_t errors = 0;
    std::uint32_t warnings = 0;
};

// What validating a record reads and keeps.
struct Validation {
    ErrorOutput output;
    Tally tally;
    ActiveRules active;
};

// Validates the field of the record; returns the rule number of an error, else 0.
std::uint32_t validate_field(Validation& v, const Record& record, std::uint64_t facts,
                             unsigned field_index, std::uint32_t line);

}  // namespace kavlo
