// Built for size: this unit runs once a run.
#include "run/setup.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/platform.h"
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

// An output that would write over a file, and the internal error it ends the run with.
std::uint32_t refusal_number(const Run& run) { return run.settings.automated ? IERR_FINPUT : IERR_FOUTPUT; }

// Compared as files, not as names: a link, "./" or another spelling of a name that
// the file system takes as the same all give the same file. Only an existing regular
// file can be written over (a device such as /dev/null is not).
bool same_file(const std::string& output, const std::string& other) {
    std::error_code failed;
    if (output.empty() || other.empty() || !std::filesystem::is_regular_file(output, failed)) return false;
    return same_existing_file(output, other);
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

// The input that the output would write over; empty when none.
std::string input_written_over(const Settings& settings, const std::string& output) {
    for (const std::string& input : run_inputs(settings))
        if (same_file(output, input)) return input;
    return "";
}

// Before anything is opened for writing: an output that is one of the run's inputs
// ends the run untouched, as that output's failure to open would.
void refuse_writing_over_inputs(Run& run, const std::vector<std::string>& outputs) {
    for (const std::string& output : outputs) {
        const std::string input = input_written_over(run.settings, output);
        if (input.empty()) continue;
        run.console.err.printf("Can't write: %s is the same file as the input %s\n", output.c_str(),
                               input.c_str());
        raise_internal_error(refusal_number(run));
    }
}

// Once every output is open: two of them that are one file (an -o naming another
// output, a link from one to another, the information file's name taken by one)
// would lose what one of them holds, so the run ends before anything is written.
void refuse_outputs_written_twice(Run& run, std::vector<std::string> outputs) {
    outputs.push_back(run.info.name());
    outputs.push_back(run.info.claim_name());
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            if (!same_file(outputs[i], outputs[j])) continue;
            run.console.err.printf("Can't write: %s is the same file as the output %s\n", outputs[i].c_str(),
                                   outputs[j].c_str());
            raise_internal_error(refusal_number(run));
        }
    }
}

// What taking the information file found, said in set-up's order of messages.
void refuse_information_file_not_taken(Run& run) {
    switch (run.info.taken()) {
    case InfoFile::Taken::yes: return;
    case InfoFile::Taken::in_use:
        run.console.err.printf("Can't write: %s is in use by another run\n", run.info.name().c_str());
        raise_internal_error(refusal_number(run));
    case InfoFile::Taken::not_removable: throw OutputLost{run.info.shown_as()};
    }
}

std::string batch_stem(const Settings& settings) {
    char batch[32];
    std::snprintf(batch, sizeof batch, "%08lu", static_cast<unsigned long>(settings.batch_number));
    return batch;
}

void setup_interactive(Run& run) {
    run.console.out.printf("Processing data file %s.\n", run.settings.data_file.c_str());
    refuse_writing_over_inputs(run, {run.error_file_name, run.info.name()});
    refuse_information_file_not_taken(run);
    if (!run.data.open(run.settings.data_file)) cannot_open(run, run.settings.data_file, IERR_FINPUT);
    if (!run.out.error_file.open(run.error_file_name)) cannot_open(run, run.error_file_name, IERR_FOUTPUT);
    refuse_outputs_written_twice(run, {run.error_file_name});
}

// The batch number names every file of the run, the information file included, so
// that even a data file that cannot be opened is recorded in B.INF. Standard error
// carries one line per outcome, built in the error file's buffer, which is attached
// to the console's standard error.
void setup_automated(Run& run) {
    const std::string stem = batch_stem(run.settings);
    const std::vector<std::string> outputs{run.settings.record_output, stem + ".SUMMARY", stem + ".ERRORS",
                                           stem + ".WARNINGS"};
    std::vector<std::string> written_over = outputs;
    written_over.push_back(run.info.name());
    refuse_writing_over_inputs(run, written_over);
    refuse_information_file_not_taken(run);
    if (!run.data.open(run.settings.data_file)) raise_internal_error(IERR_FINPUT);
    run.out.error_file.attach_console(run.console.err);
    // Its opening says nothing when it fails, and neither does a failed write.
    if (!run.out.record_output.open(run.settings.record_output, "")) raise_internal_error(IERR_FINPUT);
    const char* long_texts = KIT_FILES[LONG_TEXTS_FILE].name;
    if (!run.refs.long_texts.open(long_texts)) cannot_open(run, long_texts, IERR_FINPUT);
    open_output(run, run.out.summary, outputs[1], ".SUMMARY");
    open_output(run, run.out.errors, outputs[2], ".ERRORS");
    open_output(run, run.out.warnings, outputs[3], ".WARNINGS");
    refuse_outputs_written_twice(run, outputs);
}

}  // namespace

void name_run_files(Run& run) {
    if (run.settings.automated) {
        run.info.name(batch_stem(run.settings) + ".INF", ".INF");
        return;
    }
    run.error_file_name = run.settings.country[6] ? "05146.err" : "05046.err";
    run.info.name(std::string(KIT_NUMBER) + ".INF", std::string(KIT_NUMBER) + ".INF");
}

// The information file that is one of the run's inputs (the data file named 05046.INF)
// is not the run's to write, and set-up refuses it; any other is taken at once, and
// claimed unless the claim's file is an input (which giving the claim up would remove).
void take_information_file(Run& run) {
    if (!input_written_over(run.settings, run.info.name()).empty()) {
        run.info.forget();
        return;
    }
    run.info.take(input_written_over(run.settings, run.info.claim_file()).empty());
}

void setup_run(Run& run) {
    run.data.keep_nul_bytes();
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

// In automated mode a lost standard error is named as its outcome lines are: not at all.
void check_console(Run& run) {
    run.console.out.check("standard output");
    run.console.err.check(run.settings.automated ? "" : "standard error");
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
