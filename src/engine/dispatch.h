// Calling each field's rule handler and counting the outcome.
#pragma once
#include <cstdint>

namespace kavlo {

struct RunCounts {
    std::uint32_t errors = 0;
    std::uint32_t warnings = 0;
};
extern RunCounts run_counts;

// Validates the field of the current field index; returns the rule number of an
// error, else 0.
std::uint32_t validate_field();

}  // namespace kavlo
