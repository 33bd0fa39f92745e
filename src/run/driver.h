// The run driver: start-up, the main loop over the data file's lines, and the end.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

namespace kavlo {

struct RunState {
    std::string program_name;      // argv[0] as the system passed it
    std::uint32_t line_number = 0; // the line being processed; lines processed after the loop
    std::time_t start_time = 0;
    std::time_t end_time = 0;
    std::uint32_t field_result = 0;  // automated mode: what validate_field returned
};

extern RunState run_state;

// Rules version, date written and program version texts.
extern const char* const RULES_VERSION;  // "1.4"
extern const char* const DATE_WRITTEN;   // "2009-03-26 15:13:48"
extern const char* const KIT_NUMBER;     // "05046"
constexpr std::uint32_t COLLECTION_NUMBER = 46;
std::string program_version();           // "2.27"

// Resets every process-wide record of every subsystem to its start-of-run state.
void reset_run();

// A whole run: returns the exit status (-1 for an internal error outside automated
// mode). Usable in-process; every fatal path unwinds to here.
int run_program(int argc, char** argv);

}  // namespace kavlo
