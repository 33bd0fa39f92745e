// Run set-up: the data file and every output file of the mode, opened by name.
#pragma once

namespace kavlo {

struct Run;

// Opens every file of the mode and fixes the information file's name. An output
// that is the same file as an input ends the run before anything is written.
void setup_run(Run& run);

// A data file whose reading failed ends the run as one that cannot be opened.
[[noreturn]] void data_file_unreadable(Run& run);

// Closes the data file and the output files after the main loop; throws OutputLost
// when any of them lost what was written to it.
void close_run_files(Run& run);
// The same after the run has failed: what is buffered is still written, if it can be.
void abandon_run_files(Run& run);

}  // namespace kavlo
