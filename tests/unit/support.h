// Helpers for unit tests that need a current line and reference lists without a
// whole run.
#pragma once
#include <initializer_list>
#include <string>
#include <utility>

#include "input/field_table.h"
#include "run/settings.h"

namespace kavlo::test {

// A fresh run state: default settings, empty lists and counts.
void fresh_state();

// Field values by index, over a record that passes every rule with the fixture kit.
using Overrides = std::initializer_list<std::pair<unsigned, std::string>>;
std::string csv_record(Overrides overrides = {});
std::string fixed_record(Overrides overrides = {});

// Puts a line into the line buffer and splits it in the given input format, as
// prepare_line would (without its checks).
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

}  // namespace kavlo::test
