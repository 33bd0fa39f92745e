#include "run/setup.h"

#include <cstdio>

#include "run/driver.h"
#include "run/fatal.h"
#include "run/settings.h"

namespace kavlo {

RunFiles run_files;

namespace {

// Automated mode writes one line per outcome to standard error; unbuffered, that
// would be one write per line. Every exit path flushes it (run_program).
char error_stream_buffer[BUFSIZ];
bool error_stream_buffered = false;

void buffer_error_stream() {
    std::fflush(stderr);
    std::setvbuf(stderr, error_stream_buffer, _IOFBF, sizeof error_stream_buffer);
    error_stream_buffered = true;
}

[[noreturn]] void cannot_open(const std::string& name, std::uint32_t error) {
    std::fprintf(stderr, "Can't open: %s\n", name.c_str());
    internal_error(error);
}

void open_output(OutputFile& file, const std::string& name, const char* shown_as) {
    if (!file.open(name)) cannot_open(shown_as, IERR_FINPUT);
}

void setup_interactive() {
    std::printf("Processing data file %s.\n", settings.data_file.c_str());
    if (!run_files.data.open(settings.data_file)) cannot_open(settings.data_file, IERR_FINPUT);
    run_files.error_file_name = settings.country[6] ? "05146.err" : "05046.err";
    if (!run_files.error_file.open(run_files.error_file_name))
        cannot_open(run_files.error_file_name, IERR_FOUTPUT);
    run_files.info_file_name = std::string(KIT_NUMBER) + ".INF";
}

// The batch number names every file of the run, the information file included, so
// that even a data file that cannot be opened is recorded in B.INF.
void setup_automated() {
    char batch[32];
    std::snprintf(batch, sizeof batch, "%08lu", static_cast<unsigned long>(settings.batch_number));
    const std::string stem = batch;
    run_files.info_file_name = stem + ".INF";
    if (!run_files.data.open(settings.data_file)) internal_error(IERR_FINPUT);
    buffer_error_stream();
    run_files.error_file.attach_console(stderr);
    if (!run_files.record_output.open(settings.record_output)) internal_error(IERR_FINPUT);
    if (!run_files.long_texts.open("05046rl.csv")) cannot_open("05046rl.csv", IERR_FINPUT);
    open_output(run_files.summary, stem + ".SUMMARY", ".SUMMARY");
    open_output(run_files.errors, stem + ".ERRORS", ".ERRORS");
    open_output(run_files.warnings, stem + ".WARNINGS", ".WARNINGS");
}

}  // namespace

void setup_run() {
    if (settings.automated) setup_automated();
    else setup_interactive();
}

void close_run_files() {
    run_files.data.close();
    run_files.error_file.close();
    run_files.record_output.close();
    run_files.summary.close();
    run_files.errors.close();
    run_files.warnings.close();
}

void reset_run_files() {
    close_run_files();
    run_files.long_texts.close();
    run_files.error_file_name.clear();
    run_files.info_file_name.clear();
    if (!error_stream_buffered) return;
    std::fflush(stderr);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    error_stream_buffered = false;
}

}  // namespace kavlo
