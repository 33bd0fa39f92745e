#include "run/setup.h"

#include <cstdio>
#include <string>

#include "run/driver.h"
#include "run/fatal.h"

namespace kavlo {

namespace {

[[noreturn]] void cannot_open(const std::string& name, std::uint32_t error) {
    std::fprintf(stderr, "Can't open: %s\n", name.c_str());
    raise_internal_error(error);
}

void open_output(OutputFile& file, const std::string& name, const char* shown_as) {
    if (!file.open(name)) cannot_open(shown_as, IERR_FINPUT);
}

void setup_interactive(Run& run) {
    std::printf("Processing data file %s.\n", run.settings.data_file.c_str());
    if (!run.data.open(run.settings.data_file)) cannot_open(run.settings.data_file, IERR_FINPUT);
    run.error_file_name = run.settings.country[6] ? "05146.err" : "05046.err";
    if (!run.out.error_file.open(run.error_file_name)) cannot_open(run.error_file_name, IERR_FOUTPUT);
    run.info_file_name = std::string(KIT_NUMBER) + ".INF";
}

// The batch number names every file of the run, the information file included, so
// that even a data file that cannot be opened is recorded in B.INF. Standard error
// carries one line per outcome, through the error file's own buffer.
void setup_automated(Run& run) {
    char batch[32];
    std::snprintf(batch, sizeof batch, "%08lu", static_cast<unsigned long>(run.settings.batch_number));
    const std::string stem = batch;
    run.info_file_name = stem + ".INF";
    if (!run.data.open(run.settings.data_file)) raise_internal_error(IERR_FINPUT);
    run.out.error_file.attach_console(stderr);
    if (!run.out.record_output.open(run.settings.record_output)) raise_internal_error(IERR_FINPUT);
    if (!run.refs.long_texts.open("05046rl.csv")) cannot_open("05046rl.csv", IERR_FINPUT);
    open_output(run.out.summary, stem + ".SUMMARY", ".SUMMARY");
    open_output(run.out.errors, stem + ".ERRORS", ".ERRORS");
    open_output(run.out.warnings, stem + ".WARNINGS", ".WARNINGS");
}

}  // namespace

void setup_run(Run& run) {
    if (run.settings.automated) setup_automated(run);
    else setup_interactive(run);
}

void close_run_files(Run& run) {
    run.data.close();
    run.out.error_file.close();
    run.out.record_output.close();
    run.out.summary.close();
    run.out.errors.close();
    run.out.warnings.close();
}

}  // namespace kavlo
