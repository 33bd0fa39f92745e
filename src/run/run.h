// The state of one run, which the run's units are handed.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "common/console.h"
#include "common/line_reader.h"
#include "common/settings.h"
#include "engine/dispatch.h"
#include "input/line.h"
#include "input/record.h"
#include "refdata/reference_lists.h"
#include "run/info_file.h"

namespace kavlo {

// Everything one run owns, made at start-up. Settings are filled from the command line, set-up opens the files
// and loads the reference data; from then on only the line, the counts and the output
// files change.
struct Run {
    Console console;                // first made, last gone: the run's files write to it
    Settings settings;
    std::string program_name;       // argv[0] as the system passed it
    std::uint32_t line_number = 0;  // the line being processed; lines processed after the loop
    std::time_t start_time = 0;
    std::time_t end_time = 0;
    bool stopped_at_error_limit = false;  // lines were left unread when the limit was reached

    LineReader data;                // the data file
    std::string error_file_name;    // "05046.err" or "05146.err"
    InfoFile info;                  // 05046.INF or B.INF, once set-up names it
    ReferenceData refs{settings};
    Outputs out;
    ValidationPlan plan;
    Validation validation{ErrorOutput{settings, refs, out}, &plan, {}};

    LineInput line;
    Record record;
};

}  // namespace kavlo
