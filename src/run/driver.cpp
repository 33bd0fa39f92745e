#include "run/driver.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/dispatch.h"
#include "engine/error_output.h"
#include "engine/rule_protocol.h"
#include "engine/rule_table.h"
#include "engine/summary.h"
#include "input/field_table.h"
#include "input/line.h"
#include "profile/profile_store.h"
#include "refdata/reference_lists.h"
#include "refdata/rule_texts.h"
#include "refdata/string_pool.h"
#include "run/fatal.h"
#include "run/finish.h"
#include "run/platform.h"
#include "run/settings.h"
#include "run/setup.h"
#include "run/switches.h"

namespace kavlo {

RunState run_state;

const char* const RULES_VERSION = "1.4";
const char* const DATE_WRITTEN = "2009-03-26 15:13:48";
const char* const KIT_NUMBER = "05046";

std::string program_version() {
    char text[16];
    std::snprintf(text, sizeof text, "%s.%s", "2", "27");
    return text;
}

namespace {

bool progress_unbuffered = false;

void force_automated_settings() {
    settings.verbose = false;
    settings.raw = true;
    settings.explain = true;
    settings.control_file = false;
    settings.wait_for_key = false;
    settings.no_validation = false;
    settings.debug_level = 0;
    settings.quiet = true;
    settings.structure_errors_allowed = false;
    settings.output_format = OUTPUT_FIXED_TEXT;
}

void write_banner() {
    std::fprintf(stderr, "KAVLO Record Validation Program\n");
    std::fprintf(stderr, "%s.\n", run_state.program_name.c_str());
    std::fprintf(stderr, "Validation Rules Version %s\n", RULES_VERSION);
    std::fprintf(stderr, "Date written: %s\n", DATE_WRITTEN);
    if (settings.debug_level >= 1)
        std::printf("Sizeof FLD:%u\n", static_cast<unsigned>(sizeof(FLD)));
}

void start_up(int argc, char** argv) {
    run_state.start_time = std::time(nullptr);
    run_state.program_name = argc > 0 && argv[0] ? argv[0] : "";
    read_switches(argc, argv);
    if (settings.automated) force_automated_settings();
    else write_banner();
    setup_run();
    if (!run_files.info_file_name.empty()) std::remove(run_files.info_file_name.c_str());
    load_reference_data();
    write_column_header();
    const std::string& info = run_files.info_file_name;
    if (!settings.automated) profile_set("Main", "Version", program_version().c_str(), info);
    profile_set("Main", "RulesVersion", RULES_VERSION, info);
    profile_set("Main", "DateWritten", DATE_WRITTEN, info);
    progress_unbuffered = !settings.quiet && stdout_is_terminal();
}

// Every field of the line in turn; in automated mode each is also written to the
// record output, masked when it failed with an error.
void validate_line() {
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        current_field_index = i;
        if (settings.automated) {
            run_state.field_result = validate_field();
            write_field_record();
        } else if (!settings.no_validation) {
            validate_field();
        }
    }
}

void show_progress(std::uint32_t errors_before) {
    if (settings.quiet) return;
    if ((run_state.line_number - 1) % 50 == 0)
        std::printf("\n%08lu: ", static_cast<unsigned long>(run_state.line_number - 1));
    std::fputs(run_counts.errors == errors_before ? "." : "X", stdout);
    if (progress_unbuffered) std::fflush(stdout);
}

bool error_limit_reached() {
    return settings.error_limit != 0 && run_counts.errors >= settings.error_limit;
}

void main_loop() {
    run_state.line_number = 1;
    clear_line_buffer();
    while (run_files.data.read_line(line_buffer(), MAX_READ_CHARS)) {
        if (error_limit_reached()) break;
        std::uint32_t errors_before = run_counts.errors;
        prepare_line();
        if (settings.automated && settings.batch_number != 0) {
            run_files.record_output.printf("%07lu", static_cast<unsigned long>(settings.batch_number));
            run_files.record_output.printf("%06lu", static_cast<unsigned long>(run_state.line_number));
        }
        validate_line();
        show_progress(errors_before);
        ++run_state.line_number;
        if (settings.error_limit != 0 && run_counts.errors > settings.error_limit && !settings.automated)
            std::printf("\nThe maximum number of errors has been exceeded.\nProcessing will be terminated.\n");
        clear_line_buffer();
        if (settings.automated) run_files.record_output.printf("\n");
    }
}

int finish(int argc, char** argv) {
    --run_state.line_number;
    if (settings.automated) write_rule_summary();
    close_run_files();
    run_state.end_time = std::time(nullptr);
    finish_run(argc, argv);
    if (settings.explain && rule_texts_loaded()) release_rule_texts();
    wait_for_key_if_asked();
    return run_counts.errors == 0 ? 1 : 0;
}

// Memory that cannot be had ends the run as internal error 6 wherever it ran out;
// if even its report cannot be written, the status still tells.
int memory_exhausted() {
    try {
        internal_error(IERR_MEMORY);
    } catch (const RunExit& exit) {
        return exit.status;
    } catch (const std::bad_alloc&) {
    }
    return settings.automated ? static_cast<int>(IERR_MEMORY) : -1;
}

}  // namespace

void reset_run() {
    settings = Settings{};
    run_state = RunState{};
    run_counts = RunCounts{};
    reset_run_files();
    reset_field_table();
    reset_rule_table();
    reset_rule_protocol();
    reset_error_output();
    reset_string_pool();
    reset_reference_lists();
    reset_rule_texts();
    profile_clear();
    line_state = LineState{};
    clear_line_buffer();
}

int run_program(int argc, char** argv) {
    reset_run();
    int status;
    try {
        start_up(argc, argv);
        main_loop();
        status = finish(argc, argv);
    } catch (const RunExit& exit) {
        status = exit.status;
    } catch (const std::bad_alloc&) {
        status = memory_exhausted();
    }
    if (rule_texts_loaded()) release_rule_texts();
    std::fflush(stdout);
    reset_run_files();
    std::fflush(stderr);
    return status;
}

}  // namespace kavlo
