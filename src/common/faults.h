// The two ways a run can fail from deep inside, as the layers that find them see
// them. An internal error is raised as an exception and reported by the run driver,
// where the run's files and settings are known; a data structure error is handed to
// the run's reporter, which ends the run or, when such errors are allowed, returns.
#pragma once
#include <cstdint>

namespace kavlo {

enum InternalError : std::uint32_t {
    IERR_USAGE = 1,    // started without arguments (after the usage text)
    IERR_MINPUT = 2,   // a second data file name
    IERR_SWITCH = 3,   // unknown switch, field number out of range, 65th ignored rule
    IERR_FINPUT = 4,   // data or reference file cannot be opened (automated: any file)
    IERR_FOUTPUT = 5,  // the error file cannot be opened
    IERR_MEMORY = 6,   // an allocation failed
};

// "IERR_FINPUT" and so on, for the information file; "" for a number without a name.
const char* internal_error_name(std::uint32_t number);

struct InternalErrorRaised {
    std::uint32_t number;
};

// Ends the run as the internal error; whatever must be said first has been said.
[[noreturn]] void raise_internal_error(std::uint32_t number);

class StructureErrors {
public:
    // Reports a data structure error of the current line; returns only when such
    // errors are allowed (-y).
    virtual void structure_error(const char* message) = 0;

protected:
    ~StructureErrors() = default;
};

}  // namespace kavlo
