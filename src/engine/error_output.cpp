#include "engine/error_output.h"

#include <algorithm>
#include <cstring>

#include "checks/value_checks.h"
#include "input/field_table.h"
#include "refdata/rule_texts.h"
#include "rules/protocol.h"

namespace kavlo {

namespace {

// The collection's number, printed in raw lines.
constexpr std::uint32_t COLLECTION_NUMBER = 46;
constexpr std::size_t BRACKETED_LIMIT = 41;  // value characters of the full-text forms

// Each line is built piece by piece; the printf format it writes is given above its
// function, and a test holds the two equal. FILLER is each of the two filler columns.
constexpr std::string_view FILLER = "    ";

const char* name_of(const ReportedOutcome& o) { return field_table[o.field_index].name; }
std::uint32_t number_of(const ReportedOutcome& o) { return field_table[o.field_index].number; }

// "%08lu %-16s %03u %-8s %06u %04u ": what every person's line and the warnings
// and errors files begin with.
void put_line_start(OutputFile& out, const ReportedOutcome& o) {
    out.put_number(o.line, 8);
    out.put(' ');
    out.put_left(o.key, 16);
    out.put(' ');
    out.put_number(number_of(o), 3);
    out.put(' ');
    out.put_left(name_of(o), 8);
    out.put(' ');
    out.put_number(o.rule, 6);
    out.put(' ');
    out.put_number(o.severity, 4);
    out.put(' ');
}

// "        %s        %s\n" with the fillers.
void put_fillers_and_end(OutputFile& out) {
    out.put_repeated(' ', 8);
    out.put(FILLER);
    out.put_repeated(' ', 8);
    out.put(FILLER);
    out.newline();
}

// "%08lu %-16s %03u %-8s %06u %04u %s <%s>        %s        %s\n"
void write_default_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    put_line_start(out, o);
    out.put(eo.refs.short_texts.text(o.rule, eo.settings));
    out.put(" <");
    out.put(o.value);
    out.put('>');
    put_fillers_and_end(out);
}

// "%08lu %-16s %03u %-8s %06u %04u %s <%100s>        %s        %s\n"
void write_database_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    put_line_start(out, o);
    out.put(eo.refs.short_texts.text(o.rule, eo.settings));
    out.put(" <");
    out.put_right(o.value, 100);
    out.put('>');
    put_fillers_and_end(out);
}

// "%08lu %-16s %02u %03u %-8s %06u %04u %s <%s> %s %s\n"
void write_raw_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    out.put_number(o.line, 8);
    out.put(' ');
    out.put_left(o.key, 16);
    out.put(' ');
    out.put_number(COLLECTION_NUMBER, 2);
    out.put(' ');
    out.put_number(number_of(o), 3);
    out.put(' ');
    out.put_left(name_of(o), 8);
    out.put(' ');
    out.put_number(o.rule, 6);
    out.put(' ');
    out.put_number(o.severity, 4);
    out.put(' ');
    out.put(eo.refs.short_texts.text(o.rule, eo.settings));
    out.put(" <");
    out.put(o.value);
    out.put("> ");
    out.put(FILLER);
    out.put(' ');
    out.put(FILLER);
    out.newline();
}

// "<" and the value, cut to its first 41 characters and marked "..." when longer,
// and ">": "<%.*s%s>".
struct Bracketed {
    char text[1 + BRACKETED_LIMIT + 3 + 1];
    std::size_t length;
};

Bracketed bracket_value(std::string_view value) {
    Bracketed b;
    const bool cut = value.size() > BRACKETED_LIMIT;
    const std::size_t n = cut ? BRACKETED_LIMIT : value.size();
    b.text[0] = '<';
    std::memcpy(b.text + 1, value.data(), n);
    b.length = 1 + n;
    if (cut) {
        std::memcpy(b.text + b.length, "...", 3);
        b.length += 3;
    }
    b.text[b.length++] = '>';
    return b;
}

// "%08lu %-16s %03u %-8s %06u %04u %-40s %-500s\n"
void write_fixed_text_line(OutputFile& out, const ReportedOutcome& o) {
    const Bracketed b = bracket_value(o.value);
    put_line_start(out, o);
    out.put_left(std::string_view(b.text, b.length), 40);
    out.put(' ');
    out.put_left(o.message, 500);
    out.newline();
}

// "%08lu,\"%-s\",%03u,%-s,%06u,%04u,\"%-s\",\"%-s\"\n"
void write_comma_text_line(OutputFile& out, const ReportedOutcome& o) {
    const Bracketed b = bracket_value(o.value);
    out.put_number(o.line, 8);
    out.put(",\"");
    out.put(o.key);
    out.put("\",");
    out.put_number(number_of(o), 3);
    out.put(',');
    out.put(name_of(o));
    out.put(',');
    out.put_number(o.rule, 6);
    out.put(',');
    out.put_number(o.severity, 4);
    out.put(",\"");
    out.put(std::string_view(b.text, b.length));
    out.put("\",\"");
    out.put(o.message);
    out.put('"');
    out.newline();
}

// "%011lu%011lu%-16s%03u%-8s%06u%04u%-40s\n"
void write_automated_stream_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    out.put_number(eo.settings.batch_number, 11);
    out.put_number(o.line, 11);
    out.put_left(o.key, 16);
    out.put_number(number_of(o), 3);
    out.put_left(name_of(o), 8);
    out.put_number(o.rule, 6);
    out.put_number(o.severity, 4);
    out.put_left(o.value, 40);
    out.newline();
}

// ---- Which line an outcome gets.

enum class LineForm { None, Database, Raw, Default, FixedText, CommaText };

// Outside automated mode: the database format writes a line only above the warning
// level, every other form from the level up; -v writes every validated field.
LineForm person_line_form(const Settings& settings, std::uint32_t rule, std::uint32_t severity) {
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

void write_person_line(ErrorOutput& eo, LineForm form, const ReportedOutcome& o) {
    OutputFile& out = eo.out.error_file;
    switch (form) {
        case LineForm::Database: write_database_line(eo, out, o); break;
        case LineForm::Raw: write_raw_line(eo, out, o); break;
        case LineForm::Default: write_default_line(eo, out, o); break;
        case LineForm::FixedText: write_fixed_text_line(out, o); break;
        case LineForm::CommaText: write_comma_text_line(out, o); break;
        case LineForm::None: break;
    }
}

// The warnings file takes at most as many warnings as the error limit, then a note
// once. A limit of 0 means no limit, for warnings as for errors: every warning is
// written and no note appears.
bool warning_limit_reached(const Settings& settings, std::uint32_t warnings) {
    return settings.error_limit != 0 && warnings >= settings.error_limit;
}

// Every outcome goes to the error stream; errors and warnings also to their own files.
void write_automated_lines(ErrorOutput& eo, const ReportedOutcome& o, std::uint32_t warnings) {
    const Settings& settings = eo.settings;
    write_automated_stream_line(eo, eo.out.error_file, o);
    if (o.severity >= ERROR_SEVERITY && o.rule != 0) write_default_line(eo, eo.out.errors, o);
    if (o.severity < ERROR_SEVERITY && o.rule != 0 && !warning_limit_reached(settings, warnings))
        write_default_line(eo, eo.out.warnings, o);
    if (settings.error_limit != 0 && warnings == settings.error_limit && !eo.warning_note_written) {
        eo.out.warnings.printf("\nNo of Warnings has reached %u\n ", warnings);
        eo.warning_note_written = true;
    }
}

// ---- Column headers.

void write_automated_header(OutputFile& out) {
    out.printf("\n\n%-8s %-16s %-3s %-8s %-6s %-4s %-32s %s\n", "Record", "ID", "Fld", "Abbrev",
               "Rule", "Sev.", "Error Text", "Data");
}

void write_person_header(const Settings& settings, OutputFile& out) {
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

// A date is written as dd/mm/yyyy: "%s" of format_date, an unknown date as the last
// day there is, and one that does not parse as blanks.
void write_date_field(OutputFile& out, std::string_view value) {
    const DateText date = format_date(value);
    if (std::strcmp(date.text, "99/99/9999") == 0) out.put("31/12/9999");
    else if (date.text[0] == '\0') out.put("          ");
    else out.put(std::string_view(date.text));
}

}  // namespace

bool hidden_field(const Settings& settings, char record_type, const FLD& field) {
    return (record_type != '0' && field.applies(0) == 0) || (settings.country[5] && field.report_flag == 0);
}

void write_column_header(ErrorOutput& eo) {
    if (eo.settings.automated) {
        write_automated_header(eo.out.errors);
        write_automated_header(eo.out.warnings);
    } else if (!eo.settings.raw) {
        write_person_header(eo.settings, eo.out.error_file);
    }
}

void write_error_line(ErrorOutput& eo, const ReportedOutcome& o, std::uint32_t warnings) {
    if (eo.settings.automated) {
        if (o.severity != 0) write_automated_lines(eo, o, warnings);
        return;
    }
    const LineForm form = person_line_form(eo.settings, o.rule, o.severity);
    if (form != LineForm::None) write_person_line(eo, form, o);
}

void begin_field_record(ErrorOutput& eo, std::uint32_t line) {
    if (eo.settings.batch_number == 0) return;
    // "%07lu" and "%06lu"
    eo.out.record_output.put_number(eo.settings.batch_number, 7);
    eo.out.record_output.put_number(line, 6);
}

void end_field_record(ErrorOutput& eo) { eo.out.record_output.newline(); }

// "%-<width>s" of the value at its width, or the field masked.
void write_field_record(ErrorOutput& eo, const Record& record, unsigned field_index, bool failed) {
    const FLD& field = field_table[field_index];
    OutputFile& out = eo.out.record_output;
    if (failed) out.put_repeated('$', field.length);
    else if (hidden_field(eo.settings, record.record_type, field)) out.put_repeated('#', field.length);
    else if (field.type == TYPE_TEXT0 || field.type == TYPE_TEXT)
        out.put_left(record.value_at_width(field_index), field.length);
    else if (field.type == TYPE_DATE) write_date_field(out, record.value(field_index));
}

}  // namespace kavlo
