#include "engine/error_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "checks/value_checks.h"
#include "engine/dispatch.h"
#include "engine/rule_protocol.h"
#include "input/field_table.h"
#include "input/line.h"
#include "refdata/rule_texts.h"
#include "run/driver.h"
#include "run/settings.h"
#include "run/setup.h"

namespace kavlo {

namespace {

constexpr const char* FILLER = "    ";  // each of the two filler columns
constexpr std::size_t KEY_LIMIT = 13;           // LRNID's declared width
constexpr std::size_t BRACKETED_LIMIT = 41;     // value characters of the full-text forms
constexpr std::size_t BRACKETED_SIZE = 1 + BRACKETED_LIMIT + 4 + 1;

bool warning_note_written = false;
// Each field's "%-<width>s", built from "%%-%us" once per run rather than per record.
char record_formats[FIELD_COUNT][16];

// One outcome as the line formats print it, with NUL-terminated copies of the key
// and the value; made only when a line is actually written.
struct Outcome {
    unsigned long line;
    char key[KEY_LIMIT + 1];
    unsigned field;
    const char* name;
    unsigned rule;
    unsigned severity;
    char value[VALUE_TEXT_LIMIT + 1];
};

void copy_text(char* out, std::size_t limit, std::string_view text) {
    std::size_t n = std::min(text.size(), limit);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

Outcome make_outcome(std::string_view key, std::string_view value, unsigned field_index,
                     std::uint32_t rule, std::uint32_t severity) {
    Outcome o;
    o.line = run_state.line_number;
    copy_text(o.key, KEY_LIMIT, key);
    o.field = field_table[field_index].number;
    o.name = field_table[field_index].name;
    o.rule = rule;
    o.severity = severity;
    copy_text(o.value, VALUE_TEXT_LIMIT, value);
    return o;
}

// "<" and the value, cut to its first 41 characters and marked "..." when longer, and ">".
void bracket_value(char (&out)[BRACKETED_SIZE], const char* value) {
    std::size_t length = std::strlen(value);
    bool cut = length > BRACKETED_LIMIT;
    std::snprintf(out, sizeof out, "<%.*s%s>", static_cast<int>(std::min(length, BRACKETED_LIMIT)),
                  value, cut ? "..." : "");
}

// ---- Line formats, one per output form.

void write_default_line(OutputFile& out, const Outcome& o) {
    out.printf("%08lu %-16s %03u %-8s %06u %04u %s <%s>        %s        %s\n", o.line, o.key,
               o.field, o.name, o.rule, o.severity, rule_short_text(o.rule), o.value, FILLER,
               FILLER);
}

void write_database_line(OutputFile& out, const Outcome& o) {
    out.printf("%08lu %-16s %03u %-8s %06u %04u %s <%100s>        %s        %s\n", o.line, o.key,
               o.field, o.name, o.rule, o.severity, rule_short_text(o.rule), o.value, FILLER,
               FILLER);
}

void write_raw_line(OutputFile& out, const Outcome& o) {
    out.printf("%08lu %-16s %02u %03u %-8s %06u %04u %s <%s> %s %s\n", o.line, o.key,
               static_cast<unsigned>(COLLECTION_NUMBER), o.field, o.name, o.rule, o.severity,
               rule_short_text(o.rule), o.value, FILLER, FILLER);
}

void write_fixed_text_line(OutputFile& out, const Outcome& o) {
    char bracketed[BRACKETED_SIZE];
    bracket_value(bracketed, o.value);
    out.printf("%08lu %-16s %03u %-8s %06u %04u %-40s %-500s\n", o.line, o.key, o.field, o.name,
               o.rule, o.severity, bracketed, rule_message());
}

void write_comma_text_line(OutputFile& out, const Outcome& o) {
    char bracketed[BRACKETED_SIZE];
    bracket_value(bracketed, o.value);
    out.printf("%08lu,\"%-s\",%03u,%-s,%06u,%04u,\"%-s\",\"%-s\"\n", o.line, o.key, o.field,
               o.name, o.rule, o.severity, bracketed, rule_message());
}

void write_automated_stream_line(OutputFile& out, const Outcome& o) {
    out.printf("%011lu%011lu%-16s%03u%-8s%06u%04u%-40s\n",
               static_cast<unsigned long>(settings.batch_number), o.line, o.key, o.field, o.name,
               o.rule, o.severity, o.value);
}

// ---- Which line an outcome gets.

enum class LineForm { None, Database, Raw, Default, FixedText, CommaText };

// Outside automated mode: the database format writes a severity only above the warning
// level, every other form from the level up; -v writes every validated field.
LineForm person_line_form(std::uint32_t rule, std::uint32_t severity) {
    const bool reported = rule != 0 && severity >= settings.warning_level;
    if (settings.database_format)
        return settings.verbose || (rule != 0 && severity > settings.warning_level)
                   ? LineForm::Database : LineForm::None;
    if (settings.raw) return settings.verbose || reported ? LineForm::Raw : LineForm::None;
    if (settings.verbose) return LineForm::Default;
    if (!reported) return LineForm::None;
    if (settings.output_format == OUTPUT_FIXED_TEXT) return LineForm::FixedText;
    if (settings.output_format == OUTPUT_COMMA_TEXT) return LineForm::CommaText;
    return LineForm::Default;
}

void write_person_line(LineForm form, const Outcome& o) {
    OutputFile& out = run_files.error_file;
    switch (form) {
        case LineForm::Database: write_database_line(out, o); break;
        case LineForm::Raw: write_raw_line(out, o); break;
        case LineForm::Default: write_default_line(out, o); break;
        case LineForm::FixedText: write_fixed_text_line(out, o); break;
        case LineForm::CommaText: write_comma_text_line(out, o); break;
        case LineForm::None: break;
    }
}

// The warnings file takes at most as many warnings as the error limit, then a note
// once. A limit of 0 means no limit, for warnings as for errors: every warning is
// written and no note appears.
bool warning_limit_reached() {
    return settings.error_limit != 0 && run_counts.warnings >= settings.error_limit;
}

// Every outcome goes to the error stream; errors and warnings also to their own files.
// The warning count does not yet include this outcome.
void write_automated_lines(const Outcome& o) {
    write_automated_stream_line(run_files.error_file, o);
    if (o.severity >= ERROR_SEVERITY && o.rule != 0) write_default_line(run_files.errors, o);
    if (o.severity < ERROR_SEVERITY && o.rule != 0 && !warning_limit_reached())
        write_default_line(run_files.warnings, o);
    if (settings.error_limit != 0 && run_counts.warnings == settings.error_limit &&
        !warning_note_written) {
        run_files.warnings.printf("\nNo of Warnings has reached %u\n ", run_counts.warnings);
        warning_note_written = true;
    }
}

// ---- Column headers.

void write_automated_header(OutputFile& out) {
    out.printf("\n\n%-8s %-16s %-3s %-8s %-6s %-4s %-32s %s\n", "Record", "ID", "Fld", "Abbrev",
               "Rule", "Sev.", "Error Text", "Data");
}

void write_person_header(OutputFile& out) {
    if (settings.output_format == OUTPUT_FIXED_TEXT)
        out.printf("%-8s %-16s %-3s %-8s %-6s %-4s %-40s %-500s\n", "Record", "ID", "Fld",
                   "Abbrev", "Error", "Sev.", "Data", "English Text of Rule");
    else if (settings.output_format == OUTPUT_COMMA_TEXT)
        out.printf("%-s,%-s,%-s,%-s,%-s,%-s,%-s,%-s\n", "Record", "ID", "Fld", "Abbrev", "Error",
                   "Sev.", "Data", "English Text of Rule");
    else if (settings.database_format && settings.explain)
        out.printf("\n\n%-8s %-16s %-3s %-8s %-6s %-4s %-32s %100s\n", "Record", "ID", "Fld",
                   "Abbrev", "Error", "Sev.", "Error Text", "Data");
    else if (settings.database_format)
        out.printf("\n\n%-8s %-16s %-3s %-8s %-6s %-4s %100s\n", "Record", "ID", "Fld", "Abbrev",
                   "Error", "Sev.", "Data");
    else if (settings.explain)
        out.printf("\n\n%-8s %-16s %-3s %-8s %-6s %-4s %-32s  %s\n", "Record", "ID", "Fld",
                   "Abbrev", "Error", "Sev.", "Error Text", "Data");
    else
        out.printf("\n\n%-8s %-16s %-3s %-8s %-6s %-4s  %s\n", "Record", "ID", "Fld", "Abbrev",
                   "Error", "Sev.", "Data");
}

// ---- The record output.

void write_repeated(OutputFile& out, char c, std::uint32_t count) {
    char run[64];
    std::memset(run, c, sizeof run);
    for (std::uint32_t left = count; left > 0;) {
        std::size_t n = std::min<std::size_t>(left, sizeof run);
        out.write(run, n);
        left -= static_cast<std::uint32_t>(n);
    }
}

// A field that does not apply to the line's record type, or (with -g5) one whose
// report flag is off, is hidden behind #.
bool hidden_field(const FLD& field) {
    return (line_state.record_type != '0' && field.applies(0) == 0) ||
           (settings.country[5] && field.report_flag == 0);
}

void build_record_formats() {
    for (unsigned i = 0; i < FIELD_COUNT; ++i)
        std::snprintf(record_formats[i], sizeof record_formats[i], "%%-%us",
                      static_cast<unsigned>(field_table[i].length));
}

void write_text_field(OutputFile& out, unsigned index) {
    out.printf(record_formats[index], field_value_at_width(index));
}

void write_date_field(OutputFile& out, unsigned index) {
    const char* date = format_date(index);
    if (std::strcmp(date, "99/99/9999") == 0) date = "31/12/9999";
    else if (*date == '\0') date = "          ";
    out.printf("%s", date);
}

}  // namespace

void write_column_header() {
    if (settings.automated) {
        write_automated_header(run_files.errors);
        write_automated_header(run_files.warnings);
    } else if (!settings.raw) {
        write_person_header(run_files.error_file);
    }
}

void write_error_line(std::string_view key, std::string_view value, unsigned field_index,
                      std::uint32_t rule, std::uint32_t severity) {
    if (settings.automated) {
        if (severity != 0) write_automated_lines(make_outcome(key, value, field_index, rule, severity));
        return;
    }
    LineForm form = person_line_form(rule, severity);
    if (form != LineForm::None)
        write_person_line(form, make_outcome(key, value, field_index, rule, severity));
}

void write_field_record() {
    const unsigned index = current_field_index;
    const FLD& field = field_table[index];
    OutputFile& out = run_files.record_output;
    if (run_state.field_result != 0) write_repeated(out, '$', field.length);
    else if (hidden_field(field)) write_repeated(out, '#', field.length);
    else if (field.type == TYPE_TEXT0 || field.type == TYPE_TEXT) write_text_field(out, index);
    else if (field.type == TYPE_DATE) write_date_field(out, index);
}

void reset_error_output() {
    warning_note_written = false;
    build_record_formats();
}

}  // namespace kavlo
