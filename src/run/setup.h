// Run set-up: the data file and every output file of the mode, opened by name.
#pragma once
#include <cstdio>
#include <string>

#include "input/line_reader.h"
#include "run/output_file.h"

namespace kavlo {

struct RunFiles {
    LineReader data;            // the data file
    OutputFile error_file;      // 05046.err, or standard error in automated mode
    OutputFile record_output;   // automated mode: -o
    OutputFile summary;         // automated mode: B.SUMMARY
    OutputFile errors;          // automated mode: B.ERRORS
    OutputFile warnings;        // automated mode: B.WARNINGS
    LineReader long_texts;      // automated mode: 05046rl.csv
    std::string error_file_name;  // "05046.err" or "05146.err"
    std::string info_file_name;   // "05046.INF" or B.INF; empty until set-up names it
};

extern RunFiles run_files;

// Opens every file of the mode and fixes the information file's name.
void setup_run();

// Closes the data file and the output files after the main loop.
void close_run_files();

// Closes every file, forgets every name and gives standard error back its own
// buffering, for the next run in the same process.
void reset_run_files();

}  // namespace kavlo
