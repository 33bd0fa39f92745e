/*
 * Reads a data file's text once, cuts each line into columns and counts in a shared Tally whatever
 * stands out. Bytes enter through FileScan, are decoded and reach Scanner, whose splitter calls
 * line() for each line; line() sets blank lines aside and passes the others to fixed_line or
 * separated_line. Those fill one reused Columns, which the character and record checks then read,
 * so the split has to come first. The separator is settled at the first line that is not blank and
 * kept in the Tally. finish() comes last, since it flushes the final line and stores the trailing
 * counts.
 */
#include "scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/blocks.h"
#include "text.h"

namespace kavlo::doctor {

namespace {

using Blocks = blocks::WidestBlocks;

// The rest of begin and end is left from the line before, because Columns is reused: only columns
// below min(count, FIELD_COUNT) belong to the current line.
void reset(Columns& out, bool quoted_values) {
    out.count = 1;
    out.begin[0] = 0;
    out.doubled_quote = out.misplaced_quote = out.stray_quote = out.unclosed_quote = -1;
    out.quoted_values = quoted_values;
    out.unusual = false;
}

// Ends column `count` (1-based) at `at`; the next one begins after it.
void end_column(Columns& out, unsigned count, std::uint32_t at) {
    // Columns past the last field are counted by the callers but get no place, so count may be
    // larger than the arrays and readers have to clamp it.
    if (count > FIELD_COUNT) return;
    out.end[count - 1] = at;
    if (count < FIELD_COUNT) out.begin[count] = at + 1;
}

// Keeps the earliest column, counted from 0; -1 means the slot is still free, so a later fault of
// the same kind on the line changes nothing.
void first(int& slot, unsigned column) {
    if (slot < 0) slot = static_cast<int>(column);
}

// An empty value is blank too, since nothing is found in it; a tab is not blank here.
bool blank(std::string_view value) { return value.find_first_not_of(' ') == std::string_view::npos; }

// Every byte printable ASCII (or 0x7F), as the program's character check wants.
bool plain_ascii(std::string_view text) {
    Blocks::Fold fold;
    for (std::size_t at = 0; at < text.size(); at += Blocks::SIZE)
        fold.add(blocks::block_at<Blocks>(text.data(), at, text.size()));
    return fold.legal();
}

}  // namespace

std::string_view Columns::value(std::string_view line, unsigned k) const {
    // A column the line does not have reads as empty, which also keeps positions left from an
    // earlier line from being used.
    if (k >= std::min(count, FIELD_COUNT)) return {};
    std::string_view raw = this->raw(line, k);
    // The size test keeps a lone quote, which is both front and back, from being taken for a pair;
    // a value of just two quotes becomes empty.
    if (quoted_values && raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') raw = raw.substr(1, raw.size() - 2);
    return raw;
}

// Walks the line with one flag, inside, that hides separators. In "a""b",c the quote at 2 is
// followed by another, so both are passed and the flag stays on; the quote at 5 is followed by the
// separator and closes, and the column ends at 6.
void split_plain(std::string_view line, char separator, bool quotes, Columns& out) {
    reset(out, quotes);
    unsigned count = 1;
    bool inside = false;
    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = line[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80) out.unusual = true;
        if (quotes && c == '"') {
            if (!inside) {
                // Set even for a quote in the middle of a value, so separators after it are text
                // until a quote closes the stretch.
                inside = true;
                // An opening quote belongs on the column's first byte. Past the last field no
                // begin is stored, so the byte before is compared with the separator instead; i is
                // above 0 there, as separators have already gone by.
                if (count <= FIELD_COUNT ? i != out.begin[count - 1] : line[i - 1] != separator)
                    first(out.stray_quote, count - 1);
            } else if (i + 1 == n || line[i + 1] == separator) {
                inside = false;
            } else if (line[i + 1] == '"') {
                first(out.doubled_quote, count - 1);
                // Steps over the second quote of the pair, which would otherwise be judged as a
                // closing quote of its own.
                ++i;
            } else {
                first(out.misplaced_quote, count - 1);
                // The text after the quote is outside again, so in "ab"x,c the comma still ends
                // the column.
                inside = false;
            }
        } else if (c == separator && !inside) {
            end_column(out, count++, static_cast<std::uint32_t>(i));
        }
    }
    if (inside) first(out.unclosed_quote, count - 1);
    // No separator follows the last column, so the line's end closes it; an empty line has one
    // empty column.
    end_column(out, count, static_cast<std::uint32_t>(n));
    out.count = count;
}

// A block at a time: the separators' marks give the column ends; the fold tells
// whether any byte needs a closer look.
void split_unquoted(std::string_view line, char separator, Columns& out) {
    reset(out, false);
    unsigned count = 1;
    Blocks::Fold fold;
    const char* text = line.data();
    const std::size_t n = line.size();
    for (std::size_t at = 0; at < n; at += Blocks::SIZE) {
        const auto b = blocks::block_at<Blocks>(text, at, n);
        fold.add(b);
        // m &= m - 1 clears the lowest mark, so columns end from left to right. A mark at bit 3 of
        // a block that starts at 64 is a separator at offset 67.
        for (std::uint64_t m = Blocks::packed(Blocks::marks(b, separator)); m != 0; m &= m - 1)
            end_column(out, count++, static_cast<std::uint32_t>(at + static_cast<unsigned>(std::countr_zero(m))));
    }
    end_column(out, count, static_cast<std::uint32_t>(n));
    out.count = count;
    out.unusual = !fold.legal();
}

void split_fixed_fields(std::string_view line, Columns& out) {
    reset(out, false);
    unsigned whole = 0;
    for (unsigned k = 0; k < FIELD_COUNT; ++k) {
        const FLD& field = field_table[k];
        // Both ends are clamped to the line, so a field wholly beyond it gets an empty range. A
        // field at 10 of length 5 on a line of 12 bytes becomes 10 to 12.
        std::uint32_t begin = std::min<std::uint32_t>(field.position, static_cast<std::uint32_t>(line.size()));
        std::uint32_t end = std::min<std::uint32_t>(field.position + field.length, static_cast<std::uint32_t>(line.size()));
        if (field.position + field.length <= line.size()) {
            ++whole;
            while (end > begin && std::strchr(" \t\n\v\f\r", line[end - 1]) != nullptr) --end;
        }
        out.begin[k] = begin;
        out.end[k] = end;
    }
    // At least 1, as for a separated line, so that value() can still read what there is of the
    // first field when no field is whole.
    out.count = std::max(whole, 1u);
    out.unusual = !plain_ascii(line);
}

void split_line(std::string_view line, Layout layout, char separator, Columns& out) {
    if (layout == Layout::fixed) return split_fixed_fields(line, out);
    // Without a double quote both splitters give the same columns, so the byte-by-byte one is
    // needed only where quotes have a meaning. At a tab separator they are plain text.
    if (separator != '\t' && line.find('"') != std::string_view::npos) return split_plain(line, separator, true, out);
    split_unquoted(line, separator, out);
}

bool separators_only(std::string_view line, const Columns& columns) {
    // A single column means there is no separator in the line, so it cannot be a row of
    // separators.
    if (columns.count < 2) return false;
    for (unsigned k = 0; k < std::min(columns.count, FIELD_COUNT); ++k)
        if (!blank(columns.value(line, k))) return false;
    return true;
}

bool looks_like_header(std::string_view line, const Columns& columns) {
    unsigned names = 0;
    for (unsigned k = 0; k < std::min(columns.count, FIELD_COUNT); ++k) names += is_field_name(columns.value(line, k));
    // One or two values may match a field name by chance, so three are asked for.
    return names >= 3;
}

// The Scanner and this object both hold a reference to the same Tally, which has to outlive them.
FileScan::FileScan(const Options& options, Tally& tally)
    : scanner_(std::make_unique<Scanner>(options, tally)), tally_(tally) {}

// Defined here because unique_ptr needs the complete Scanner to delete it, and the header has only
// declared that class where FileScan is defined.
FileScan::~FileScan() = default;

void FileScan::bytes(std::string_view piece) {
    decoding_.bytes(piece, [this](std::string_view text) { scanner_->feed(text); });
}

void FileScan::finish() {
    // The decoder is finished first, since it may pass on more text, and only then does the
    // scanner close its last line. The encoding and the invalid flag are read when all bytes have
    // been handled.
    decoding_.finish([this](std::string_view text) { scanner_->feed(text); });
    scanner_->finish();
    tally_.encoding = decoding_.encoding();
    tally_.invalid_wide_text = decoding_.invalid();
}

Scanner::Scanner(const Options& options, Tally& tally) : options_(options), tally_(tally) {
    tally_.layout = options.layout;
    // In comma layout this is only a starting value, which choose_separator may replace.
    tally_.separator = options.layout == Layout::tab ? '\t' : ',';
    // Worked out once, so that record_checks tries only these fields on each record.
    for (unsigned f = 0; f < FIELD_COUNT; ++f)
        if (may_restore(f, options.kit)) restorable_.push_back(f);
}

// Counts all the bytes but stores at most kept_ of them: with kept_ at 10, pieces of 8 and 7 store
// 8 and then 2, and the length is 15.
void LineSplitter::keep(std::string_view piece) {
    carry_length_ += piece.size();
    if (carry_.size() < kept_) carry_.append(piece.substr(0, kept_ - carry_.size()));
}

void Scanner::feed(std::string_view text) {
    // The view t points into the piece or into the splitter's carry buffer, so it holds only
    // during the call; text for the samples is copied.
    splitter_.feed(text, [this](std::string_view t, std::uint64_t n, LineEnd e, std::uint64_t crs) { line(t, n, e, crs); });
}

void Scanner::finish() {
    splitter_.finish([this](std::string_view t, std::uint64_t n, LineEnd e, std::uint64_t crs) { line(t, n, e, crs); });
    // Copied after the splitter is done, because a last line without a line end goes through
    // line() just above and may raise or clear these counts.
    tally_.trailing_blank_lines = trailing_blank_;
    tally_.trailing_separator_rows = trailing_separators_;
}

void Scanner::line(std::string_view text, std::uint64_t length, LineEnd end, std::uint64_t) {
    const std::uint64_t number = ++tally_.lines;
    switch (end) {
    case LineEnd::lf: ++tally_.lf; break;
    case LineEnd::crlf: ++tally_.crlf; break;
    case LineEnd::cr:
        ++tally_.cr;
        tally_.cr_lines.note(number, NO_FIELD, [&] { return std::to_string(length); });
        break;
    case LineEnd::none: tally_.final_line_end_missing = true; break;
    }
    // Tests length and not text.size(), since the text may have been cut. A line of 4094 passes;
    // one of 4095 is noted.
    if (length > PROGRAM_LINE_CHARS) tally_.long_lines.note(number, NO_FIELD, [&] { return std::to_string(length); });
    // A row of tabs alone is blank here, before any split, so in tab-separated input it is not
    // counted as a separator row.
    if (text.find_first_not_of(" \t") == std::string_view::npos) {
        tally_.blank_lines.add(number);
        ++trailing_blank_;
        return;
    }
    if (options_.layout == Layout::fixed) fixed_line(text, number);
    else separated_line(text, number);
}

void Scanner::choose_separator(std::string_view text) {
    // Set whatever the outcome, so the first line that is not blank decides for the whole file.
    chose_separator_ = true;
    if (options_.layout != Layout::comma) return;
    auto at_least_a_record = [&](char c) {
        return std::count(text.begin(), text.end(), c) >= static_cast<std::ptrdiff_t>(FIELD_COUNT - 1);
    };
    // The comma wins if the line has enough of them (64 for 65 columns), then the semicolon, then
    // the tab; when none has enough, the comma stays.
    if (!at_least_a_record(',') && at_least_a_record(';')) tally_.separator = ';';
    else if (!at_least_a_record(',') && at_least_a_record('\t')) tally_.separator = '\t';
}

// Which separators would cut the line into a record, and whether it looks like a
// fixed-length record; asked only of lines the separator in use does not fit.
void Scanner::other_layouts(std::string_view text) {
    std::uint64_t commas = 0, semicolons = 0, tabs = 0;
    for (char c : text) {
        commas += c == ',';
        semicolons += c == ';';
        tabs += c == '\t';
    }
    // Each comparison adds 0 or 1. One line may raise several counts, since enough of one
    // separator does not rule out another.
    tally_.comma_rows += commas >= FIELD_COUNT - 1;
    tally_.semicolon_rows += semicolons >= FIELD_COUNT - 1;
    tally_.tab_rows += tabs >= FIELD_COUNT - 1;
    tally_.fixed_rows += commas + semicolons + tabs == 0 && text.size() >= FIXED_RECORD_LENGTH;
}

void Scanner::separated_line(std::string_view text, std::uint64_t number) {
    if (!chose_separator_) choose_separator(text);
    const char separator = tally_.separator;
    const bool quotes = separator != '\t';
    Columns& columns = columns_;
    split_line(text, options_.layout, separator, columns);
    // Decided before anything is counted as a record, so such a row neither clears the trailing
    // counts nor is noted for its number of columns.
    if (separators_only(text, columns)) {
        tally_.separator_rows.add(number);
        ++trailing_separators_;
        return;
    }
    // A record proves that the blank and separator rows before it were not at the end of the file.
    trailing_blank_ = trailing_separators_ = 0;
    ++tally_.records;
    if (columns.count == FIELD_COUNT) {
        ++(separator == ',' ? tally_.comma_rows : separator == ';' ? tally_.semicolon_rows : tally_.tab_rows);
    } else {
        other_layouts(text);
        (columns.count < FIELD_COUNT ? tally_.fewer_columns : tally_.more_columns)
            .note(number, NO_FIELD, [&] { return std::to_string(columns.count); });
    }
    note_quotes(columns, number);
    if (!quotes) quoted_tab_values(text, columns, number);
    if (columns.unusual) characters(text, columns, number);
    record_checks(text, columns, number);
}

void Scanner::fixed_line(std::string_view text, std::uint64_t number) {
    trailing_blank_ = trailing_separators_ = 0;
    ++tally_.records;
    // In this layout the two column samples hold line lengths. A line of the wrong length is still
    // split and checked below.
    if (text.size() != FIXED_RECORD_LENGTH) {
        other_layouts(text);
        (text.size() < FIXED_RECORD_LENGTH ? tally_.fewer_columns : tally_.more_columns)
            .note(number, NO_FIELD, [&] { return std::to_string(text.size()); });
    }
    split_fixed_fields(text, columns_);
    if (columns_.unusual) characters(text, columns_, number);
    record_checks(text, columns_, number);
}

void Scanner::note_quotes(const Columns& columns, std::uint64_t number) {
    auto note = [&](Sample& sample, int column, const char* what) {
        // A fault past the last field is put on the last field: column 70 becomes 64, a valid
        // index that is not NO_FIELD.
        if (column >= 0) sample.add(number, static_cast<unsigned>(std::min(column, int{FIELD_COUNT} - 1)), what);
    };
    note(tally_.doubled_quotes, columns.doubled_quote, "");
    note(tally_.misplaced_quotes, columns.misplaced_quote, "a closing quote followed by more text");
    note(tally_.misplaced_quotes, columns.stray_quote, "a quote inside a value that is not in quotes");
    note(tally_.unclosed_quotes, columns.unclosed_quote, "");
}

void Scanner::quoted_tab_values(std::string_view text, const Columns& columns, std::uint64_t number) {
    for (unsigned k = 0; k < std::min(columns.count, FIELD_COUNT); ++k) {
        std::string_view raw = columns.raw(text, k);
        if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') tally_.quoted_tab_values.add(number, k);
    }
}

// The close look at a line with a byte that is not printable ASCII: each such
// character, where it stands and what it is. The field is found by a cursor that
// only moves on, so that a line full of such bytes is still looked at in one pass.
void Scanner::characters(std::string_view text, const Columns& columns, std::uint64_t number) {
    const bool fixed = options_.layout == Layout::fixed;
    bool any = false;
    unsigned shown_field = NO_FIELD + 1;  // one example a field on a line is enough
    auto note = [&](Sample& sample, unsigned field, auto&& make_text) {
        // The text is made only for a place that is kept. shown_field serves all three samples, so
        // a second such character in the same field is just counted, even when it is of another
        // kind.
        if (sample.wants() && field != shown_field) sample.add(number, field, make_text());
        else ++sample.count;
        shown_field = field;
    };
    const unsigned placed = std::min(columns.count, FIELD_COUNT);
    unsigned cursor = 0;
    auto field_of = [&](std::size_t offset) {
        // Relies on offsets that rise from call to call and on a table in order of position.
        if (fixed) {
            while (cursor < FIELD_COUNT && offset >= field_table[cursor].position + field_table[cursor].length) ++cursor;
            return cursor < FIELD_COUNT ? cursor : NO_FIELD;
        }
        // Past the 65th column's end the text still belongs to the 65th field.
        while (cursor + 1 < placed && offset > columns.end[cursor]) ++cursor;
        return placed == FIELD_COUNT || offset <= columns.end[cursor] ? cursor : NO_FIELD;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A separating tab is below 0x20 and marks the line as unusual, so without the second test
        // each tab of a tab-separated line would be noted as a control character.
        if ((byte >= 0x20 && byte < 0x80) || (!fixed && text[i] == tally_.separator)) continue;
        const unsigned field = field_of(i);
        std::string_view value = field == NO_FIELD ? std::string_view{} : columns.value(text, field);
        if (byte < 0x20) {
            note(tally_.controls, field, [&] { return control_name(byte); });
            continue;
        }
        any = true;
        // field may be NO_FIELD, for which the array has one slot more than there are fields.
        ++tally_.non_ascii_fields[field];
        if (std::size_t n = utf8_sequence(text.substr(i)); n != 0) {
            note(tally_.utf8_characters, field, [&] { return utf8_character_text(text.substr(i, n), value); });
            // The loop adds the last step itself, so a two-byte character moves i by one here and
            // one there. Otherwise its second byte would be counted as a single byte.
            i += n - 1;
        } else {
            note(tally_.single_bytes, field, [&] { return single_byte_text(byte, value); });
        }
    }
    // Adds one for the line however many characters it has; control characters alone add nothing.
    tally_.non_ascii_lines += any;
}

// The checks of a record's values: a header row, lost zeros, the record key.
void Scanner::record_checks(std::string_view text, const Columns& columns, std::uint64_t number) {
    const unsigned present = std::min(columns.count, FIELD_COUNT);
    if (first_record_) {
        // Cleared whatever the answer, so a row of names further down is checked like data.
        first_record_ = false;
        if (looks_like_header(text, columns)) {
            tally_.header_row = true;
            return;
        }
    }
    // The values of a line of too many or too few columns are not where their fields
    // are: only the record key is looked at.
    const bool in_place = columns.count == FIELD_COUNT;
    const bool marked = in_place && is_spreadsheet_mark(columns.value(text, RECID));
    tally_.marked_lines += marked;
    for (unsigned f : restorable_) {
        if (f >= present || !in_place) break;
        std::string_view value = columns.value(text, f);
        // A value that fills its field has no room for a lost zero, so the fuller check is
        // skipped.
        if (value.size() >= field_table[f].length) continue;
        std::optional<std::string> padded = restorable(f, value, options_.kit);
        if (!padded) continue;
        ZeroTally& zeros = tally_.zeros[f];
        zeros.values.note(number, f, [&] { return std::string(value) + " for " + *padded; });
        zeros.marked += marked;
    }
    // A fixed-length line of fewer than 292 characters may be a line of another layout.
    if (present > LRNID && (in_place || options_.layout != Layout::fixed)) {
        std::string_view key = columns.value(text, LRNID);
        // Without this, lines with an empty key would count as duplicates of one another.
        if (key.empty()) return;
        // Line numbers start at 1, which leaves 0 free to mean that the key is new.
        if (std::uint64_t first = keys_.first_line(key, number); first != 0)
            tally_.duplicates.note(number, LRNID, [&] {
                return std::string(key) + " (first on line " + std::to_string(first) + ")";
            });
    }
}

}  // namespace kavlo::doctor
