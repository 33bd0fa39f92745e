// Helpers for unit tests that need a current line and reference lists without a
// whole run.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>

#include "engine/rule_table.h"
#include "input/field_table.h"
#include "run/settings.h"

namespace kavlo::test {

// A fresh run state: default settings, empty lists and counts.
void fresh_state();

// Field values by index, over a record that passes every rule with the fixture kit.
using Overrides = std::initializer_list<std::pair<unsigned, std::string>>;
std::string csv_record(Overrides overrides = {});
std::string fixed_record(Overrides overrides = {});

// Puts a line into the line buffer and splits it in the given input format, and notes
// the fields' values, as prepare_line would (without its checks).
void use_line(const std::string& line, std::uint32_t format = INPUT_COMMA);

// Appends codes to a field's valid-entry list.
void add_codes(unsigned field_index, std::initializer_list<const char*> codes);

// Loads every valid-entry code and postcode of the fixture kit into the lists.
void load_fixture_lists();

// Validates one field of the line in the buffer: its rule number or 0, severity left
// in kavlo::severity.
std::uint32_t run_handler(unsigned field_index);

// The fixture record with the overrides, in the given layout (a tab-separated line
// is the comma-separated one with tabs), validated for one field after a fresh state
// with the fixture lists and the given rules ignored: its rule number or 0.
std::uint32_t field_outcome(unsigned field_index, Overrides overrides,
                            std::initializer_list<std::uint32_t> ignored = {},
                            std::uint32_t format = INPUT_COMMA);

// A row of a table of rule cases: the fixture record with the overrides, validated
// for one field with the given rules ignored, and the rule expected (0 for none).
struct RuleCase {
    const char* what;
    Overrides values;
    unsigned field;
    std::initializer_list<std::uint32_t> ignored;
    std::uint32_t rule;
};

// A rule case with the severity expected of it.
struct RuleCaseWithSeverity {
    const char* what;
    Overrides values;
    unsigned field;
    std::initializer_list<std::uint32_t> ignored;
    std::uint32_t rule;
    Severity severity;
};

// Expects each case's rule number and the severity it leaves.
void expect_rule_cases(std::span<const RuleCaseWithSeverity> cases);

// Expects the fixture record to pass every field from `first` to `last`, with no
// severity left, in each of the layouts.
void expect_fixture_record_passes(unsigned first, unsigned last,
                                  std::initializer_list<std::uint32_t> formats);

// Expects a family member's rule set to read the other members of `family` in
// field order, and its family rule's message to name exactly those: the names are
// the matches of `name_pattern` in the message.
void expect_family_rule_reads_and_names_others(std::span<const unsigned> family, unsigned field,
                                               std::uint32_t family_rule,
                                               const char* name_pattern);

}  // namespace kavlo::test
