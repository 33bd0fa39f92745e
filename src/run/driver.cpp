#include "run/driver.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "common/platform.h"
#include "engine/error_output.h"
#include "engine/summary.h"
#include "profile/profile_store.h"
#include "run/fatal.h"
#include "run/finish.h"
#include "run/help.h"
#include "run/pipeline.h"
#include "run/setup.h"
#include "run/switches.h"
#include "run/version.h"

namespace kavlo {

namespace {

void write_banner(Run& run) {
    ConsoleStream& err = run.console.err;
    err.put("KAVLO Record Validation Program\n");
    err.printf("%s.\n", run.program_name.c_str());
    err.printf("Validation Rules Version %s\n", RULES_VERSION);
    err.printf("Date written: %s\n", DATE_WRITTEN);
    if (run.settings.debug_level >= 1)
        run.console.out.printf("Sizeof FLD:%u\n", static_cast<unsigned>(sizeof(FLD)));
}

// The information file is the run's as soon as the command line names it, before
// anything can fail: whatever ends the run from then on, no earlier run's keys are
// left to be read as its own. A command line with a fault is reported in the mode
// that was in force where the fault was found.
void start_up(Run& run, int argc, char** argv) {
    run.start_time = std::time(nullptr);
    run.program_name = argc > 0 && argv[0] ? argv[0] : "";
    const CommandLineFault fault = read_switches(run.settings, run.console.err, run.program_name, argc, argv);
    if (fault.number == IERR_USAGE) raise_internal_error(IERR_USAGE);
    name_run_files(run);
    take_information_file(run);
    if (fault.number != 0) {
        run.settings.automated = fault.automated;
        raise_internal_error(fault.number);
    }
    if (!run.settings.automated) write_banner(run);
    setup_run(run);
    load_reference_data(run.refs, run.settings);
    run.plan.build(run.settings, run.refs);
    write_column_header(run.validation.output);
    if (!run.settings.automated) run.info.set("Main", "Version", PROGRAM_VERSION);
    run.info.set("Main", "RulesVersion", RULES_VERSION);
    run.info.set("Main", "DateWritten", DATE_WRITTEN);
    run.info.write();
}

bool error_limit_reached(const Run& run) {
    return run.settings.error_limit != 0 && run.validation.tally.errors >= run.settings.error_limit;
}

void say_error_limit_exceeded(Run& run) {
    if (run.settings.automated) return;
    run.console.out.put("\nThe maximum number of errors has been exceeded.\nProcessing will be terminated.\n");
}

// A line has been read that the error limit leaves unchecked. A count that passed the
// limit was said after the line that passed it; one that landed on it is said now, so
// that no run stops at the limit without a word. The end of the run records the stop
// in the information file, in both modes.
void stop_at_error_limit(Run& run) {
    if (run.validation.tally.errors == run.settings.error_limit) say_error_limit_exceeded(run);
    run.stopped_at_error_limit = true;
}

// The one-thread road: the line in run.line.buffer, unless the error limit stops the
// run before it.
class OneThreadRoad final : public RunRoad {
public:
    explicit OneThreadRoad(Run& run)
        : run_(run), errors_(run),
          work_{run.settings, run.line, run.record, run.validation, run.console.out, errors_,
                !run.settings.quiet && run.console.out.is_terminal()} {}

    bool take_line(std::size_t stored) override {
        const Settings& settings = run_.settings;
        if (error_limit_reached(run_)) {
            stop_at_error_limit(run_);
            return false;
        }
        validate_line(work_, stored, run_.line_number);
        ++run_.line_number;
        if (settings.error_limit != 0 && run_.validation.tally.errors > settings.error_limit)
            say_error_limit_exceeded(run_);
        return true;
    }

private:
    Run& run_;
    StructureErrorReport errors_;
    LineWork work_;
};

// Every line of the data file, on the run's own thread or, for a large file, in blocks
// on worker threads as well. A failed read ends the loop as the end of the file does,
// and the run.
void main_loop(Run& run) {
    OneThreadRoad road(run);
    run.line_number = 1;
    const LineThreads threads = choose_line_threads(run.settings);
    const BlocksEnd end = threads.workers > 1 ? validate_in_blocks(run, threads, road) : BlocksEnd::no_threads;
    bool stopped = end == BlocksEnd::stopped;
    if (end == BlocksEnd::no_threads) {
        while (run.data.read_line(run.line.buffer, MAX_READ_CHARS))
            if (!road.take_line(run.data.stored_length())) {
                stopped = true;
                break;
            }
    }
    if (!stopped && run.data.failed()) data_file_unreadable(run);
}

int finish(Run& run, int argc, char** argv) {
    --run.line_number;
    if (run.settings.automated) write_rule_summary(run.validation);
    close_run_files(run);
    run.end_time = std::time(nullptr);
    finish_run(run, argc, argv);
    if (run.settings.explain && run.refs.short_texts.loaded()) run.refs.short_texts.release();
    wait_for_key_if_asked(run);
    return run.validation.tally.errors == 0 ? 1 : 0;
}

// Memory that cannot be had ends the run as internal error 6 wherever it ran out;
// if even its report cannot be made, the status still tells.
template <typename Report>
int reported_status(Run& run, std::uint32_t number, Report report) {
    try {
        return report();
    } catch (const std::bad_alloc&) {
    } catch (const OutputLost&) {
    }
    return run.settings.automated ? static_cast<int>(number) : -1;
}

int closing_stage(Run& run, int status);

// Runs a stage of the run and turns however it ends into the exit status. A run
// ended by a data structure error still closes its files and checks them: a run
// whose output was lost never ends with 0 or 1.
template <typename Stage>
int run_stage(Run& run, Stage stage) {
    try {
        return stage();
    } catch (const RunExit& exit) {
        return closing_stage(run, exit.status);
    } catch (const OutputLost& lost) {
        return reported_status(run, run.settings.automated ? IERR_FINPUT : IERR_FOUTPUT,
                               [&] { return report_lost_output(run, lost); });
    } catch (const InternalErrorRaised& error) {
        return reported_status(run, error.number,
                               [&] { return report_internal_error(run, error.number, error.said, {error.file}); });
    } catch (const std::bad_alloc&) {
        return reported_status(run, IERR_MEMORY, [&] { return report_internal_error(run, IERR_MEMORY); });
    }
}

struct CloseFiles {
    Run& run;
    int status;
    int operator()() const {
        close_run_files(run);
        check_console(run);
        return status;
    }
};

int closing_stage(Run& run, int status) { return run_stage(run, CloseFiles{run, status}); }

}  // namespace

int run_program(Run& run, int argc, char** argv) {
    if (const char* asked = help_asked(argc, argv)) return answer_help(run, asked);
    const int status = run_stage(run, [&] {
        start_up(run, argc, argv);
        main_loop(run);
        return finish(run, argc, argv);
    });
    run.refs.short_texts.release();
    run.console.out.flush();
    abandon_run_files(run);
    run.console.err.flush();
    run.info.release();
    return status;
}

namespace {

// Not even the run's state could be had, so the switches are not read: an -f among
// them is enough to answer the calling system in its own form (without B.INF). The
// console stream of this report takes no memory, and nothing here throws.
int report_no_memory(int argc, char** argv) {
    ConsoleStream err(stderr, "standard error");
    const unsigned number = IERR_MEMORY;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr || argv[i][0] != '-' || (argv[i][1] != 'f' && argv[i][1] != 'F')) continue;
        err.printf("%08lu #############    ### ######## %u      ####   #\n", 0ul, number);
        return static_cast<int>(number);
    }
    err.printf("%s- Internal Error: #%u\n", argc > 0 && argv[0] ? argv[0] : "", number);
    return -1;
}

}  // namespace

// Memory is put by before anything else (put_memory_by), so that running out of it
// anywhere is reported as internal error 6, never as an abort.
int run_program(int argc, char** argv) {
    report_file_size_limit_as_failed_write();
    if (!put_memory_by()) return report_no_memory(argc, argv);
    int status;
    try {
        auto run = std::make_unique<Run>();
        status = run_program(*run, argc, argv);
    } catch (const std::bad_alloc&) {
        status = report_no_memory(argc, argv);
    }
    stop_putting_memory_by();
    return status;
}

}  // namespace kavlo
