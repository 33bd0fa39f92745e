// The kit tool's two first-aid commands; each takes the arguments after its name and
// returns the exit status.
//
//   kavlo-kit doctor DATAFILE [-tc|-tf|-tt] [--kit DIR]
//       0 nothing found (notes aside), 1 something found, 2 a bad command line or a
//       file that cannot be read.
//   kavlo-kit repair IN OUT [-tc|-tf|-tt] [--kit DIR] [--dry-run]
//       0 written and nothing left to mend, 1 written with problems left (named),
//       2 nothing written: a bad command line, OUT refused, or a file error.
#pragma once
#include <string>
#include <vector>

namespace kavlo::doctor {

int doctor_command(const std::vector<std::string>& args);
int repair_command(const std::vector<std::string>& args);

// The usage lines of the two commands, for the kit tool's usage text.
extern const char* const DOCTOR_USAGE;
extern const char* const REPAIR_USAGE;

}  // namespace kavlo::doctor
