/*
 * Takes a record through the selected fields: the record is classified once, then each field's
 * first broken rule is looked up, written as the mode calls for and counted in the shared tally.
 * Validation::build must run first, since until then the selection is empty and no field is
 * validated. An error's rule number travels back up to mark its field for the record line;
 * warnings and passes come back as 0.
 */
#include "engine/dispatch.h"

#include <string_view>

#include "input/field_table.h"
#include "rules/rule_sets.h"

namespace kavlo {

namespace {

// Errors always count; a warning counts in automated mode, or when it reaches the
// warning level.
std::uint32_t count_outcome(Validation& v, const Outcome& o) {
    // A rule absent from the table gets no hits, yet can still raise the totals below.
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

std::uint32_t report_outcome(Validation& v, const Record& record, unsigned field_index, std::string_view value,
                             const Outcome& outcome, std::uint32_t line) {
    const ReportedOutcome reported{line,          record.value_at_width(LRNID), field_index,
                                   outcome.rule,  outcome.severity,
                                   value.substr(0, VALUE_TEXT_LIMIT), outcome.message};
    // Written before counting, so the writer gets the number of earlier warnings: in automated
    // mode with a limit of 3, the warnings that arrive with 0, 1 and 2 are written.
    write_error_line(v.output, reported, v.tally.warnings);
    if (outcome.rule == 0) return 0;
    return count_outcome(v, outcome);
}

void Validation::build() {
    const Settings& settings = output.settings;
    active.build(settings, output.refs);
    passes_written = !settings.automated && settings.verbose;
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
    const RecordState state = v.active.classify(record);
    // Fields not selected stay false, so the record line shows them unmasked.
    std::array<bool, FIELD_COUNT> failed{};
    if (v.passes_written) {
        for_each_selected(v, [&](unsigned i) { failed[i] = validate_field(v, record, state, i, line, true) != 0; });
    } else {
        for_each_selected(v, [&](unsigned i) {
            if (validate_field(v, record, state, i, line, false) != 0) failed[i] = true;
        });
    }
    if (v.output.settings.automated) write_record_line(v.output, record, line, failed);
}

}  // namespace kavlo
