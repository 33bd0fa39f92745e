#include "run/finish.h"

#include <cstdint>
#include <cstdio>

#include "engine/dispatch.h"
#include "input/line.h"
#include "profile/profile_store.h"
#include "run/driver.h"
#include "run/settings.h"
#include "run/setup.h"

namespace kavlo {

namespace {

struct RunFigures {
    std::uint32_t lines;
    std::uint32_t elapsed;
    std::uint32_t rate;  // lines per second, the whole count when no second passed
};

RunFigures run_figures() {
    RunFigures f;
    f.lines = run_state.line_number;
    f.elapsed = static_cast<std::uint32_t>(run_state.end_time - run_state.start_time);
    f.rate = f.elapsed == 0 ? f.lines : f.lines / f.elapsed;
    return f;
}

void write_console_summary(const RunFigures& f) {
    const char* error_file = run_files.error_file_name.c_str();
    std::printf("\n\nComplete. %lu lines from %s were processed \n", static_cast<unsigned long>(f.lines),
                settings.data_file.c_str());
    std::printf("%lu seconds elapsed. %lu records/second.\n", static_cast<unsigned long>(f.elapsed),
                static_cast<unsigned long>(f.rate));
    std::printf("%lu Errors in %s\n", static_cast<unsigned long>(run_counts.errors), error_file);
    std::printf("%lu Warnings in %s\n", static_cast<unsigned long>(run_counts.warnings), error_file);
}

void set_key(const char* section, const char* key, const char* value) {
    profile_set(section, key, value, run_files.info_file_name);
}

void set_number(const char* section, const char* key, const char* format, unsigned long value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    set_key(section, key, text);
}

void write_result_keys(const RunFigures& f) {
    set_number("Main", "NumberOfRecords", "%lu", f.lines);
    set_number("Main", "NumberOfErrors", "%lu", run_counts.errors);
    set_number("Main", "NumberOfWarnings", "%lu", run_counts.warnings);
    char checksum[16];
    std::snprintf(checksum, sizeof checksum, "%u", checksum_text_value(line_state.checksum));
    set_key("Main", "Checksum", checksum);
    set_number("Time", "SecondsElapsed", "%lu", f.elapsed);
    set_number("Time", "SecondsPerRecord", "%lu", f.rate);
}

void write_argument_keys(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "Arg%03u", static_cast<unsigned>(i));
        set_key("Args", key, argv[i] ? argv[i] : "");
    }
    char count[16];
    std::snprintf(count, sizeof count, "%u", static_cast<unsigned>(argc));
    set_key("Args", "nArgs", count);
}

}  // namespace

// The control file is never updated: automated mode turns -c off, and a person's
// run does not make the update, so -c touches no file.
void finish_run(int argc, char** argv) {
    RunFigures figures = run_figures();
    if (!settings.automated) write_console_summary(figures);
    write_result_keys(figures);
    write_argument_keys(argc, argv);
    if (settings.automated) set_key("Main", "ExitCode", run_counts.errors == 0 ? "1" : "0");
}

// The byte is read as a signed char and widened, so 0x9C reads as 4294967196.
unsigned checksum_text_value(unsigned char checksum) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(checksum)));
}

}  // namespace kavlo
