// The error output of every mode: column headers, error lines, the record output.
#pragma once
#include <cstdint>
#include <string_view>

namespace kavlo {

void write_column_header();
// Called for every validated field; writes what the mode calls for, possibly nothing.
void write_error_line(std::string_view key, std::string_view value, unsigned field_index,
                      std::uint32_t rule, std::uint32_t severity);
// Automated mode: the current field into the record output line.
void write_field_record();
void reset_error_output();

}  // namespace kavlo
