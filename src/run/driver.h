// The run driver: start-up, the main loop over the data file's lines, and the end.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "common/line_reader.h"
#include "common/settings.h"
#include "engine/dispatch.h"
#include "input/line.h"
#include "input/record.h"
#include "refdata/reference_lists.h"

namespace kavlo {

// Rules version, date written and program version texts.
extern const char* const RULES_VERSION;  // "1.4"
extern const char* const DATE_WRITTEN;   // "2009-03-26 15:13:48"
extern const char* const KIT_NUMBER;     // "05046"
std::string program_version();           // "2.27"

// Everything one run owns, made at start-up. Settings are filled from the command
// line, set-up opens the files and loads the reference data; from then on only the
// line, the counts and the output files change.
struct Run {
    Settings settings;
    std::string program_name;       // argv[0] as the system passed it
    std::uint32_t line_number = 0;  // the line being processed; lines processed after the loop
    std::time_t start_time = 0;
    std::time_t end_time = 0;

    LineReader data;                // the data file
    std::string error_file_name;    // "05046.err" or "05146.err"
    std::string info_file_name;     // "05046.INF" or B.INF; empty until set-up names it
    ReferenceData refs{settings};
    Outputs out;
    Validation validation{ErrorOutput{settings, refs, out}, {}, {}};

    LineInput line;
    Record record;
};

// A whole run over a fresh Run: returns the exit status (-1 for an internal error
// outside automated mode). Usable in-process; every fatal path unwinds to here. A
// caller that wants to look at the run afterwards (a test, a benchmark) passes its
// own Run, which must be fresh.
int run_program(Run& run, int argc, char** argv);
int run_program(int argc, char** argv);

}  // namespace kavlo
