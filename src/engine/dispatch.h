// Calling each field's rules and counting the outcome.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/error_output.h"
#include "engine/rule_table.h"
#include "input/record.h"
#include "rules/lookup.h"
#include "rules/protocol.h"

namespace kavlo {

// The longest value text an error line carries.
constexpr std::size_t VALUE_TEXT_LIMIT = 127;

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
    RuleLookup active;  // each field's rules, the ignored ones taken out
    std::array<std::uint8_t, FIELD_COUNT> selected{};  // the fields validated (-i, -n), in order
    unsigned selected_count = 0;

    // Once the settings and the reference data are known.
    void build();
};

// Validates every field of the record in field order; in automated mode each is also
// written to the record output, masked when it failed with an error.
void validate_record(Validation& v, const Record& record, std::uint32_t line);

// Validates the field of the record; returns the rule number of an error, else 0.
std::uint32_t validate_field(Validation& v, const Record& record, const RecordState& state,
                             unsigned field_index, std::uint32_t line);

}  // namespace kavlo
