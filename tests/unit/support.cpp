#include "unit/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <vector>

#include "engine/rule_protocol.h"
#include "input/line.h"
#include "refdata/reference_lists.h"
#include "refdata/string_pool.h"
#include "rules/rule_sets.h"
#include "run/driver.h"

namespace kavlo::test {

namespace {

// One value per field, in field order.
const char* const valid_values[FIELD_COUNT] = {
    "05046", "1234", "1234567890128", "1", "01", "2", "Analysing data", "XXXX", "AB1 2CD",
    "Analyst", "24230", "2", "1", "024000", "3", "1",
    "1", "0", "1", "X", "0", "X", "X", "X",            // CAREER1 to CAREER8
    "2", "1", "1", "0", "0", "0", "0", "0",            // JOBFND, PREVEMP, PREVCAT1 to 6
    "1", "XXXXX", "4001", "01", "0", "0", "0", "0", "0", "0", "0", "X", "X", "1",
    "1", "X", "X",                                     // TCHEMP, TEACHSCT, TEACHPHS
    "1", "1", "0", "0", "0", "0", "0", "1", "2",       // INTENT to NHSORG
    "0", "1", "0", "0",                                // CAREER9 to CAREER12
    "0", "Acme Analytics Ltd", "6201",
};

std::vector<std::string> record_values(Overrides overrides) {
    std::vector<std::string> values(valid_values, valid_values + FIELD_COUNT);
    for (const auto& [index, value] : overrides) values.at(index) = value;
    return values;
}

std::string fixture_path(const char* name) { return std::string(KAVLO_FIXTURE_KIT_DIR) + "/" + name; }

// Column 2 of each line of a kit list file, with column 1.
std::vector<std::pair<std::string, std::string>> kit_lines(const char* name) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::ifstream in(fixture_path(name));
    for (std::string line; std::getline(in, line);) {
        std::size_t a = line.find(','), b = line.find(',', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        lines.emplace_back(line.substr(0, a), line.substr(a + 1, b - a - 1));
    }
    return lines;
}

// The fixture record with the overrides as a line of the layout; a tab-separated
// line is the comma-separated one with tabs.
std::string record_in(std::uint32_t format, Overrides overrides) {
    std::string line = format == INPUT_FIXED ? fixed_record(overrides) : csv_record(overrides);
    if (format == INPUT_TAB) std::replace(line.begin(), line.end(), ',', '\t');
    return line;
}

}  // namespace

void fresh_state() { reset_run(); }

std::string csv_record(Overrides overrides) {
    // Joined by position, not by what the line holds so far: a blank first value
    // must still be followed by its comma.
    std::string line;
    bool first = true;
    for (const std::string& value : record_values(overrides)) {
        if (!first) line += ',';
        line += value;
        first = false;
    }
    return line;
}

std::string fixed_record(Overrides overrides) {
    std::vector<std::string> values = record_values(overrides);
    std::string line;
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        std::string value = values[i];
        value.resize(field_table[i].length == 0 ? 0 : field_table[i].length, ' ');
        line += value;
    }
    return line;
}

void use_line(const std::string& line, std::uint32_t format) {
    settings.input_format = format;
    clear_line_buffer();
    std::size_t n = std::min(line.size(), MAX_READ_CHARS);
    std::memcpy(line_buffer(), line.data(), n);
    line_state.length = n;
    if (format == INPUT_FIXED) line_state.fields_found = split_fixed();
    else if (format == INPUT_TAB) line_state.fields_found = split_tabs();
    else line_state.fields_found = split_csv(field_table, FIELD_COUNT);
    index_fields();  // as prepare_line does, so the rules read what they read in a run
}

void add_codes(unsigned field_index, std::initializer_list<const char*> codes) {
    for (const char* code : codes) list_append(field_table[field_index].valid_entries, code);
}

void load_fixture_lists() {
    for (const auto& [field, code] : kit_lines("05046va.csv"))
        list_append(field_table[field_index_by_name(field.c_str())].valid_entries, code.c_str());
    for (const auto& [field, code] : kit_lines("postcode.csv"))
        list_append(postcode_list, code.c_str());
}

std::uint32_t run_handler(unsigned field_index) {
    current_field_index = field_index;
    return field_table[field_index].handler();
}

std::uint32_t field_outcome(unsigned field_index, Overrides overrides,
                            std::initializer_list<std::uint32_t> ignored, std::uint32_t format) {
    fresh_state();
    for (std::uint32_t rule : ignored) ignore_rule(rule);
    use_line(record_in(format, overrides), format);
    load_fixture_lists();
    return run_handler(field_index);
}

void expect_rule_cases(std::span<const RuleCaseWithSeverity> cases) {
    for (const RuleCaseWithSeverity& c : cases) {
        EXPECT_EQ(field_outcome(c.field, c.values, c.ignored), c.rule) << c.what;
        EXPECT_EQ(severity, c.severity) << c.what;
    }
}

void expect_fixture_record_passes(unsigned first, unsigned last,
                                  std::initializer_list<std::uint32_t> formats) {
    for (std::uint32_t format : formats) {
        fresh_state();
        use_line(record_in(format, {}), format);
        load_fixture_lists();
        for (unsigned field = first; field <= last; ++field) {
            EXPECT_EQ(run_handler(field), 0u) << field_table[field].name << " " << format;
            EXPECT_EQ(severity, SEV_NONE) << field_table[field].name << " " << format;
        }
    }
}

void expect_family_rule_reads_and_names_others(std::span<const unsigned> family, unsigned field,
                                               std::uint32_t family_rule,
                                               const char* name_pattern) {
    fresh_state();  // the field table, for the names
    const FieldRules& rules = *rules_by_field[field];
    std::vector<std::string> others, read, named;
    for (unsigned member : family)
        if (member != field) others.push_back(field_table[member].name);
    for (unsigned member : rules.members) read.push_back(field_table[member].name);
    // Every rule of the number is read, so a number given twice shows as names twice.
    const std::regex name(name_pattern);
    for (const Rule& rule : rules.rules) {
        if (rule.number != family_rule) continue;
        const std::string message = rule.message;
        for (std::sregex_iterator i(message.begin(), message.end(), name), end; i != end; ++i)
            named.push_back(i->str());
    }
    EXPECT_EQ(read, others) << field_table[field].name;
    EXPECT_EQ(named, others) << field_table[field].name;
}

}  // namespace kavlo::test
