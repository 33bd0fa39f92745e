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

// Each line is built piece by piece at a cursor, in room asked for once for the whole
// line; the printf format it writes is given above its function, and a test holds the
// two equal. The pieces that lines share are made once: a field's texts at compile
// time, a record's pieces at its first line, a rule's at its first line with a
// severity. Each format puts its own separators between a record's and a rule's
// pieces.
using namespace line_piece;

constexpr std::string_view FILLER = "    ";  // each of the two filler columns

// A field's number and name as each format writes them, made at compile time from the
// field table: "%03u %-8s " (the person's lines), "%03u%-8s" (the error stream) and
// "%03u,%-s," (-uc).
struct FieldTexts {
    char spaced[13];
    char packed[11];
    char comma[13];
    std::uint8_t comma_length;
};
constexpr std::array<FieldTexts, FIELD_COUNT> field_texts() {
    std::array<FieldTexts, FIELD_COUNT> texts{};
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        FieldTexts& t = texts[i];
        const unsigned number = field_table[i].number;
        const char digits[3] = {static_cast<char>('0' + number / 100), static_cast<char>('0' + number / 10 % 10),
                                static_cast<char>('0' + number % 10)};
        const std::string_view name = field_table[i].name;
        for (std::size_t c = 0; c < 3; ++c) t.spaced[c] = t.packed[c] = t.comma[c] = digits[c];
        t.spaced[3] = ' ';
        t.comma[3] = ',';
        for (std::size_t c = 0; c < 8; ++c) t.spaced[4 + c] = t.packed[3 + c] = c < name.size() ? name[c] : ' ';
        t.spaced[12] = ' ';
        for (std::size_t c = 0; c < name.size(); ++c) t.comma[4 + c] = name[c];
        t.comma[4 + name.size()] = ',';
        t.comma_length = static_cast<std::uint8_t>(5 + name.size());
    }
    return texts;
}
constexpr auto FIELD_TEXTS = field_texts();
static_assert([] {
    for (const FLD& field : field_table)
        if (field.number > 999 || std::string_view(field.name).size() > 8) return false;
    return true;
}(), "every field's number and name fit their columns");

// "%03u %-8s ", "%03u%-8s", "%03u,%-s,"
char* put_field_spaced(char* p, const ReportedOutcome& o) {
    std::memcpy(p, FIELD_TEXTS[o.field_index].spaced, sizeof FieldTexts::spaced);
    return p + sizeof FieldTexts::spaced;
}
char* put_field_packed(char* p, const ReportedOutcome& o) {
    std::memcpy(p, FIELD_TEXTS[o.field_index].packed, sizeof FieldTexts::packed);
    return p + sizeof FieldTexts::packed;
}
char* put_field_comma(char* p, const ReportedOutcome& o) {
    const FieldTexts& t = FIELD_TEXTS[o.field_index];
    return text(p, std::string_view(t.comma, t.comma_length));
}

// The record's pieces, made at its first line.
void make_record_pieces(RecordPieces& record, const ReportedOutcome& o) {
    record.line = o.line;
    record.key = o.key.data();
    record.key_length = o.key.size();
    record.line_digits.make(o.line);
    if (o.key.size() <= sizeof record.key_column) left(record.key_column, o.key, sizeof record.key_column);
}
inline const RecordPieces& record_pieces(ErrorOutput& eo, const ReportedOutcome& o) {
    if (!eo.record.is_of(o.line, o.key)) make_record_pieces(eo.record, o);
    return eo.record;
}

// The rule's pieces: kept for a rule of the collection, made afresh for any other.
void make_rule_pieces(RulePieces& rule, const ReportedOutcome& o) {
    rule.number.make(o.rule);
    rule.severity_digits.make(o.severity);
    rule.severity = o.severity;
    rule.made = true;
}
inline const RulePieces& rule_pieces(ErrorOutput& eo, const ReportedOutcome& o) {
    const bool kept = o.rule >= FIRST_RULE_NUMBER && o.rule <= LAST_RULE_NUMBER;
    RulePieces& rule = kept ? eo.rules[o.rule - FIRST_RULE_NUMBER] : eo.other_rule;
    if (!kept || !rule.made || rule.severity != o.severity) make_rule_pieces(rule, o);
    return rule;
}

// The batch number's digits, made at the first line of the error stream.
inline const Digits& batch_digits(ErrorOutput& eo) {
    if (!eo.batch_made || eo.batch_of != eo.settings.batch_number) {
        eo.batch.make(eo.settings.batch_number);
        eo.batch_of = eo.settings.batch_number;
        eo.batch_made = true;
    }
    return eo.batch;
}

// Room for a line's pieces up to its texts: the numbers, the key, the field, the
// separators.
std::size_t pieces_room(const ReportedOutcome& o) { return 5 * Digits::ROOM + 16 + o.key.size() + 3 + 8 + 16; }

// "%s" of a text whose line ends become the file's own; room for twice its length.
char* put_translated(char* p, std::string_view t, bool crlf) {
    if (t.empty() || !crlf || std::memchr(t.data(), '\n', t.size()) == nullptr) return text(p, t);
    for (char c : t) {
        if (c == '\n') *p++ = '\r';
        *p++ = c;
    }
    return p;
}

// "%<width>s"
char* right(char* p, std::string_view t, std::size_t width) {
    if (t.size() < width) p = repeated(p, ' ', width - t.size());
    return text(p, t);
}

char* put_line_end(char* p, const OutputFile& out) { return out.crlf() ? text(p, "\r\n") : text(p, "\n"); }

// "        %s        %s\n": the fillers and the line end, as one piece.
constexpr std::string_view FILLERS_CRLF = "            " "            " "\r\n";
constexpr std::string_view FILLERS_LF = "            " "            " "\n";
static_assert(FILLERS_CRLF.size() == 2 * (8 + FILLER.size()) + 2 && FILLER == "    ", "8 spaces and a filler, twice");
char* put_fillers_and_end(char* p, const OutputFile& out) { return text(p, out.crlf() ? FILLERS_CRLF : FILLERS_LF); }
constexpr std::size_t FILLERS_ROOM = FILLERS_CRLF.size();

// "%08lu %-16s %03u %-8s %06u %04u ": what every person's line and the warnings
// and errors files begin with.
char* put_line_start(char* p, ErrorOutput& eo, const ReportedOutcome& o) {
    const RecordPieces& record = record_pieces(eo, o);
    const RulePieces& rule = rule_pieces(eo, o);
    p = record.line_digits.put(p, 8);
    *p++ = ' ';
    p = record.put_key_column(p);
    *p++ = ' ';
    p = put_field_spaced(p, o);
    p = rule.number.put(p, 6);
    *p++ = ' ';
    p = rule.severity_digits.put(p, 4);
    *p++ = ' ';
    return p;
}

// "%08lu %-16s %03u %-8s %06u %04u %s <%s>        %s        %s\n"
void write_default_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    const std::string_view short_text = eo.refs.short_texts.text(o.rule, eo.settings);
    LineBuilder line(out);
    char* p = line.cursor(pieces_room(o) + 2 * short_text.size() + o.value.size() + 3 + FILLERS_ROOM);
    p = put_line_start(p, eo, o);
    p = put_translated(p, short_text, out.crlf());
    *p++ = ' ';
    *p++ = '<';
    p = text(p, o.value);
    *p++ = '>';
    line.done(put_fillers_and_end(p, out));
}

// "%08lu %-16s %03u %-8s %06u %04u %s <%100s>        %s        %s\n"
void write_database_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    const std::string_view short_text = eo.refs.short_texts.text(o.rule, eo.settings);
    LineBuilder line(out);
    char* p = line.cursor(pieces_room(o) + 2 * short_text.size() + std::max<std::size_t>(o.value.size(), 100) + 3 +
                          FILLERS_ROOM);
    p = put_line_start(p, eo, o);
    p = put_translated(p, short_text, out.crlf());
    *p++ = ' ';
    *p++ = '<';
    p = right(p, o.value, 100);
    *p++ = '>';
    line.done(put_fillers_and_end(p, out));
}

// "%08lu %-16s %02u %03u %-8s %06u %04u %s <%s> %s %s\n"
void write_raw_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    constexpr std::string_view COLLECTION_NUMBER = "46";
    const std::string_view short_text = eo.refs.short_texts.text(o.rule, eo.settings);
    const RecordPieces& record = record_pieces(eo, o);
    const RulePieces& rule = rule_pieces(eo, o);
    LineBuilder line(out);
    char* p = line.cursor(pieces_room(o) + 3 + 2 * short_text.size() + o.value.size() + 4 + 2 * FILLER.size() + 3);
    p = record.line_digits.put(p, 8);
    *p++ = ' ';
    p = record.put_key_column(p);
    *p++ = ' ';
    p = text(p, COLLECTION_NUMBER);
    *p++ = ' ';
    p = put_field_spaced(p, o);
    p = rule.number.put(p, 6);
    *p++ = ' ';
    p = rule.severity_digits.put(p, 4);
    *p++ = ' ';
    p = put_translated(p, short_text, out.crlf());
    p = text(p, " <");
    p = text(p, o.value);
    p = text(p, "> ");
    p = text(p, FILLER);
    *p++ = ' ';
    p = text(p, FILLER);
    line.done(put_line_end(p, out));
}

// "<%.*s%s>": "<" and the value, cut to its first 41 characters and marked "..." when
// longer, and ">".
constexpr std::size_t BRACKETED_LIMIT = 41;
constexpr std::size_t BRACKETED_ROOM = 1 + BRACKETED_LIMIT + 3 + 1;
char* put_bracketed(char* p, std::string_view value) {
    const bool cut = value.size() > BRACKETED_LIMIT;
    *p++ = '<';
    p = text(p, value.substr(0, BRACKETED_LIMIT));
    if (cut) p = text(p, "...");
    *p++ = '>';
    return p;
}

// "%08lu %-16s %03u %-8s %06u %04u %-40s %-500s\n"
void write_fixed_text_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    const std::string_view message = o.message;
    LineBuilder line(out);
    char* p = line.cursor(pieces_room(o) + 40 + 1 + std::max<std::size_t>(message.size(), 500) + 2);
    p = put_line_start(p, eo, o);
    char* const bracketed = p;
    p = put_bracketed(p, o.value);
    const std::size_t width = static_cast<std::size_t>(p - bracketed);  // "%-40s" of it
    if (width < 40) p = repeated(p, ' ', 40 - width);
    *p++ = ' ';
    p = left(p, message, 500);
    line.done(put_line_end(p, out));
}

// "%08lu,\"%-s\",%03u,%-s,%06u,%04u,\"%-s\",\"%-s\"\n"
void write_comma_text_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    const std::string_view message = o.message;
    const RecordPieces& record = record_pieces(eo, o);
    const RulePieces& rule = rule_pieces(eo, o);
    LineBuilder line(out);
    char* p = line.cursor(pieces_room(o) + BRACKETED_ROOM + message.size() + 16);
    p = record.line_digits.put(p, 8);
    p = text(p, ",\"");
    p = text(p, o.key);
    p = text(p, "\",");
    p = put_field_comma(p, o);
    p = rule.number.put(p, 6);
    *p++ = ',';
    p = rule.severity_digits.put(p, 4);
    p = text(p, ",\"");
    p = put_bracketed(p, o.value);
    p = text(p, "\",\"");
    p = text(p, message);
    *p++ = '"';
    line.done(put_line_end(p, out));
}

// "%011lu%011lu%-16s%03u%-8s%06u%04u%-40s\n"
void write_automated_stream_line(ErrorOutput& eo, OutputFile& out, const ReportedOutcome& o) {
    const Digits& batch = batch_digits(eo);
    const RecordPieces& record = record_pieces(eo, o);
    const RulePieces& rule = rule_pieces(eo, o);
    LineBuilder line(out);
    char* p = line.cursor(pieces_room(o) + std::max<std::size_t>(o.value.size(), 40) + 2);
    p = batch.put(p, 11);
    p = record.line_digits.put(p, 11);
    p = record.put_key_column(p);
    p = put_field_packed(p, o);
    p = rule.number.put(p, 6);
    p = rule.severity_digits.put(p, 4);
    p = left(p, o.value, 40);
    line.done(put_line_end(p, out));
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
        text(to, std::string_view(record.text + value.offset, n));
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
    OutputFile& out = eo.out.record_output;
    LineBuilder line(out);
    char* p = line.cursor(2 * NUMBER_ROOM + FIXED_RECORD_LENGTH + 2);
    if (eo.settings.batch_number != 0) {
        p = number(p, eo.settings.batch_number, 7);
        p = number(p, line_number, 6);
    }
    if (eo.settings.input_format == INPUT_FIXED && record.printable && record.length >= FIXED_RECORD_LENGTH) {
        std::memcpy(p, record.text, FIXED_RECORD_LENGTH);
        mask_failed_fields(p, failed, std::make_index_sequence<FIELD_COUNT>{});
    } else {
        std::memset(p, ' ', FIXED_RECORD_LENGTH);
        put_record_fields(p, record, failed, std::make_index_sequence<FIELD_COUNT>{});
    }
    line.done(put_line_end(p + FIXED_RECORD_LENGTH, out));
}

}  // namespace kavlo
