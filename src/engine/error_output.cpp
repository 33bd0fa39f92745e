#include "engine/error_output.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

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

// "%03u %-8s " of each field, made once: its number and name never change.
constexpr std::size_t FIELD_PART = 3 + 1 + 8 + 1;
constexpr std::array<std::array<char, FIELD_PART>, FIELD_COUNT> field_parts() {
    std::array<std::array<char, FIELD_PART>, FIELD_COUNT> parts{};
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        auto& part = parts[i];
        for (char& c : part) c = ' ';
        const unsigned number = field_table[i].number;
        part[0] = static_cast<char>('0' + number / 100);
        part[1] = static_cast<char>('0' + number / 10 % 10);
        part[2] = static_cast<char>('0' + number % 10);
        const std::string_view name = field_table[i].name;
        for (std::size_t c = 0; c < name.size(); ++c) part[4 + c] = name[c];
    }
    return parts;
}
constexpr auto FIELD_PARTS = field_parts();
static_assert([] {
    for (const FLD& field : field_table)
        if (field.number > 999 || std::string_view(field.name).size() > 8) return false;
    return true;
}(), "every field's number and name fit their columns");

// "%03u,%-s," of each field, made once, for -uc's lines.
struct CommaFieldPart {
    char text[3 + 1 + 8 + 1] = {};
    std::size_t length = 0;
    constexpr std::string_view view() const { return {text, length}; }
};
constexpr std::array<CommaFieldPart, FIELD_COUNT> comma_field_parts() {
    std::array<CommaFieldPart, FIELD_COUNT> parts{};
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        CommaFieldPart& part = parts[i];
        for (std::size_t c = 0; c < 3; ++c) part.text[c] = FIELD_PARTS[i][c];
        part.text[3] = ',';
        const std::string_view name = field_table[i].name;
        for (std::size_t c = 0; c < name.size(); ++c) part.text[4 + c] = name[c];
        part.text[4 + name.size()] = ',';
        part.length = 4 + name.size() + 1;
    }
    return parts;
}
constexpr auto COMMA_FIELD_PARTS = comma_field_parts();

// "%06u %04u " of a rule of the collection, made at its first line; nullptr for a
// rule outside it, or a severity too wide for the column, which are made each time.
const char* rule_part(LineStartCache& cache, const ReportedOutcome& o) {
    using namespace line_piece;
    if (o.rule < FIRST_RULE_NUMBER || o.rule > LAST_RULE_NUMBER || o.severity > 9999) return nullptr;
    LineStartCache::RulePart& part = cache.rules[o.rule - FIRST_RULE_NUMBER];
    if (!part.made || part.severity != o.severity) {
        char* q = number(part.text, o.rule, 6);
        *q++ = ' ';
        q = number(q, o.severity, 4);
        *q++ = ' ';
        part.severity = o.severity;
        part.made = true;
    }
    return part.text;
}

// "%08lu %-16s %03u %-8s %06u %04u ": what every person's line and the warnings
// and errors files begin with. The record's part is made at its first line.
void put_line_start(ErrorOutput& eo, LineBuilder& line, const ReportedOutcome& o) {
    using namespace line_piece;
    LineStartCache& cache = eo.line_start;
    RecordPart& record = cache.record;
    const bool kept = o.key.size() <= 16;  // a longer key would not fit the kept part
    if (kept && !record.is_of(o.line, o.key)) {
        char* q = number(record.text, o.line, 8);
        *q++ = ' ';
        q = left(q, o.key, 16);
        *q++ = ' ';
        record.made(o.line, o.key, q);
    }
    char* p = line.cursor(sizeof record.text + 2 * NUMBER_ROOM + FIELD_PART + o.key.size() + 4);
    if (kept) {
        // The whole of the kept part is copied, in one fixed-size move, and the cursor
        // goes past its length: the room asked for covers it.
        std::memcpy(p, record.text, sizeof record.text);
        p += record.length;
    } else {
        // A key longer than its column: never from LRNID at its width, but written all the same.
        p = number(p, o.line, 8);
        *p++ = ' ';
        p = left(p, o.key, 16);
        *p++ = ' ';
    }
    p = text(p, std::string_view(FIELD_PARTS[o.field_index].data(), FIELD_PART));
    if (const char* part = rule_part(cache, o)) {
        p = text(p, std::string_view(part, sizeof LineStartCache::RulePart::text));
    } else {
        p = number(p, o.rule, 6);
        *p++ = ' ';
        p = number(p, o.severity, 4);
        *p++ = ' ';
    }
    line.done(p);
}

// "        %s        %s\n" with the fillers, and the line end, as one piece.
constexpr std::string_view FILLERS_CRLF = "            " "            " "\r\n";
constexpr std::string_view FILLERS_LF = "            " "            " "\n";
static_assert(FILLERS_CRLF.size() == 2 * (8 + FILLER.size()) + 2 && FILLER == "    ", "8 spaces and a filler, twice");

std::string_view fillers_and_end(const OutputFile& out) { return out.crlf() ? FILLERS_CRLF : FILLERS_LF; }

void put_fillers_and_end(LineBuilder& line, const OutputFile& out) { line.text(fillers_and_end(out)); }

// "%08lu %-16s %03u %-8s %06u %04u %s <%s>        %s        %s\n"
void write_default_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    LineBuilder line(out);
    put_line_start(eo, line, o);
    line.translated(eo.refs.short_texts.text(o.rule, eo.settings));
    // The rest in one piece: the value, its brackets, the fillers and the line end.
    const std::string_view end = fillers_and_end(out);
    char* p = line.cursor(o.value.size() + 3 + end.size());
    *p++ = ' ';
    *p++ = '<';
    p = line_piece::text(p, o.value);
    *p++ = '>';
    line.done(line_piece::text(p, end));
}

// "%08lu %-16s %03u %-8s %06u %04u %s <%100s>        %s        %s\n"
void write_database_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    LineBuilder line(out);
    put_line_start(eo, line, o);
    line.translated(eo.refs.short_texts.text(o.rule, eo.settings)).text(" <").right(o.value, 100).character('>');
    put_fillers_and_end(line, out);
}

// "%08lu %-16s %02u %03u %-8s %06u %04u %s <%s> %s %s\n"
void write_raw_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    LineBuilder line(out);
    line.number(o.line, 8).character(' ').left(o.key, 16).character(' ').number(COLLECTION_NUMBER, 2).character(' ');
    line.number(number_of(o), 3).character(' ').left(name_of(o), 8).character(' ').number(o.rule, 6).character(' ');
    line.number(o.severity, 4).character(' ').translated(eo.refs.short_texts.text(o.rule, eo.settings));
    line.text(" <").text(o.value).text("> ").text(FILLER).character(' ').text(FILLER).end_line();
}

// "<" and the value, cut to its first 41 characters and marked "..." when longer,
// and ">": "<%.*s%s>".
struct Bracketed {
    char text[1 + BRACKETED_LIMIT + 3 + 1];
    std::size_t length;
    std::string_view view() const { return {text, length}; }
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
void write_fixed_text_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    LineBuilder line(out);
    put_line_start(eo, line, o);
    line.left(bracket_value(o.value).view(), 40).character(' ').left(o.message, 500).end_line();
}

// "%08lu,\"%-s\",%03u,%-s,%06u,%04u,\"%-s\",\"%-s\"\n"
// The record's part is made at its first line, the field's at compile time, and the
// rule's from its part of the person's lines.
void write_comma_text_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    using namespace line_piece;
    LineBuilder line(out);
    RecordPart& record = eo.comma_record;
    if (o.key.size() <= 16) {  // as a kept part holds it
        if (!record.is_of(o.line, o.key)) {
            char* q = number(record.text, o.line, 8);
            q = text(q, ",\"");
            q = text(q, o.key);
            record.made(o.line, o.key, text(q, "\","));
        }
        line.text(std::string_view(record.text, record.length));
    } else {
        line.number(o.line, 8).text(",\"").text(o.key).text("\",");
    }
    line.text(COMMA_FIELD_PARTS[o.field_index].view());
    if (const char* part = rule_part(eo.line_start, o)) {
        // "%06u %04u " with its spaces made commas, and the quote that opens the value.
        static_assert(sizeof LineStartCache::RulePart::text == 12);
        char* p = line.cursor(13);
        std::memcpy(p, part, 12);
        p[6] = ',';
        p[11] = ',';
        p[12] = '"';
        line.done(p + 13);
    } else {
        line.number(o.rule, 6).character(',').number(o.severity, 4).text(",\"");
    }
    line.text(bracket_value(o.value).view()).text("\",\"").text(o.message).character('"').end_line();
}

// "%011lu%011lu%-16s%03u%-8s%06u%04u%-40s\n"
void write_automated_stream_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    using namespace line_piece;
    const char* rule = rule_part(eo.line_start, o);
    LineBuilder line(out);
    if (rule == nullptr || o.key.size() > 16) {
        line.number(eo.settings.batch_number, 11).number(o.line, 11).left(o.key, 16).number(number_of(o), 3);
        line.left(name_of(o), 8).number(o.rule, 6).number(o.severity, 4).left(o.value, 40).end_line();
        return;
    }
    RecordPart& record = eo.stream_record;
    if (!record.is_of(o.line, o.key)) {
        char* q = number(record.text, eo.settings.batch_number, 11);
        q = number(q, o.line, 11);
        q = left(q, o.key, 16);
        record.made(o.line, o.key, q);
    }
    // The record's part, the field's number and name and the rule's number and
    // severity from their parts made for the person's lines, less the spaces.
    char* p = line.cursor(sizeof record.text + FIELD_PART + sizeof LineStartCache::RulePart::text + 40 + o.value.size());
    std::memcpy(p, record.text, sizeof record.text);
    p += record.length;
    const char* field = FIELD_PARTS[o.field_index].data();
    std::memcpy(p, field, 3);
    std::memcpy(p + 3, field + 4, 8);
    std::memcpy(p + 11, rule, 6);
    std::memcpy(p + 17, rule + 7, 4);
    p = left(p + 21, o.value, 40);
    line.done(p).end_line();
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
        case LineForm::FixedText: write_fixed_text_line(eo, out, o); break;
        case LineForm::CommaText: write_comma_text_line(eo, out, o); break;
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

// A field at its width in its place of a record line already filled with spaces, or
// masked. Each field's width is a constant here, so each copy is only as long as the
// field can be.
template <unsigned I>
void put_record_field(char* line, const Record& record, bool failed) {
    constexpr FieldPlace place = field_places[I];
    char* to = line + place.position;
    if (failed) {
        std::memset(to, '$', place.width);
        return;
    }
    const FieldSpan value = record.fields[I];
    const std::size_t n = value.length < place.width ? value.length : place.width;
    if constexpr (place.width == 1) {
        if (n != 0) *to = record.text[value.offset];
    } else {
        line_piece::text(to, std::string_view(record.text + value.offset, n));
    }
}

template <std::size_t... I>
void put_record_fields(char* line, const Record& record, const std::array<bool, FIELD_COUNT>& failed,
                       std::index_sequence<I...>) {
    (put_record_field<I>(line, record, failed[I]), ...);
}

// The failed fields of a record line copied whole from the line, masked.
template <std::size_t... I>
void mask_failed_fields(char* line, const std::array<bool, FIELD_COUNT>& failed, std::index_sequence<I...>) {
    ((failed[I] ? static_cast<void>(std::memset(line + field_places[I].position, '$', field_places[I].width)) : void()), ...);
}

}  // namespace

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

// "%07lu" and "%06lu" of the batch and line numbers when the batch number is not 0,
// then every field at its width in its place, and the line end. A whole fixed-length
// line of printable characters already is that: each field's value is followed by
// spaces up to its width.
void write_record_line(ErrorOutput& eo, const Record& record, std::uint32_t line_number,
                       const std::array<bool, FIELD_COUNT>& failed) {
    LineBuilder line(eo.out.record_output);
    if (eo.settings.batch_number != 0) line.number(eo.settings.batch_number, 7).number(line_number, 6);
    char* p = line.cursor(FIXED_RECORD_LENGTH);
    if (eo.settings.input_format == INPUT_FIXED && record.printable && record.length >= FIXED_RECORD_LENGTH) {
        std::memcpy(p, record.text, FIXED_RECORD_LENGTH);
        mask_failed_fields(p, failed, std::make_index_sequence<FIELD_COUNT>{});
    } else {
        std::memset(p, ' ', FIXED_RECORD_LENGTH);
        put_record_fields(p, record, failed, std::make_index_sequence<FIELD_COUNT>{});
    }
    line.done(p + FIXED_RECORD_LENGTH);
    line.end_line();
}

}  // namespace kavlo
