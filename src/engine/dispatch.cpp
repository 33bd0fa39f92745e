#include "engine/dispatch.h"

#include <string_view>

#include "engine/error_output.h"
#include "engine/rule_protocol.h"
#include "engine/rule_table.h"
#include "input/field_table.h"
#include "run/settings.h"

namespace kavlo {

RunCounts run_counts;

namespace {


// -i marks fields to leave out; with -n the marks select the only fields to validate.
bool selected(const FLD& field) {
    return settings.only_marked ? field.skip != 0 : field.skip == 0;
}

// Errors always count; a warning counts in automated mode, or when it reaches the
// warning level.
std::uint32_t count_outcome(std::uint32_t rule, std::uint32_t reported) {
    if (RuleDef* row = find_rule(rule)) {
        ++row->hits;
        row->severity = reported;
    }
    if (reported >= ERROR_SEVERITY) {
        ++run_counts.errors;
        return rule;
    }
    if (settings.automated || reported >= settings.warning_level) ++run_counts.warnings;
    return 0;
}

}  // namespace

std::uint32_t validate_field() {
    const unsigned index = current_field_index;
    const FLD& field = field_table[index];
    if (!selected(field)) return 0;
    const std::string_view key = field_view_at_width(LRNID);
    const std::string_view value = field_view(index).substr(0, VALUE_TEXT_LIMIT);
    const std::uint32_t rule = field.handler();
    const std::uint32_t reported = severity;
    write_error_line(key, value, index, rule, reported);
    if (rule == 0) return 0;
    return count_outcome(rule, reported);
}

}  // namespace kavlo
