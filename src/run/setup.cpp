// Built for size: this unit runs once a run.
#include "run/setup.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "profile/profile_store.h"
#include "run/fatal.h"
#include "run/run.h"
#include "run/version.h"

namespace kavlo {

namespace {

[[noreturn]] void cannot_open(Run& run, const std::string& name, std::uint32_t error) {
    run.console.err.printf("Can't open: %s\n", name.c_str());
    raise_file_error(error, name);
}

void open_output(Run& run, OutputFile& file, const std::string& name, const char* shown_as) {
    if (!file.open(name, shown_as)) cannot_open(run, shown_as, IERR_FINPUT);
}

// Compared as files, not as names: a link, "./" or another spelling of a name that
// the file system takes as the same all give the same file. Only an existing regular
// file can be written over (a device such as /dev/null is not).
bool same_file(const std::string& output, const std::string& input) {
    std::error_code failed;
    if (output.empty() || input.empty() || !std::filesystem::is_regular_file(output, failed)) return false;
    return std::filesystem::equivalent(output, input, failed);
}

// Every file the run will read, each kit file in every place it may be read from.
std::vector<std::string> run_inputs(const Settings& settings) {
    std::vector<std::string> inputs{settings.data_file};
    for (const KitFile& file : KIT_FILES) {
        if (!file.read_by(settings)) continue;
        inputs.emplace_back(file.name);
        if (file.also_in_reference_dir) inputs.push_back(settings.reference_dir + file.name);
    }
    return inputs;
}

// Before anything is opened for writing: an output that is one of the run's inputs
// ends the run untouched, as that output's failure to open would. When the
// information file is the one, nothing is recorded in it either.
void refuse_writing_over_inputs(Run& run, const std::vector<std::string>& outputs) {
    const std::vector<std::string> inputs = run_inputs(run.settings);
    for (const std::string& output : outputs) {
        for (const std::string& input : inputs) {
            if (!same_file(output, input)) continue;
            run.console.err.printf("Can't write: %s is the same file as the input %s\n", output.c_str(),
                                   input.c_str());
            if (output == run.info_file_name || output == profile_temporary_name(run.info_file_name))
                run.info_file_name.clear();
            raise_internal_error(run.settings.automated ? IERR_FINPUT : IERR_FOUTPUT);
        }
    }
}

void setup_interactive(Run& run) {
    run.console.out.printf("Processing data file %s.\n", run.settings.data_file.c_str());
    run.error_file_name = run.settings.country[6] ? "05146.err" : "05046.err";
    run.info_file_name = std::string(KIT_NUMBER) + ".INF";
    refuse_writing_over_inputs(run, {run.error_file_name, run.info_file_name,
                                     profile_temporary_name(run.info_file_name)});
    if (!run.data.open(run.settings.data_file)) cannot_open(run, run.settings.data_file, IERR_FINPUT);
    if (!run.out.error_file.open(run.error_file_name)) cannot_open(run, run.error_file_name, IERR_FOUTPUT);
}

// The batch number names every file of the run, the information file included, so
// that even a data file that cannot be opened is recorded in B.INF. Standard error
// carries one line per outcome, built in the error file's buffer, which is attached
// to the console's standard error.
void setup_automated(Run& run) {
    char batch[32];
    std::snprintf(batch, sizeof batch, "%08lu", static_cast<unsigned long>(run.settings.batch_number));
    const std::string stem = batch;
    run.info_file_name = stem + ".INF";
    refuse_writing_over_inputs(run, {run.settings.record_output, stem + ".SUMMARY", stem + ".ERRORS",
                                     stem + ".WARNINGS", run.info_file_name,
                                     profile_temporary_name(run.info_file_name)});
    if (!run.data.open(run.settings.data_file)) raise_internal_error(IERR_FINPUT);
    run.out.error_file.attach_console(run.console.err);
    // Its opening says nothing when it fails, and neither does a failed write.
    if (!run.out.record_output.open(run.settings.record_output, "")) raise_internal_error(IERR_FINPUT);
    const char* long_texts = KIT_FILES[LONG_TEXTS_FILE].name;
    if (!run.refs.long_texts.open(long_texts)) cannot_open(run, long_texts, IERR_FINPUT);
    open_output(run, run.out.summary, stem + ".SUMMARY", ".SUMMARY");
    open_output(run, run.out.errors, stem + ".ERRORS", ".ERRORS");
    open_output(run, run.out.warnings, stem + ".WARNINGS", ".WARNINGS");
}

}  // namespace

void setup_run(Run& run) {
    if (run.settings.automated) setup_automated(run);
    else setup_interactive(run);
}

void data_file_unreadable(Run& run) {
    if (run.settings.automated) raise_internal_error(IERR_FINPUT);
    cannot_open(run, run.settings.data_file, IERR_FINPUT);
}

void close_run_files(Run& run) {
    run.data.close();
    run.out.error_file.close();
    run.out.record_output.close();
    run.out.summary.close();
    run.out.errors.close();
    run.out.warnings.close();
}

void abandon_run_files(Run& run) {
    run.data.close();
    run.out.error_file.abandon();
    run.out.record_output.abandon();
    run.out.summary.abandon();
    run.out.errors.abandon();
    run.out.warnings.abandon();
}

}  // namespace kavlo
