#include "engine/summary.h"

#include "engine/dispatch.h"
#include "engine/rule_table.h"
#include "input/field_table.h"
#include "refdata/rule_texts.h"
#include "run/settings.h"
#include "run/setup.h"

namespace kavlo {

namespace {

void write_empty_run_notes() {
    if (run_counts.errors == 0) {
        run_files.summary.printf("%s", "No errors in data ");
        run_files.errors.printf("%s", "No errors in data");
    }
    if (run_counts.warnings == 0) run_files.warnings.printf("%s", "No Warnings in data");
}

// The label follows the severity the rule last reported, measured against the
// warning level, so -w100 calls every rule a warning and -w0 every rule an error.
const char* severity_label(const RuleDef& row) {
    return row.severity >= settings.warning_level ? " ( Error ) : " : " (Warning) : ";
}

void write_rule_entry(OutputFile& out, const RuleDef& row) {
    out.printf("\n%s%04d%s%s%u", "Rule ", static_cast<int>(row.rule), severity_label(row),
               "Count of Records = ", static_cast<unsigned>(row.hits));
    out.printf("\n%s\n", rule_long_text(row.rule));
}

// One field's section, from its first row that fired; returns the index of the next
// field's first row.
unsigned write_field_section(OutputFile& out, unsigned first) {
    const std::uint32_t field = rule_table[first].field;
    out.printf("\n\n%s%03u %s", "Field : ", static_cast<unsigned>(field), field_table[field - 1].name);
    out.printf("\n%s", "====================\n");
    unsigned i = first;
    for (; i < RULE_COUNT && rule_table[i].field == field; ++i)
        if (rule_table[i].hits != 0) write_rule_entry(out, rule_table[i]);
    return i;
}

}  // namespace

// Fields come in field order and rules in table order, not in the order their
// handlers try them; rules that never fired are left out.
void write_rule_summary() {
    write_empty_run_notes();
    for (unsigned i = 0; i < RULE_COUNT;) {
        if (rule_table[i].hits == 0) ++i;
        else i = write_field_section(run_files.summary, i);
    }
}

}  // namespace kavlo
