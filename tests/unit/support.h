// Helpers for unit tests that need a record and reference lists without a whole run.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/settings.h"
#include "engine/dispatch.h"
#include "input/field_table.h"
#include "input/line.h"
#include "refdata/reference_lists.h"
#include "rules/protocol.h"

namespace kavlo::test {

// Settings and reference data as a run would hold them, the lists empty at first.
struct Kit {
    Settings settings;
    ReferenceData refs{settings};

    // Every valid-entry code and postcode of the fixture kit, with their sets.
    void load_fixture_lists();
    // Appends codes to a field's valid-entry list and builds its set anew.
    void add_codes(unsigned field_index, std::initializer_list<const char*> codes);
};

// A line made into a record by the program's own line preparation, as line 2 of a
// file. Data structure errors are collected (as if -y were given), not fatal.
class Line final : public StructureErrors {
public:
    explicit Line(const std::string& text, std::uint32_t format = INPUT_COMMA, std::uint32_t line_number = 2);
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    const Record& record() const { return record_; }
    std::string_view value(unsigned index) const { return record_.value(index); }
    std::string_view value_at_width(unsigned index) const { return record_.value_at_width(index); }
    int fields_found() const { return record_.fields_found; }
    unsigned char checksum() const { return input_.checksum; }
    const std::vector<std::string>& errors() const { return errors_; }

    void structure_error(const char* message) override { errors_.push_back(message); }

private:
    LineInput input_;
    Record record_;
    std::vector<std::string> errors_;
};

// Field values by index, over a record that passes every rule with the fixture kit.
using Overrides = std::vector<std::pair<unsigned, std::string>>;
using Ignored = std::vector<std::uint32_t>;
std::string csv_record(const Overrides& overrides = {});
std::string fixed_record(const Overrides& overrides = {});
// The fixture record in the layout; a tab-separated line is the comma-separated one
// with tabs.
std::string record_in(std::uint32_t format, const Overrides& overrides = {});

// A field's rules over the record, with the kit's lists and ignore list.
Outcome check_field(const Kit& kit, const Record& record, unsigned field_index);

// The fixture record with the overrides, in the given layout, checked for one field
// with the fixture lists and the given rules ignored.
Outcome field_result(unsigned field_index, const Overrides& overrides, const Ignored& ignored = {},
                     std::uint32_t format = INPUT_COMMA);

// The collection's 15 warnings, each with its place in the rule summary (from 1);
// every other rule is an error. Written here once, apart from the rule rows that the
// program takes its severities from, so that the rows can be held to it.
struct Warning {
    std::uint32_t rule;
    unsigned summary_place;
};
inline constexpr Warning COLLECTION_WARNINGS[] = {
    {33497, 18},  {33499, 22},  {33500, 30},  {33286, 49},  {33502, 53},
    {33285, 55},  {33503, 60},  {33614, 65},  {33520, 102}, {33558, 165},
    {33621, 231}, {33622, 239}, {33623, 245}, {33624, 249}, {33625, 255},
};
// The severity the collection gives the rule; SEV_NONE for 0, no rule.
Severity collection_severity(std::uint32_t rule);

// A row of a table of rule cases: the fixture record with the overrides in the
// layout, its field's rules asked with the given rules ignored, and the rule expected
// (0 for none).
struct RuleCase {
    std::string what;
    Overrides values;
    unsigned field;
    Ignored ignored;
    std::uint32_t rule;
    std::uint32_t format = INPUT_COMMA;
};

// Expects each case's rule, with the collection's severity for it.
void expect_rule_cases(std::span<const RuleCase> cases);

}  // namespace kavlo::test
