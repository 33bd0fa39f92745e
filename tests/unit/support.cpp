/*
 * Builds a fixture record with chosen values replaced, runs it through the program's own line
 * preparation and asks the rule lookup for the first rule that one field breaks. Overrides are
 * laid over a list of valid values, joined in the wanted layout and turned into a record by Line,
 * which the lookup then classifies. The ignored rules and the code lists must be in the kit before
 * a field is checked, because the lookup is built from them at that moment. Nothing is kept
 * between calls, so cases cannot affect each other.
 */
#include "unit/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>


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

std::vector<std::string> record_values(const Overrides& overrides) {
    std::vector<std::string> values(valid_values, valid_values + FIELD_COUNT);
    // Overrides apply in order, so the last one wins when an index is repeated. An index of
    // FIELD_COUNT or more makes at() throw instead of writing past the end.
    for (const auto& [index, value] : overrides) values.at(index) = value;
    return values;
}

std::string fixture_path(const char* name) { return std::string(KAVLO_FIXTURE_KIT_DIR) + "/" + name; }

// Column 2 of each line of a kit list file, with column 1.
std::vector<std::pair<std::string, std::string>> kit_lines(const char* name) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::ifstream in(fixture_path(name));
    for (std::string line; std::getline(in, line);) {
        // For "INTENT,1,x" a is 6 and b is 8, which yields the pair INTENT and 1. Without a first
        // comma a + 1 wraps round to 0, the second search fails as well, and the line is skipped
        // below. A line with only one comma is skipped too.
        std::size_t a = line.find(','), b = line.find(',', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        lines.emplace_back(line.substr(0, a), line.substr(a + 1, b - a - 1));
    }
    return lines;
}

}  // namespace

std::string record_in(std::uint32_t format, const Overrides& overrides) {
    std::string line = format == INPUT_FIXED ? fixed_record(overrides) : csv_record(overrides);
    // Every comma is replaced, including one inside an override value.
    if (format == INPUT_TAB) std::replace(line.begin(), line.end(), ',', '\t');
    return line;
}

void Kit::load_fixture_lists() {
    LoadCounters counters;
    for (const auto& [field, code] : kit_lines("05046va.csv"))
        refs.pool.list_append(refs.valid_entries[field_index_by_name(field)], code, counters);
    for (const auto& [field, code] : kit_lines("postcode.csv")) refs.pool.list_append(refs.postcodes, code, counters);
    // The sets are built from the lists, so this has to follow the loop that fills them.
    for (unsigned i = 0; i < FIELD_COUNT; ++i) refs.valid_sets[i].build(refs.valid_entries[i]);
    refs.postcode_set.build(refs.postcodes);
}

void Kit::add_codes(unsigned field_index, std::initializer_list<const char*> codes) {
    LoadCounters counters;
    for (const char* code : codes) refs.pool.list_append(refs.valid_entries[field_index], code, counters);
    // Starts from an empty set, since the list now holds the earlier codes as well as the added
    // ones and is read again in full.
    refs.valid_sets[field_index] = CodeSet{};
    refs.valid_sets[field_index].build(refs.valid_entries[field_index]);
}

Line::Line(const std::string& text, std::uint32_t format, std::uint32_t line_number) {
    Settings settings;
    settings.input_format = format;
    // Longer text is cut to MAX_READ_CHARS, and the buffer needs one more place for the terminator
    // written at n.
    const std::size_t n = std::min(text.size(), MAX_READ_CHARS);
    std::memcpy(input_.buffer, text.data(), n);
    input_.buffer[n] = '\0';
    // Passing *this sends structure errors to errors_, which is already constructed when the body
    // runs.
    prepare_line(input_, n, line_number, settings, *this, record_);
}

std::string csv_record(const Overrides& overrides) {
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

std::string fixed_record(const Overrides& overrides) {
    std::vector<std::string> values = record_values(overrides);
    std::string line;
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        std::string value = values[i];
        // Pads a short value with blanks and cuts a long one, so later fields keep their positions
        // whatever the override: "1" in a field of width 2 becomes "1 ".
        value.resize(field_table[i].length, ' ');
        line += value;
    }
    return line;
}

Outcome check_field(const Kit& kit, const Record& record, unsigned field_index) {
    RuleLookup lookup;
    // Built afresh on each call, so codes added or rules ignored in the kit since the last check
    // are taken into account.
    lookup.build(kit.settings, kit.refs);
    return lookup.first_broken(field_index, record.value(field_index), record, lookup.classify(record));
}

Outcome field_result(unsigned field_index, const Overrides& overrides, const Ignored& ignored,
                     std::uint32_t format) {
    Kit kit;
    for (std::uint32_t rule : ignored) kit.settings.ignore_rule(rule);
    kit.load_fixture_lists();
    // The format is given twice, once to write the text and once to read it, and the two must
    // agree.
    const Line line(record_in(format, overrides), format);
    return check_field(kit, line.record(), field_index);
}

Severity collection_severity(std::uint32_t rule) {
    // Tested first because any number not among the warnings falls through to SEV_ERROR: 33621 is
    // a warning, 33469 an error.
    if (rule == 0) return SEV_NONE;
    for (const Warning& warning : COLLECTION_WARNINGS)
        if (warning.rule == rule) return SEV_WARNING;
    return SEV_ERROR;
}

void expect_rule_cases(std::span<const RuleCase> cases) {
    for (const RuleCase& c : cases) {
        const Outcome outcome = field_result(c.field, c.values, c.ignored, c.format);
        std::string what = std::string(field_table[c.field].name) + ": " + c.what;
        // Only the layouts other than comma are named, as comma is the default for a case.
        if (c.format != INPUT_COMMA) what += c.format == INPUT_TAB ? " (tab-separated)" : " (fixed-length)";
        EXPECT_EQ(outcome.rule, c.rule) << what;
        EXPECT_EQ(outcome.severity, collection_severity(c.rule)) << what;
    }
}

}  // namespace kavlo::test
