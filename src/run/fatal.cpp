// Built for size: this unit runs once a run.
#include "run/fatal.h"

#include <cstdio>
#include <cstring>

#include "common/characters.h"
#include "run/run.h"
#include "run/setup.h"

namespace kavlo {

namespace {

unsigned long line_number(const Run& run) { return run.line_number; }

// The data file's name goes into the error file with its control characters escaped,
// so that a name cannot start a line there that reads as one of the program's.
void report_structure_error(Run& run, const char* message) {
    run.out.error_file.printf("\n%-16s Line %08lu: Data Structure Error %s\n",
                              escaped_controls(run.settings.data_file).c_str(), line_number(run), message);
    run.console.err.printf("\n%-16s Line %08lu: Data Structure Error, please see error file. \n",
                           run.settings.data_file.c_str(), line_number(run));
    run.info.set("Flags", "DataStructureError", one_line(message));
}

// The calling system reads one fixed-width line per outcome on standard error, after
// the outcome lines already said there; the message itself goes to the errors and
// summary files.
[[noreturn]] void automated_structure_error(Run& run, const char* message) {
    run.console.err.printf("%08lu #############    ### ######## %u     ####   #\n", line_number(run), 0u);
    run.out.errors.printf("\n%s\n", message);
    run.out.summary.printf("\n%s\n", message);
    run.info.set("Flags", "DataStructureError", one_line(message));
    run.info.set("Main", "ExitCode", "0");
    run.info.write();
    throw RunExit{0};
}

// The outcome lines buffered for standard error go out before the report's own lines;
// if they cannot, the report goes on without them.
void flush_error_stream(Run& run) {
    try {
        run.console.err.flush();
    } catch (const OutputLost&) {
    }
}

// A person at a terminal is told one thing more: where the program looked and what
// to do. Through a pipe or into a file the messages stay as they always were.
void give_hint(Run& run, std::uint32_t number, const ErrorCause& cause) {
    if (!run.console.err.read_at_terminal()) return;
    const std::string hint = internal_error_hint(run, number, cause);
    if (!hint.empty()) run.console.err.printf("Hint: %s\n", hint.c_str());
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

void wait_for_key_if_asked(Run& run) {
    if (!run.settings.wait_for_key) return;
    run.console.out.flush();
    run.console.err.flush();
    std::getchar();
}

// With -y the error's key waits in memory for the end of the run, as the error file's
// block waits in its buffer: each error costs no more than its lines.
void StructureErrorReport::structure_error(const char* message) {
    if (run_.settings.automated) automated_structure_error(run_, message);
    report_structure_error(run_, message);
    const bool ends_run = !run_.settings.structure_errors_allowed;
    if (ends_run) run_.info.write();
    wait_for_key_if_asked(run_);
    if (ends_run) throw RunExit{0};
}

// In automated mode the key goes to the information file where it can still be
// written; a file that cannot take it changes nothing of the report. The run's files
// are closed first: the information file may have to take the place of one of them
// (an -o that named it), which Windows refuses while that file is open.
int report_internal_error(Run& run, std::uint32_t number, const std::string& said, const ErrorCause& cause) {
    ConsoleStream& err = run.console.err;
    if (run.settings.automated) {
        flush_error_stream(run);
        if (!said.empty()) err.printf("%s\n", said.c_str());
        err.printf("%08lu #############    ### ######## %u      ####   #\n", line_number(run), number);
        err.flush();
        abandon_run_files(run);
        run.info.write_after_last("Flags", "InternalError", internal_error_name(number));
        return static_cast<int>(number);
    }
    if (!said.empty()) err.printf("%s\n", said.c_str());
    if (number != IERR_USAGE) err.printf("%s- Internal Error: #%u\n", run.program_name.c_str(), number);
    give_hint(run, number, cause);
    err.flush();
    wait_for_key_if_asked(run);
    return -1;
}

// Outside automated mode a lost file is the error file's failure, internal error 5;
// in automated mode every output file's failure is internal error 4, as its opening
// would be, with the message its opening gives.
int report_lost_output(Run& run, const OutputLost& lost) {
    const std::string said = lost.shown_as.empty() ? "" : "Can't write: " + lost.shown_as;
    return report_internal_error(run, run.settings.automated ? IERR_FINPUT : IERR_FOUTPUT, said,
                                 ErrorCause{lost.shown_as, true});
}

}  // namespace kavlo
