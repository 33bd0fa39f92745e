// Built for size: this unit runs once a run.
#include "run/switches.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "common/faults.h"
#include "common/platform.h"
#include "common/settings.h"
#include "run/version.h"

namespace kavlo {

namespace {

// Command-line messages are for a person: once -f has been read they are dropped,
// though the internal error that follows them is raised all the same.
void say(const Settings& settings, const char* format, ...) KAVLO_PRINTF_FORMAT(2, 3);
void say(const Settings& settings, const char* format, ...) {
    if (settings.automated) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void write_usage(const std::string& program_name) {
    std::fprintf(stderr, "KAVLO Record Validation Program. \n");
    std::fprintf(stderr, "Validation Rules Version %s\n", RULES_VERSION);
    std::fprintf(stderr, "Date written: %s\n", DATE_WRITTEN);
    std::fprintf(stderr, "Copyright (c) 2009 KAVLO. All rights reserved.\n");
    std::fprintf(stderr, "Usage: %s <filename> [switches]\n\n", program_name.c_str());
    std::fprintf(stderr, "Switches are:\n");
    std::fprintf(stderr, "\t-b\tWait for keypress before exiting\n");
    std::fprintf(stderr, "\t-e<n>\tMaximum number of errors (Default 1000)\n");
    std::fprintf(stderr, "\t-g<n>\tCountry of Institution : England(g1), Scotland(g2),\n\t\t Wales(g3), N.Ireland(g4)\n");
    std::fprintf(stderr, "\t-i<nnn>\tDon't validate field <nnn>\n");
    std::fprintf(stderr, "\t-j<nnn>\tIgnore rule <nnn>\n");
    std::fprintf(stderr, "\t-n\tIgnore all fields EXCEPT those given by -i\n");
    std::fprintf(stderr, "\t-p<dir>\tlook for subjcode,postcode in <dir>\n");
    std::fprintf(stderr, "\t-q\tQuiet mode\n");
    std::fprintf(stderr, "\t-h\tError report in database input format\n");
    std::fprintf(stderr, "\t-r\tRaw Output\n");
    std::fprintf(stderr, "\t-tc\tInput is comma separated\n");
    std::fprintf(stderr, "\t-tf\tInput is fixed length\n");
    std::fprintf(stderr, "\t-uc\tOutput in comma separated format, including full English text\n");
    std::fprintf(stderr, "\t-uf\tOutput in fixed length format, including full English text\n");
    std::fprintf(stderr, "\t-v\tVerbose Output\n");
    std::fprintf(stderr, "\t-w<nn>\tSet warning level (-w0) to include warnings in error file\n");
    std::fprintf(stderr, "\t-x\tExplain Errors (Wide Output)\n");
    std::fprintf(stderr, "\t-y\tAllows Data Structure Errors in data\n");
}

[[noreturn]] void unknown_switch(const Settings& settings, const char* arg) {
    say(settings, "Unknown command line switch: %s\n", arg);
    raise_internal_error(IERR_SWITCH);
}

// Decimal after optional white space and sign; no digits read as 0. The text is read
// into 64 bits (saturating there) and its low 32 bits are kept, on every platform
// alike, whatever width long has: -e-1 reads as 4294967295, -i4294967297 as 1 and
// -e99999999999999999999 as 4294967295.
std::uint32_t number(const char* text) {
    return static_cast<std::uint32_t>(std::strtoll(text, nullptr, 10));
}

char letter(const char* text) { return static_cast<char>(std::tolower(static_cast<unsigned char>(*text))); }

void skip_field(Settings& settings, const char* value, const char*) {
    std::uint32_t n = number(value);
    if (n < 1 || n > FIELD_COUNT) {
        say(settings, "Field number out of range %u\n", n);
        raise_internal_error(IERR_SWITCH);
    }
    settings.marked[n - 1] = true;
}

void ignore(Settings& settings, const char* value, const char*) {
    if (settings.ignore_rule(number(value))) return;
    say(settings, "Too many rules to ignore.");
    raise_internal_error(IERR_SWITCH);
}

void country(Settings& settings, const char* value, const char* arg) {
    if (*value < '1' || *value > '6') unknown_switch(settings, arg);
    settings.country[*value - '0'] = true;
}

void input_format(Settings& settings, const char* value, const char* arg) {
    switch (letter(value)) {
    case 'c': settings.input_format = INPUT_COMMA; break;
    case 't': settings.input_format = INPUT_TAB; break;
    case 'f': settings.input_format = INPUT_FIXED; break;
    default: unknown_switch(settings, arg);
    }
}

void output_format(Settings& settings, const char* value, const char* arg) {
    switch (letter(value)) {
    case 'c': settings.output_format = OUTPUT_COMMA_TEXT; break;
    case 't': settings.output_format = OUTPUT_UT; break;
    case 'f': settings.output_format = OUTPUT_FIXED_TEXT; break;
    default: unknown_switch(settings, arg);
    }
}

using SwitchAction = void (*)(Settings& settings, const char* value, const char* arg);

struct Switch {
    char letter;  // small letter; capitals select the same switch
    SwitchAction apply;
};

// Every switch; whatever follows the letter is its value.
constexpr Switch switch_table[] = {
    {'a', [](Settings& settings, const char* v, const char*) { settings.allocation_step = number(v); }},
    {'b', [](Settings& settings, const char*, const char*) { settings.wait_for_key = true; }},
    {'c', [](Settings& settings, const char*, const char*) { settings.control_file = true; }},
    {'d', [](Settings& settings, const char* v, const char*) { settings.debug_level = number(v); }},
    {'e', [](Settings& settings, const char* v, const char*) { settings.error_limit = number(v); }},
    {'f', [](Settings& settings, const char* v, const char*) { settings.automated = true; settings.batch_number = number(v); }},
    {'g', country},
    {'h', [](Settings& settings, const char*, const char*) { settings.database_format = true; }},
    {'i', skip_field},
    {'j', ignore},
    {'l', country},
    {'n', [](Settings& settings, const char*, const char*) { settings.only_marked = true; }},
    {'o', [](Settings& settings, const char* v, const char*) { settings.record_output = v; }},
    {'p', [](Settings& settings, const char* v, const char*) { settings.reference_dir = v; }},
    {'q', [](Settings& settings, const char*, const char*) { settings.quiet = true; }},
    {'r', [](Settings& settings, const char*, const char*) { settings.raw = true; }},
    {'s', [](Settings&, const char*, const char*) {}},
    {'t', input_format},
    {'u', output_format},
    {'v', [](Settings& settings, const char*, const char*) { settings.verbose = true; }},
    {'w', [](Settings& settings, const char* v, const char*) { settings.warning_level = number(v); }},
    {'x', [](Settings& settings, const char*, const char*) { settings.explain = true; }},
    {'y', [](Settings& settings, const char*, const char*) { settings.structure_errors_allowed = true; }},
    {'z', [](Settings& settings, const char*, const char*) { settings.no_validation = true; }},
};

void apply_switch(Settings& settings, const char* arg) {
    char wanted = letter(arg + 1);
    for (const Switch& row : switch_table) {
        if (row.letter != wanted) continue;
        row.apply(settings, arg + 2, arg);
        return;
    }
    unknown_switch(settings, arg);
}

// The full-text output formats carry their own layout, which the other output
// switches would spoil.
void settle_output_switches(Settings& settings) {
    if (settings.output_format != OUTPUT_COMMA_TEXT && settings.output_format != OUTPUT_FIXED_TEXT) return;
    settings.database_format = false;
    settings.raw = false;
    settings.verbose = false;
    settings.explain = false;
}

// Automated mode serves a calling system, which reads fixed outputs: whatever else
// the line asked for, the switches that would change them or wait for a person are
// set as that mode needs them. After the output switches, so that the mode's own
// output format does not turn off what it sets.
void settle_automated_switches(Settings& settings) {
    if (!settings.automated) return;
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

}  // namespace

void read_switches(Settings& settings, const std::string& program_name, int argc, char** argv) {
    if (argc < 2) {
        write_usage(program_name);
        raise_internal_error(IERR_USAGE);
    }
    bool have_data_file = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-') {
            apply_switch(settings, arg);
            continue;
        }
        if (have_data_file) {
            say(settings, "Too many input files: %s\n", arg);
            raise_internal_error(IERR_MINPUT);
        }
        settings.data_file = arg;
        have_data_file = true;
    }
    settle_output_switches(settings);
    settle_automated_switches(settings);
}

}  // namespace kavlo
