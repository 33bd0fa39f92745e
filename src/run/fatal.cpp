#include "run/fatal.h"

#include <cstdio>
#include <cstring>

#include "profile/profile_store.h"
#include "run/driver.h"

namespace kavlo {

namespace {

unsigned long line_number(const Run& run) { return run.line_number; }

// The information file exists only once set-up has named it; an error raised while
// the switches are read has nowhere to be recorded.
void set_info_key(const Run& run, const char* section, const char* key, const char* value) {
    if (run.info_file_name.empty()) return;
    profile_set(section, key, value, run.info_file_name);
}

void report_structure_error(Run& run, const char* message) {
    run.out.error_file.printf("\n%-16s Line %08lu: Data Structure Error %s\n",
                              run.settings.data_file.c_str(), line_number(run), message);
    std::fprintf(stderr, "\n%-16s Line %08lu: Data Structure Error, please see error file. \n",
                 run.settings.data_file.c_str(), line_number(run));
    set_info_key(run, "Flags", "DataStructureError", one_line(message).c_str());
}

// The calling system reads one fixed-width line per outcome on standard error (after
// the outcome lines already buffered there); the message itself goes to the errors
// and summary files.
[[noreturn]] void automated_structure_error(Run& run, const char* message) {
    run.out.error_file.flush();
    std::fprintf(stderr, "%08lu #############    ### ######## %u     ####   #\n", line_number(run), 0u);
    run.out.errors.printf("\n%s\n", message);
    run.out.summary.printf("\n%s\n", message);
    set_info_key(run, "Flags", "DataStructureError", one_line(message).c_str());
    set_info_key(run, "Main", "ExitCode", "0");
    throw RunExit{0};
}

}  // namespace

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

void wait_for_key_if_asked(const Run& run) {
    if (!run.settings.wait_for_key) return;
    std::fflush(stdout);
    std::fflush(stderr);
    std::getchar();
}

void StructureErrorReport::structure_error(const char* message) {
    if (run_.settings.automated) automated_structure_error(run_, message);
    report_structure_error(run_, message);
    wait_for_key_if_asked(run_);
    if (!run_.settings.structure_errors_allowed) throw RunExit{0};
}

int report_internal_error(Run& run, std::uint32_t number) {
    if (run.settings.automated) {
        run.out.error_file.flush();
        std::fprintf(stderr, "%08lu #############    ### ######## %u      ####   #\n", line_number(run), number);
        std::fflush(stderr);
        set_info_key(run, "Flags", "InternalError", internal_error_name(number));
        return static_cast<int>(number);
    }
    if (number != IERR_USAGE)
        std::fprintf(stderr, "%s- Internal Error: #%u\n", run.program_name.c_str(), number);
    std::fflush(stderr);
    wait_for_key_if_asked(run);
    return -1;
}

}  // namespace kavlo
