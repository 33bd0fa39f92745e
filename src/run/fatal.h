// The two ways a run ends early. Both unwind to the entry point by throwing RunExit,
// which carries the exit status, so a whole run can be driven in-process.
#pragma once
#include <cstdint>
#include <string>

#include "common/faults.h"
#include "run/hints.h"

namespace kavlo {

struct Run;

struct RunExit {
    int status;
};

// Data structure errors of the current line, reported to the error file, the
// console and the information file.
class StructureErrorReport final : public StructureErrors {
public:
    explicit StructureErrorReport(Run& run) : run_(run) {}
    // Returns only when -y allows such errors; otherwise throws RunExit{0}.
    void structure_error(const char* message) override;

private:
    Run& run_;
};

// A data structure error's message as one line of the information file: leading and
// trailing CR and LF dropped, each inner run of them turned into one space.
std::string one_line(const char* message);

// -b: flushes the console and reads one character from standard input.
void wait_for_key_if_asked(Run& run);

// Reports an internal error raised anywhere in the run, saying `said` first (unless
// empty), and in a person's run at a terminal the hint for its cause after it;
// returns the exit status.
int report_internal_error(Run& run, std::uint32_t number, const std::string& said = "",
                          const ErrorCause& cause = {});

// Reports an output file whose writing failed, as its internal error; returns the
// exit status.
int report_lost_output(Run& run, const OutputLost& lost);

}  // namespace kavlo
