// Calling each field's rule handler and counting the outcome.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kavlo {

// A reported severity from here up counts as an error, below it as a warning.
constexpr std::uint32_t ERROR_SEVERITY = 10;
// The longest value text an error line carries.
constexpr std::size_t VALUE_TEXT_LIMIT = 127;

struct RunCounts {
    std::uint32_t errors = 0;
    std::uint32_t warnings = 0;
};
extern RunCounts run_counts;

// Validates the field of the current field index; returns the rule number of an
// error, else 0.
std::uint32_t validate_field();

}  // namespace kavlo
