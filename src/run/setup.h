// Run set-up: the data file and every output file of the mode, opened by name.
#pragma once

namespace kavlo {

struct Run;

// Names the run's output files from the settings, the information file among them.
void name_run_files(Run& run);
// Makes the information file this run's as soon as its name is known (InfoFile::take),
// unless it is one of the run's inputs; what that found is said by setup_run.
void take_information_file(Run& run);

// Opens every file of the mode. An output that is the same file as an input, or as
// another output, and an information file that another run holds or whose old
// content cannot be removed, end the run before anything is written.
void setup_run(Run& run);

// A data file whose reading failed ends the run as one that cannot be opened.
[[noreturn]] void data_file_unreadable(Run& run);

// Closes the data file and the output files after the main loop; throws OutputLost
// when any of them lost what was written to it.
void close_run_files(Run& run);
// The same after the run has failed: what is buffered is still written, if it can be.
void abandon_run_files(Run& run);
// Everything said on standard output and standard error has reached them; throws
// OutputLost naming the stream ("standard output", or in a person's run "standard
// error") when anything was lost.
void check_console(Run& run);

}  // namespace kavlo
