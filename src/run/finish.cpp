// Built for size: this unit runs once a run.
#include "run/finish.h"

#include <cstdint>
#include <cstdio>

#include "run/fatal.h"
#include "run/run.h"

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

void set_key(const Run& run, const char* section, const char* key, const char* value) {
    record_info(run, section, key, value);
}

void set_number(const Run& run, const char* section, const char* key, unsigned long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu", value);
    set_key(run, section, key, text);
}

void write_result_keys(const Run& run, const RunFigures& f) {
    set_number(run, "Main", "NumberOfRecords", f.lines);
    set_number(run, "Main", "NumberOfErrors", run.validation.tally.errors);
    set_number(run, "Main", "NumberOfWarnings", run.validation.tally.warnings);
    char checksum[16];
    std::snprintf(checksum, sizeof checksum, "%u", checksum_text_value(run.line.checksum));
    set_key(run, "Main", "Checksum", checksum);
    set_number(run, "Time", "SecondsElapsed", f.elapsed);
    set_number(run, "Time", "SecondsPerRecord", f.rate);
}

void write_argument_keys(const Run& run, int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "Arg%03u", static_cast<unsigned>(i));
        set_key(run, "Args", key, argv[i] ? argv[i] : "");
    }
    char count[16];
    std::snprintf(count, sizeof count, "%u", static_cast<unsigned>(argc));
    set_key(run, "Args", "nArgs", count);
}

}  // namespace

// The control file is never updated: automated mode turns -c off, and a person's
// run does not make the update, so -c touches no file.
void finish_run(Run& run, int argc, char** argv) {
    RunFigures figures = run_figures(run);
    if (!run.settings.automated) write_console_summary(run, figures);
    write_result_keys(run, figures);
    write_argument_keys(run, argc, argv);
    if (run.settings.automated) set_key(run, "Main", "ExitCode", run.validation.tally.errors == 0 ? "1" : "0");
}

// The byte is read as a signed char and widened, so 0x9C reads as 4294967196.
unsigned checksum_text_value(unsigned char checksum) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(checksum)));
}

}  // namespace kavlo
