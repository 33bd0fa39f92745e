#include "run/switches.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/rule_protocol.h"
#include "input/field_table.h"
#include "run/driver.h"
#include "run/fatal.h"
#include "run/platform.h"
#include "run/settings.h"

namespace kavlo {

namespace {

// Command-line messages are for a person: once -f has been read they are dropped,
// though the internal error that follows them is raised all the same.
void say(const char* format, ...) KAVLO_PRINTF_FORMAT(1, 2);
void say(const char* format, ...) {
    if (settings.automated) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void write_usage() {
    std::fprintf(stderr, "KAVLO Record Validation Program. \n");
    std::fprintf(stderr, "Validation Rules Version %s\n", RULES_VERSION);
    std::fprintf(stderr, "Date written: %s\n", DATE_WRITTEN);
    std::fprintf(stderr, "Copyright (c) 2009 KAVLO. All rights reserved.\n");
    std::fprintf(stderr, "Usage: %s <filename> [switches]\n\n", run_state.program_name.c_str());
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

[[noreturn]] void unknown_switch(const char* arg) {
    say("Unknown command line switch: %s\n", arg);
    internal_error(IERR_SWITCH);
}

// Decimal after optional white space and sign; no digits read as 0. The text is read
// into 64 bits (saturating there) and its low 32 bits are kept, on every platform
// alike, whatever width long has: -e-1 reads as 4294967295, -i4294967297 as 1 and
// -e99999999999999999999 as 4294967295.
std::uint32_t number(const char* text) {
    return static_cast<std::uint32_t>(std::strtoll(text, nullptr, 10));
}

char letter(const char* text) { return static_cast<char>(std::tolower(static_cast<unsigned char>(*text))); }

void skip_field(const char* value, const char*) {
    std::uint32_t n = number(value);
    if (n < 1 || n > FIELD_COUNT) {
        say("Field number out of range %u\n", n);
        internal_error(IERR_SWITCH);
    }
    field_table[n - 1].skip = 1;
}

void ignore(const char* value, const char*) {
    if (ignore_rule(number(value))) return;
    say("Too many rules to ignore.");
    internal_error(IERR_SWITCH);
}

void country(const char* value, const char* arg) {
    if (*value < '1' || *value > '6') unknown_switch(arg);
    settings.country[*value - '0'] = true;
}

void input_format(const char* value, const char* arg) {
    switch (letter(value)) {
    case 'c': settings.input_format = INPUT_COMMA; break;
    case 't': settings.input_format = INPUT_TAB; break;
    case 'f': settings.input_format = INPUT_FIXED; break;
    default: unknown_switch(arg);
    }
}

void output_format(const char* value, const char* arg) {
    switch (letter(value)) {
    case 'c': settings.output_format = OUTPUT_COMMA_TEXT; break;
    case 't': settings.output_format = OUTPUT_UT; break;
    case 'f': settings.output_format = OUTPUT_FIXED_TEXT; break;
    default: unknown_switch(arg);
    }
}

using SwitchAction = void (*)(const char* value, const char* arg);

struct Switch {
    char letter;  // small letter; capitals select the same switch
    SwitchAction apply;
};

// Every switch; whatever follows the letter is its value.
constexpr Switch switch_table[] = {
    {'a', [](const char* v, const char*) { settings.allocation_step = number(v); }},
    {'b', [](const char*, const char*) { settings.wait_for_key = true; }},
    {'c', [](const char*, const char*) { settings.control_file = true; }},
    {'d', [](const char* v, const char*) { settings.debug_level = number(v); }},
    {'e', [](const char* v, const char*) { settings.error_limit = number(v); }},
    {'f', [](const char* v, const char*) { settings.automated = true; settings.batch_number = number(v); }},
    {'g', country},
    {'h', [](const char*, const char*) { settings.database_format = true; }},
    {'i', skip_field},
    {'j', ignore},
    {'l', country},
    {'n', [](const char*, const char*) { settings.only_marked = true; }},
    {'o', [](const char* v, const char*) { settings.record_output = v; }},
    {'p', [](const char* v, const char*) { settings.reference_dir = v; }},
    {'q', [](const char*, const char*) { settings.quiet = true; }},
    {'r', [](const char*, const char*) { settings.raw = true; }},
    {'s', [](const char*, const char*) {}},
    {'t', input_format},
    {'u', output_format},
    {'v', [](const char*, const char*) { settings.verbose = true; }},
    {'w', [](const char* v, const char*) { settings.warning_level = number(v); }},
    {'x', [](const char*, const char*) { settings.explain = true; }},
    {'y', [](const char*, const char*) { settings.structure_errors_allowed = true; }},
    {'z', [](const char*, const char*) { settings.no_validation = true; }},
};

void apply_switch(const char* arg) {
    char wanted = letter(arg + 1);
    for (const Switch& row : switch_table) {
        if (row.letter != wanted) continue;
        row.apply(arg + 2, arg);
        return;
    }
    unknown_switch(arg);
}

// The full-text output formats carry their own layout, which the other output
// switches would spoil.
void settle_output_switches() {
    if (settings.output_format != OUTPUT_COMMA_TEXT && settings.output_format != OUTPUT_FIXED_TEXT) return;
    settings.database_format = false;
    settings.raw = false;
    settings.verbose = false;
    settings.explain = false;
}

}  // namespace

void read_switches(int argc, char** argv) {
    if (argc < 2) {
        write_usage();
        internal_error(IERR_USAGE);
    }
    bool have_data_file = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-') {
            apply_switch(arg);
            continue;
        }
        if (have_data_file) {
            say("Too many input files: %s\n", arg);
            internal_error(IERR_MINPUT);
        }
        settings.data_file = arg;
        have_data_file = true;
    }
    settle_output_switches();
}

}  // namespace kavlo
