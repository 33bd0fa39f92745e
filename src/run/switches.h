#pragma once
#include <string>

#include "common/console.h"
#include "common/settings.h"

namespace kavlo {

// Reads the arguments after the program name into the settings and settles them: the
// switches that others override (the full-text output formats, automated mode) are
// left as the run will read them. Ends the run through an internal error on a
// malformed command line, whose messages (the usage text when there is no argument)
// go to `err`.
void read_switches(Settings& settings, ConsoleStream& err, const std::string& program_name, int argc,
                   char** argv);

}  // namespace kavlo
