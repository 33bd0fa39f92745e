// --help and --version: what a person asks of the program itself. Either is answered
// wherever it stands on the command line, and then nothing else of the line is read:
// no switch, no file, no run.
#pragma once

namespace kavlo {

struct Run;

// "--help" or "--version", the first of them among the arguments; nullptr when
// neither is there.
const char* help_asked(int argc, char** argv);

// Writes the answer to `asked` to standard output. Returns the exit status: 0, or -1
// when it could not be written.
int answer_help(Run& run, const char* asked);

}  // namespace kavlo
