// The run driver: start-up, the main loop over the data file's lines, and the end.
#pragma once
#include "run/run.h"

namespace kavlo {

// A whole run over a fresh Run: returns the exit status (-1 for an internal error
// outside automated mode). Usable in-process; every fatal path unwinds to here. A
// caller that wants to look at the run afterwards (a test, a benchmark) passes its
// own Run, which must be fresh.
int run_program(Run& run, int argc, char** argv);
int run_program(int argc, char** argv);

}  // namespace kavlo
