#pragma once

namespace kavlo {

// Reads the arguments after the program name into the settings; ends the run through
// internal_error on a malformed command line (usage text when there is no argument).
void read_switches(int argc, char** argv);

}  // namespace kavlo
