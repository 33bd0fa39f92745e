#pragma once
#include <cstdint>
#include <string>

#include "common/console.h"
#include "common/settings.h"

namespace kavlo {

// The first fault of a command line: its internal error (0: none), and whether it was
// met in automated mode (after -f), which decides how it is reported.
struct CommandLineFault {
    std::uint32_t number = 0;
    bool automated = false;
};

// Reads the arguments after the program name into the settings and settles them: the
// switches that others override (the full-text output formats, automated mode) are
// left as the run will read them. A malformed command line's first fault is said on
// `err` (the usage text when there is no argument) and returned; the arguments after
// it are still read, without a word, so that the run knows the files it names.
CommandLineFault read_switches(Settings& settings, ConsoleStream& err, const std::string& program_name, int argc,
                               char** argv);

}  // namespace kavlo
