// Built for size: this unit runs once a run.
#include "run/finish.h"

#include <cstdint>
#include <cstdio>

#include "common/characters.h"
#include "run/run.h"
#include "run/setup.h"

namespace kavlo {

namespace {

struct RunFigures {
    std::uint32_t lines;
    std::uint32_t elapsed;
    std::uint32_t rate;  // lines per second, the whole count when no second passed
};

RunFigures run_figures(const Run& run) {
    RunFigures f;
    f.lines = run.line_number;
    f.elapsed = static_cast<std::uint32_t>(run.end_time - run.start_time);
    f.rate = f.elapsed == 0 ? f.lines : f.lines / f.elapsed;
    return f;
}

void write_console_summary(Run& run, const RunFigures& f) {
    ConsoleStream& out = run.console.out;
    const char* error_file = run.error_file_name.c_str();
    const Tally& tally = run.validation.tally;
    out.printf("\n\nComplete. %lu lines from %s were processed \n", static_cast<unsigned long>(f.lines),
               run.settings.data_file.c_str());
    out.printf("%lu seconds elapsed. %lu records/second.\n", static_cast<unsigned long>(f.elapsed),
               static_cast<unsigned long>(f.rate));
    out.printf("%lu Errors in %s\n", static_cast<unsigned long>(tally.errors), error_file);
    out.printf("%lu Warnings in %s\n", static_cast<unsigned long>(tally.warnings), error_file);
}

void set_result_keys(Run& run, const RunFigures& f) {
    InfoFile& info = run.info;
    info.set_number("Main", "NumberOfRecords", f.lines);
    info.set_number("Main", "NumberOfErrors", run.validation.tally.errors);
    info.set_number("Main", "NumberOfWarnings", run.validation.tally.warnings);
    info.set_number("Main", "Checksum", checksum_text_value(run.line.checksum));
    info.set_number("Time", "SecondsElapsed", f.elapsed);
    info.set_number("Time", "SecondsPerRecord", f.rate);
}

// Each argument whole, on one line of its own however long it is, with its control
// characters escaped: no argument can add a line to the file.
void set_argument_keys(Run& run, int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "Arg%03u", static_cast<unsigned>(i));
        run.info.set("Args", key, escaped_controls(argv[i] ? argv[i] : ""));
    }
    run.info.set_number("Args", "nArgs", static_cast<unsigned>(argc));
}

}  // namespace

// The control file is never updated: automated mode turns -c off, and a person's
// run does not make the update, so -c touches no file. The console is checked before
// the result keys are set: a run whose summary was lost ends as an internal error,
// without them.
void finish_run(Run& run, int argc, char** argv) {
    RunFigures figures = run_figures(run);
    if (!run.settings.automated) write_console_summary(run, figures);
    check_console(run);
    set_result_keys(run, figures);
    set_argument_keys(run, argc, argv);
    if (run.settings.automated) run.info.set("Main", "ExitCode", run.validation.tally.errors == 0 ? "1" : "0");
    if (run.stopped_at_error_limit) run.info.append_number("Flags", "ErrorLimitReached", run.settings.error_limit);
    run.info.write();
}

// The byte is read as a signed char and widened, so 0x9C reads as 4294967196.
unsigned checksum_text_value(unsigned char checksum) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(checksum)));
}

}  // namespace kavlo
