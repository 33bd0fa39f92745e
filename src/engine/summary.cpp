// Built for size: this unit runs once a run.
#include "engine/summary.h"

#include "input/field_table.h"

namespace kavlo {

namespace {

void write_empty_run_notes(Validation& v) {
    Outputs& out = v.output.out;
    if (v.tally.errors == 0) {
        out.summary.printf("%s", "No errors in data ");
        out.errors.printf("%s", "No errors in data");
    }
    if (v.tally.warnings == 0) out.warnings.printf("%s", "No Warnings in data");
}

// The label follows the severity the rule last reported, measured against the
// warning level, so -w100 calls every rule a warning and -w0 every rule an error.
const char* severity_label(const Settings& settings, const RuleDef& row) {
    return row.severity >= settings.warning_level ? " ( Error ) : " : " (Warning) : ";
}

void write_rule_entry(Validation& v, const RuleDef& row) {
    OutputFile& out = v.output.out.summary;
    out.printf("\n%s%04d%s%s%u", "Rule ", static_cast<int>(row.rule), severity_label(v.output.settings, row),
               "Count of Records = ", static_cast<unsigned>(row.hits));
    out.put('\n');
    out.put(v.output.refs.long_texts.text(row.rule));
    out.put('\n');
}

// One field's section, from its first row that fired; returns the index of the next
// field's first row.
unsigned write_field_section(Validation& v, unsigned first) {
    const auto& rows = v.tally.rules.rows;
    OutputFile& out = v.output.out.summary;
    const std::uint32_t field = rows[first].field;
    out.printf("\n\n%s%03u %s", "Field : ", static_cast<unsigned>(field), field_table[field - 1].name);
    out.printf("\n%s", "====================\n");
    unsigned i = first;
    for (; i < RULE_COUNT && rows[i].field == field; ++i)
        if (rows[i].hits != 0) write_rule_entry(v, rows[i]);
    return i;
}

}  // namespace

// Fields come in field order and rules in table order, not in the order their
// handlers try them; rules that never fired are left out.
void write_rule_summary(Validation& v) {
    write_empty_run_notes(v);
    const auto& rows = v.tally.rules.rows;
    for (unsigned i = 0; i < RULE_COUNT;) {
        if (rows[i].hits == 0) ++i;
        else i = write_field_section(v, i);
    }
}

}  // namespace kavlo
