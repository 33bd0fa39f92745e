// The two ways a run ends early. Both unwind to the entry point by throwing RunExit,
// which carries the exit status, so a whole run can be driven in-process.
#pragma once
#include <cstdint>
#include <string>

namespace kavlo {

enum InternalError : std::uint32_t {
    IERR_USAGE = 1,    // started without arguments (after the usage text)
    IERR_MINPUT = 2,   // a second data file name
    IERR_SWITCH = 3,   // unknown switch, field number out of range, 65th ignored rule
    IERR_FINPUT = 4,   // data or reference file cannot be opened (automated: any file)
    IERR_FOUTPUT = 5,  // the error file cannot be opened
    IERR_MEMORY = 6,   // an allocation failed
};

struct RunExit {
    int status;
};

// "IERR_FINPUT" and so on; for the information file.
const char* internal_error_name(std::uint32_t number);

// Reports a data structure error of the current line. Returns only when -y allows
// such errors; otherwise throws RunExit{0}.
void structure_error(const char* message);

// A data structure error's message as one line of the information file: leading and
// trailing CR and LF dropped, each inner run of them turned into one space.
std::string one_line(const char* message);

// -b: flushes the console and reads one character from standard input.
void wait_for_key_if_asked();

// Reports an internal error and throws RunExit with its status; never returns.
[[noreturn]] void internal_error(std::uint32_t number);

}  // namespace kavlo
