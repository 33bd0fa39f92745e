// Calling each field's rules and counting the outcome.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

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
    bool passes_written = false;  // -v outside automated mode: a passing field has its line too

    // Once the settings and the reference data are known.
    void build();
};

// Validates every selected field of the record in field order; in automated mode each
// field is also written to the record output, masked when it failed with an error.
void validate_record(Validation& v, const Record& record, std::uint32_t line);

// What the mode makes of a field's outcome: its line, if any, and its count. Returns
// the rule number of an error, else 0.
std::uint32_t report_outcome(Validation& v, const Record& record, unsigned field_index, std::string_view value,
                             const Outcome& outcome, std::uint32_t line);

// One field of validate_record's loop: its outcome written as the mode calls for and
// counted. Returns the rule number of an error, else 0. A passing field is written
// only when `passes_written` (v.passes_written, a constant in each of the loop's
// two forms), so most fields need nothing more than their lookup. Inline, as it runs
// for every field.
inline std::uint32_t validate_field(Validation& v, const Record& record, const RecordState& state,
                                    unsigned field_index, std::uint32_t line, bool passes_written) {
    const std::string_view value = record.value(field_index);
    const Outcome outcome = v.active.first_broken(field_index, value, record, state);
    if (outcome.rule == 0 && !passes_written) return 0;
    return report_outcome(v, record, field_index, value, outcome, line);
}

}  // namespace kavlo
