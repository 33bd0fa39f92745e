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

// What the mode makes of an outcome: its line, if any, and its count.
std::uint32_t report(Validation& v, const Record& record, unsigned field_index, std::string_view value,
                     const Outcome& outcome, std::uint32_t line) {
    const ReportedOutcome reported{line,          record.value_at_width(LRNID), field_index,
                                   outcome.rule,  outcome.severity,
                                   value.substr(0, VALUE_TEXT_LIMIT), outcome.message};
    write_error_line(v.output, reported, v.tally.warnings);
    if (outcome.rule == 0) return 0;
    return count_outcome(v, outcome);
}

// A passing field is written only by -v outside automated mode, so most fields need
// no line at all.
inline std::uint32_t validate_one(Validation& v, const Record& record, const RecordState& state,
                                  unsigned field_index, std::uint32_t line, bool passes_written) {
    const std::string_view value = record.value(field_index);
    const Outcome outcome = v.active.first_broken(field_index, value, record, state);
    if (outcome.rule == 0 && !passes_written) return 0;
    return report(v, record, field_index, value, outcome, line);
}

}  // namespace

std::uint32_t validate_field(Validation& v, const Record& record, const RecordState& state,
                             unsigned field_index, std::uint32_t line) {
    const Settings& settings = v.output.settings;
    if (!settings.field_selected(field_index)) return 0;
    return validate_one(v, record, state, field_index, line, !settings.automated && settings.verbose);
}

void Validation::build() {
    const Settings& settings = output.settings;
    active.build(settings, output.refs);
    selected_count = 0;
    for (unsigned i = 0; i < FIELD_COUNT; ++i)
        if (settings.field_selected(i)) selected[selected_count++] = static_cast<std::uint8_t>(i);
}

namespace {

// Every field in turn when all are selected, as they are unless -i or -j says otherwise.
template <class Each>
void for_each_selected(const Validation& v, Each each) {
    if (v.selected_count == FIELD_COUNT) {
        for (unsigned i = 0; i < FIELD_COUNT; ++i) each(i);
        return;
    }
    for (unsigned k = 0; k < v.selected_count; ++k) each(v.selected[k]);
}

}  // namespace

void validate_record(Validation& v, const Record& record, std::uint32_t line) {
    const Settings& settings = v.output.settings;
    const RecordState state = v.active.classify(record);
    std::array<bool, FIELD_COUNT> failed{};
    if (!settings.automated && settings.verbose) {
        for_each_selected(v, [&](unsigned i) { failed[i] = validate_one(v, record, state, i, line, true) != 0; });
    } else {
        for_each_selected(v, [&](unsigned i) {
            const std::string_view value = record.value(i);
            const Outcome outcome = v.active.first_broken(i, value, record, state);
            if (outcome.rule != 0) failed[i] = report(v, record, i, value, outcome, line) != 0;
        });
    }
    if (settings.automated) write_record_line(v.output, record, line, failed);
}

}  // namespace kavlo
