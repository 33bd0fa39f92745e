// Built for size: this unit runs once a run.
#include "run/switches.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "common/faults.h"
#include "common/platform.h"
#include "common/settings.h"
#include "input/field_table.h"
#include "run/version.h"

namespace kavlo {

namespace {

// What a switch changes, and where what is wrong with it is said.
struct Reading {
    Settings& settings;
    ConsoleStream& err;
    bool muted = false;  // a fault has been found: the rest is read without a word
};

// Command-line messages are for a person: once -f has been read they are dropped,
// though the internal error that follows them is raised all the same.
void say(Reading& r, const char* format, ...) KAVLO_PRINTF_FORMAT(2, 3);
void say(Reading& r, const char* format, ...) {
    if (r.settings.automated || r.muted) return;
    va_list args;
    va_start(args, format);
    r.err.vprintf(format, args);
    va_end(args);
}

void write_usage(ConsoleStream& err, const std::string& program_name) {
    err.put("KAVLO Record Validation Program. \n");
    err.printf("Validation Rules Version %s\n", RULES_VERSION);
    err.printf("Date written: %s\n", DATE_WRITTEN);
    err.put("Copyright (c) 2009 KAVLO. All rights reserved.\n");
    err.printf("Usage: %s <filename> [switches]\n\n", program_name.c_str());
    err.put("Switches are:\n");
    err.put("\t-b\tWait for keypress before exiting\n");
    err.put("\t-e<n>\tMaximum number of errors (Default 1000)\n");
    err.put("\t-g<n>\tCountry of Institution : England(g1), Scotland(g2),\n\t\t Wales(g3), N.Ireland(g4)\n");
    err.put("\t-i<nnn>\tDon't validate field <nnn>\n");
    err.put("\t-j<nnn>\tIgnore rule <nnn>\n");
    err.put("\t-n\tIgnore all fields EXCEPT those given by -i\n");
    err.put("\t-p<dir>\tlook for subjcode,postcode in <dir>\n");
    err.put("\t-q\tQuiet mode\n");
    err.put("\t-h\tError report in database input format\n");
    err.put("\t-r\tRaw Output\n");
    err.put("\t-tc\tInput is comma separated\n");
    err.put("\t-tf\tInput is fixed length\n");
    err.put("\t-uc\tOutput in comma separated format, including full English text\n");
    err.put("\t-uf\tOutput in fixed length format, including full English text\n");
    err.put("\t-v\tVerbose Output\n");
    err.put("\t-w<nn>\tSet warning level (-w0) to include warnings in error file\n");
    err.put("\t-x\tExplain Errors (Wide Output)\n");
    err.put("\t-y\tAllows Data Structure Errors in data\n");
}

[[noreturn]] void unknown_switch(Reading& r, const char* arg) {
    say(r, "Unknown command line switch: %s\n", arg);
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

void skip_field(Reading& r, const char* value, const char*) {
    std::uint32_t n = number(value);
    if (n < 1 || n > FIELD_COUNT) {
        say(r, "Field number out of range %u\n", n);
        raise_internal_error(IERR_SWITCH);
    }
    r.settings.marked[n - 1] = true;
}

void ignore(Reading& r, const char* value, const char*) {
    if (r.settings.ignore_rule(number(value))) return;
    say(r, "Too many rules to ignore.");
    raise_internal_error(IERR_SWITCH);
}

void country(Reading& r, const char* value, const char* arg) {
    if (*value < '1' || *value > '6') unknown_switch(r, arg);
    r.settings.country[*value - '0'] = true;
}

void input_format(Reading& r, const char* value, const char* arg) {
    switch (letter(value)) {
    case 'c': r.settings.input_format = INPUT_COMMA; break;
    case 't': r.settings.input_format = INPUT_TAB; break;
    case 'f': r.settings.input_format = INPUT_FIXED; break;
    default: unknown_switch(r, arg);
    }
}

void output_format(Reading& r, const char* value, const char* arg) {
    switch (letter(value)) {
    case 'c': r.settings.output_format = OUTPUT_COMMA_TEXT; break;
    case 't': r.settings.output_format = OUTPUT_UT; break;
    case 'f': r.settings.output_format = OUTPUT_FIXED_TEXT; break;
    default: unknown_switch(r, arg);
    }
}

using SwitchAction = void (*)(Reading& r, const char* value, const char* arg);

struct Switch {
    char letter;  // small letter; capitals select the same switch
    SwitchAction apply;
};

// Every switch; whatever follows the letter is its value.
constexpr Switch switch_table[] = {
    {'a', [](Reading& r, const char* v, const char*) { r.settings.allocation_step = number(v); }},
    {'b', [](Reading& r, const char*, const char*) { r.settings.wait_for_key = true; }},
    {'c', [](Reading& r, const char*, const char*) { r.settings.control_file = true; }},
    {'d', [](Reading& r, const char* v, const char*) { r.settings.debug_level = number(v); }},
    {'e', [](Reading& r, const char* v, const char*) { r.settings.error_limit = number(v); }},
    {'f', [](Reading& r, const char* v, const char*) { r.settings.automated = true; r.settings.batch_number = number(v); }},
    {'g', country},
    {'h', [](Reading& r, const char*, const char*) { r.settings.database_format = true; }},
    {'i', skip_field},
    {'j', ignore},
    {'l', country},
    {'n', [](Reading& r, const char*, const char*) { r.settings.only_marked = true; }},
    {'o', [](Reading& r, const char* v, const char*) { r.settings.record_output = v; }},
    {'p', [](Reading& r, const char* v, const char*) { r.settings.reference_dir = v; }},
    {'q', [](Reading& r, const char*, const char*) { r.settings.quiet = true; }},
    {'r', [](Reading& r, const char*, const char*) { r.settings.raw = true; }},
    {'s', [](Reading&, const char*, const char*) {}},
    {'t', input_format},
    {'u', output_format},
    {'v', [](Reading& r, const char*, const char*) { r.settings.verbose = true; }},
    {'w', [](Reading& r, const char* v, const char*) { r.settings.warning_level = number(v); }},
    {'x', [](Reading& r, const char*, const char*) { r.settings.explain = true; }},
    {'y', [](Reading& r, const char*, const char*) { r.settings.structure_errors_allowed = true; }},
    {'z', [](Reading& r, const char*, const char*) { r.settings.no_validation = true; }},
};

void apply_switch(Reading& r, const char* arg) {
    char wanted = letter(arg + 1);
    for (const Switch& row : switch_table) {
        if (row.letter != wanted) continue;
        row.apply(r, arg + 2, arg);
        return;
    }
    unknown_switch(r, arg);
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

CommandLineFault read_switches(Settings& settings, ConsoleStream& err, const std::string& program_name, int argc,
                               char** argv) {
    if (argc < 2) {
        write_usage(err, program_name);
        return {IERR_USAGE, false};
    }
    Reading r{settings, err};
    CommandLineFault fault;
    bool have_data_file = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        try {
            if (arg[0] == '-') {
                apply_switch(r, arg);
                continue;
            }
            if (have_data_file) {
                say(r, "Too many input files: %s\n", arg);
                raise_internal_error(IERR_MINPUT);
            }
            settings.data_file = arg;
            have_data_file = true;
        } catch (const InternalErrorRaised& raised) {
            if (fault.number != 0) continue;
            fault = {raised.number, settings.automated};
            r.muted = true;
        }
    }
    settle_output_switches(settings);
    settle_automated_switches(settings);
    return fault;
}

}  // namespace kavlo
