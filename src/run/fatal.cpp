#include "run/fatal.h"

#include <cstdio>
#include <cstring>

#include "profile/profile_store.h"
#include "run/driver.h"
#include "run/settings.h"
#include "run/setup.h"

namespace kavlo {

namespace {

const char* const internal_error_names[] = {
    "",              // no error 0
    "IERR_USAGE",
    "IERR_MINPUT",
    "IERR_SWITCH",
    "IERR_FINPUT",
    "IERR_FOUTPUT",
    "IERR_MEMORY",
};

unsigned long line_number() { return run_state.line_number; }

// The information file exists only once set-up has named it; an error raised while
// the switches are read has nowhere to be recorded.
void set_info_key(const char* section, const char* key, const char* value) {
    if (run_files.info_file_name.empty()) return;
    profile_set(section, key, value, run_files.info_file_name);
}

void report_structure_error(const char* message) {
    run_files.error_file.printf("\n%-16s Line %08lu: Data Structure Error %s\n",
                                settings.data_file.c_str(), line_number(), message);
    std::fprintf(stderr, "\n%-16s Line %08lu: Data Structure Error, please see error file. \n",
                 settings.data_file.c_str(), line_number());
    set_info_key("Flags", "DataStructureError", one_line(message).c_str());
}

// The calling system reads one fixed-width line per outcome; the message itself goes
// to the errors and summary files.
[[noreturn]] void automated_structure_error(const char* message) {
    std::fprintf(stderr, "%08lu #############    ### ######## %u     ####   #\n", line_number(), 0u);
    run_files.errors.printf("\n%s\n", message);
    run_files.summary.printf("\n%s\n", message);
    set_info_key("Flags", "DataStructureError", one_line(message).c_str());
    set_info_key("Main", "ExitCode", "0");
    throw RunExit{0};
}

}  // namespace

const char* internal_error_name(std::uint32_t number) {
    constexpr std::uint32_t count = sizeof internal_error_names / sizeof internal_error_names[0];
    return number < count ? internal_error_names[number] : "";
}

std::string one_line(const char* message) {
    std::string line;
    bool pending_space = false;
    for (const char* p = message; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            pending_space = !line.empty();
            continue;
        }
        if (pending_space) line += ' ';
        pending_space = false;
        line += *p;
    }
    return line;
}

void wait_for_key_if_asked() {
    if (!settings.wait_for_key) return;
    std::fflush(stdout);
    std::fflush(stderr);
    std::getchar();
}

void structure_error(const char* message) {
    if (settings.automated) automated_structure_error(message);
    report_structure_error(message);
    wait_for_key_if_asked();
    if (!settings.structure_errors_allowed) throw RunExit{0};
}

void internal_error(std::uint32_t number) {
    if (settings.automated) {
        std::fprintf(stderr, "%08lu #############    ### ######## %u      ####   #\n", line_number(), number);
        std::fflush(stderr);
        set_info_key("Flags", "InternalError", internal_error_name(number));
        throw RunExit{static_cast<int>(number)};
    }
    if (number != IERR_USAGE)
        std::fprintf(stderr, "%s- Internal Error: #%u\n", run_state.program_name.c_str(), number);
    std::fflush(stderr);
    wait_for_key_if_asked();
    throw RunExit{-1};
}

}  // namespace kavlo
