// Run set-up: the data file and every output file of the mode, opened by name.
#pragma once

namespace kavlo {

struct Run;

// Opens every file of the mode and fixes the information file's name.
void setup_run(Run& run);

// Closes the data file and the output files after the main loop.
void close_run_files(Run& run);

}  // namespace kavlo
