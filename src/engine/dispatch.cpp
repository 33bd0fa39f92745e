#include "engine/dispatch.h"

#include <string_view>

#include "input/field_table.h"
#include "rules/rule_sets.h"

namespace kavlo {

namespace {

// Errors always count; a warning counts in automated mode, or when it reaches the
// warning level.
std::uint32_t count_outcome(Validation& v, const Outcome& o) {
    if (RuleDef* row = v.tally.rules.find(o.rule)) {
        ++row->hits;
        row->severity = o.severity;
    }
    if (o.severity >= ERROR_SEVERITY) {
        ++v.tally.errors;
        return o.rule;
    }
    const Settings& settings = v.output.settings;
    if (settings.automated || o.severity >= settings.warning_level) ++v.tally.warnings;
    return 0;
}

}  // namespace

void ActiveRules::build(const Settings& settings) {
    std::size_t n = 0;
    for (unsigned field = 0; field < FIELD_COUNT; ++field) {
        first_[field] = static_cast<std::uint16_t>(n);
        for (const Rule& rule : rules_by_field[field]->rules)
            if (!settings.rule_ignored(rule.number)) rules_[n++] = rule;
    }
    first_[FIELD_COUNT] = static_cast<std::uint16_t>(n);
}

std::uint32_t validate_field(Validation& v, const Record& record, std::uint64_t facts,
                             unsigned field_index, std::uint32_t line) {
    const Settings& settings = v.output.settings;
    if (!settings.field_selected(field_index)) return 0;
    const std::string_view value = record.value(field_index);
    const Subject subject{record, v.output.refs, *rules_by_field[field_index], field_index, value};
    const Outcome outcome = first_broken(v.active.of(field_index), facts, subject);
    const ReportedOutcome reported{line,          record.value_at_width(LRNID), field_index,
                                   outcome.rule,  outcome.severity,
                                   value.substr(0, VALUE_TEXT_LIMIT), outcome.message};
    write_error_line(v.output, reported, v.tally.warnings);
    if (outcome.rule == 0) return 0;
    return count_outcome(v, outcome);
}

}  // namespace kavlo
