// Line preparation. A line less its line end takes one of three roads to its Record:
//
//   comma-separated, not empty, every character legal (0x20 to 0x7F): prepare_csv.
//     One pass a block at a time notes where each column starts and folds the check,
//     the checksum and whether the line holds a quote. Then the columns are
//       with no quote:                      the text between the commas;
//       with quotes only at column edges,   each column less its quotes
//       paired (a quoted file's lines):     (take_edge_quotes), once a second pass
//                                           a block at a time has found them so
//                                           (quotes_paired_at_edges);
//       with a quote that covers a comma    as noted up to the first quote's column,
//       or stands inside a column:          the quoted split from there (split_quoted,
//                                           a character at a time).
//     A misplaced closing quote sends the line down the third road.
//   fixed-length, a record long or longer, every character legal: prepare_fixed.
//     One pass a block at a time folds the check and the checksum and notes a bit a
//     byte of white space, from which each field is trimmed at its constant place.
//   every other line (an illegal character, a NUL among them, a misplaced quote, a
//   short fixed-length line, tab-separated input, an empty line): the slow road.
//     check_characters reports each illegal character and folds the checksum a
//     character at a time (the tabs that separate tab-separated fields are not
//     illegal), then the layout's splitter (split_csv, split_fixed, split_tabs)
//     splits it; split_csv notes and splits the columns as the first road does,
//     without the fold.
//
// For the lines it takes, a fast road finds what the slow road would. Every road ends
// in one tail (finish_line): separated values cut at 1024 characters, the data
// structure errors of the split (an empty line, a misplaced quote, too few fields)
// and the first line's institution. The tests hold each road equal to a reading of
// the line a character at a time.
#include "input/line.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/blocks.h"
#include "common/characters.h"
#include "common/words.h"

namespace kavlo {

namespace {

bool is_illegal(unsigned char c) { return c < 0x20 || c > 0x7F; }

// Every data structure error message is formatted here before it is reported.
struct Message {
    char text[512];
};

void blank_from(FieldSpan* fields, unsigned from, unsigned n) {
    for (unsigned i = from; i < n; ++i) fields[i] = FieldSpan{};
}

FieldSpan span(std::size_t start, std::size_t end) {
    return {static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end - start)};
}

using words::ONES;

// The file checksum of a line without illegal characters, a block at a time: such a
// line's only white space is the space, so the XOR of its bytes with every space
// taken out is the XOR of its non-blank ones. False when the line has an illegal
// character; the caller then takes the slow road.
template <class Blocks>
bool checksum_of_legal_line(const char* text, std::size_t length, unsigned char& checksum) {
    typename Blocks::Fold fold;
    for (std::size_t i = 0; i < length; i += Blocks::SIZE) fold.add(blocks::block_at<Blocks>(text, i, length));
    if (!fold.legal()) return false;
    checksum ^= fold.checksum();
    return true;
}

// The quoted split, a character at a time, of text into at most n columns from the
// byte at `at`: the columns before `count` are done, the current one begins at `start`
// (right after a comma, or the text's start) and no quote stands before `at`. A quote
// toggles quoting; a comma outside quotes ends a column; a quote that ends quoting
// must be followed by the text's end, a comma, LF or CR. Quotes that open or close a
// column are not part of it, and the last column loses a final quote when it is the
// nth. Once the last column has begun the rest of the text is its text. Returns the
// columns found, -1 for a misplaced closing quote, whose column then takes the rest.
// Only lines whose quotes cover a comma or stand inside a column come here, so it reads
// them plainly: read a word at a time, files of such lines ran in at most 1% fewer
// instructions, and others in none.
int split_quoted(const char* text, std::size_t length, FieldSpan* columns, unsigned n, unsigned count,
                 std::size_t start, std::size_t at) {
    // A quote that opens a column leaves it quoted, so the comma that ends the column
    // never follows it straight away: the quote before an ending comma closes one.
    bool quoted = text[start] == '"';
    if (quoted) at = ++start;
    for (std::size_t i = at; i < length && count < n; ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
            if (!quoted && i + 1 < length && text[i + 1] != ',' && text[i + 1] != '\n' && text[i + 1] != '\r') {
                columns[count - 1] = span(start, length);
                blank_from(columns, count, n);
                return -1;
            }
        } else if (text[i] == ',' && !quoted) {
            columns[count - 1] = span(start, text[i - 1] == '"' ? i - 1 : i);
            start = i + 1;
            ++count;
            quoted = start < length && text[start] == '"';
            if (quoted) i = start++;
        }
    }
    const bool final_quote = count == n && start < length && text[length - 1] == '"';
    columns[count - 1] = span(start, final_quote ? length - 1 : length);
    blank_from(columns, count, n);
    return static_cast<int>(count);
}

// A field of a fixed-length line up to its last byte that is not white space, from the
// line's bits of such bytes: its place and width are constants, so each is a shift or
// two and a count.
template <unsigned F>
FieldSpan trimmed_fixed_field(const std::uint64_t* non_white) {
    constexpr unsigned START = field_places[F].position, WIDTH = field_places[F].width;
    static_assert(WIDTH < 64);
    constexpr unsigned WORD = START / 64, SHIFT = START % 64;
    std::uint64_t bits = non_white[WORD] >> SHIFT;
    if constexpr (SHIFT + WIDTH > 64) bits |= non_white[WORD + 1] << (64 - SHIFT);
    bits &= (std::uint64_t{1} << WIDTH) - 1;
    return {static_cast<std::uint16_t>(START), static_cast<std::uint16_t>(64 - std::countl_zero(bits))};
}

template <std::size_t... F>
void trim_fixed_fields(const std::uint64_t* non_white, FieldSpan* fields, std::index_sequence<F...>) {
    ((fields[F] = trimmed_fixed_field<F>(non_white)), ...);
}

// Whether the quotes before `free_from` are a quoted file's: each stands at a
// column's edge (first in the line or after a comma, last in the line or before one),
// and no comma lies between a quote and the next one. Then every column that ends in
// a comma holds no quote or one at each end: a column with one quote, or only a
// quote, leaves the comma after it quoted. Quotes from `free_from` on (the last
// column's, once it has begun) are text whatever they are. A byte lies between quotes
// when an odd number of quotes stand up to it: the running XOR of the quote marks,
// carried from block to block. Blocks without a quote that do not start between
// quotes, most of a quoted file's, are passed over at once.
template <class Blocks>
bool quotes_paired_at_edges(const char* text, std::size_t length, std::size_t free_from) {
    constexpr unsigned LAST_BYTE = (Blocks::SIZE - 1) * Blocks::STRIDE;
    std::uint64_t quoted_before = 0;  // every mark when the block starts between quotes
    auto paired = [&](std::size_t at, std::uint64_t upto) {
        const auto b = blocks::block_at<Blocks>(text, at, length);
        const std::uint64_t quotes = Blocks::marks(b, '"') & upto;
        if ((quotes | quoted_before) == 0) return true;
        const std::uint64_t commas = Blocks::marks(b, ',') & upto;
        std::uint64_t edges = (commas << Blocks::STRIDE) | (commas >> Blocks::STRIDE);
        const std::size_t next = at + Blocks::SIZE;
        if (at == 0 || text[at - 1] == ',') edges |= Blocks::FIRST;
        if (next >= length || text[next] == ',') edges |= Blocks::FIRST << LAST_BYTE;
        if (length - at <= Blocks::SIZE) edges |= Blocks::FIRST << ((length - 1 - at) * Blocks::STRIDE);
        const std::uint64_t quoted = Blocks::running_xor(quotes) ^ quoted_before;
        quoted_before = (quoted >> LAST_BYTE & Blocks::FIRST) != 0 ? Blocks::ALL : 0;
        return (quotes & ~edges) == 0 && (commas & quoted) == 0;
    };
    std::size_t i = 0;
    for (; i + Blocks::SIZE <= free_from; i += Blocks::SIZE)
        if (!paired(i, Blocks::ALL)) return false;
    return i == free_from || paired(i, (Blocks::FIRST << ((free_from - i) * Blocks::STRIDE)) - 1);
}

// The columns of a line whose quotes are a quoted file's (quotes_paired_at_edges): a
// column that ends in a comma loses the quotes at its ends, if it has them. The last
// column loses an opening quote, and a final one too when it is the nth: a shorter
// text's last column keeps its final quote. Each column is made from its noted start.
void take_edge_quotes(const char* text, const std::uint16_t* starts, unsigned count, unsigned n,
                      FieldSpan* columns) {
    // A quoted column's first byte is a quote; an empty column's is the comma after it.
    std::uint16_t quoted[FIELD_COUNT];
    for (unsigned k = 0; k + 1 < count; ++k) quoted[k] = text[starts[k]] == '"' ? 1 : 0;
    blocks::spans_between(starts, count - 1, columns, quoted);
    std::size_t start = starts[count - 1], end = starts[count] - 1u;
    if (start < end && text[start] == '"') ++start;
    if (count == n && start < end && text[end - 1] == '"') --end;
    columns[count - 1] = span(start, end);
}

// Notes where each of at most n columns of comma-separated text starts, a block at a
// time, every comma ending one; each block is folded too. One past the end stands
// after the last. Returns the columns found. A block holds at most SIZE commas, so a
// block that cannot reach the last column notes its commas without counting them
// against it.
template <class Blocks, class Fold>
unsigned note_columns(const char* text, std::size_t length, unsigned n, std::uint16_t* starts, Fold& fold) {
    starts[0] = 0;
    unsigned count = 1;
    for (std::size_t i = 0; i < length; i += Blocks::SIZE) {
        const auto b = blocks::block_at<Blocks>(text, i, length);
        fold.add(b);
        std::uint64_t commas = Blocks::marks(b, ',');
        auto after_lowest = [&] {
            return static_cast<std::uint16_t>(i + static_cast<unsigned>(std::countr_zero(commas)) / Blocks::STRIDE + 1);
        };
        if (count + Blocks::SIZE < n) {
            std::uint16_t* next = starts + count;
            for (; commas != 0; commas &= commas - 1) *next++ = after_lowest();
            count = static_cast<unsigned>(next - starts);
        } else {
            for (; commas != 0 && count < n; commas &= commas - 1) starts[count++] = after_lowest();
        }
    }
    starts[count] = static_cast<std::uint16_t>(length + 1);
    return count;
}

// The columns of text whose commas were noted. Text with quotes only at its columns'
// edges, as most quoted files have them, is split by its commas; should its quotes
// cover a comma or stand inside a column, the columns that end before its first
// quote are as noted, and the quoted split takes over from the one it is in. Returns
// the columns found, -1 for a misplaced closing quote. Once the last column has begun,
// its quotes are its text.
// Inlined in both its callers: a call of it costs the one pass of a common line 0.2%
// more instructions.
template <class Blocks>
[[gnu::always_inline]] inline int columns_of_noted(const char* text, std::size_t length, const std::uint16_t* starts, unsigned count, unsigned n,
                     bool any_quote, FieldSpan* columns) {
    if (!any_quote) {
        blocks::spans_between(starts, count, columns);
    } else if (quotes_paired_at_edges<Blocks>(text, length, count == n ? starts[count - 1] : length)) {
        take_edge_quotes(text, starts, count, n, columns);
    } else {
        const auto first_quote =
            static_cast<std::size_t>(static_cast<const char*>(std::memchr(text, '"', length)) - text);
        unsigned plain = 1;
        while (starts[plain] <= first_quote) ++plain;
        blocks::spans_between(starts, plain - 1, columns);
        return split_quoted(text, length, columns, n, plain, starts[plain - 1], first_quote);
    }
    blank_from(columns, count, n);
    return static_cast<int>(count);
}

// The common comma-separated line in one pass, a block at a time, when it has no
// illegal character: the check finds nothing, the checksum is that of a legal line,
// and the columns are the splitter's. False for any other line, and for a misplaced
// quote; the line then takes the slow road. Only `columns` has been changed, and that
// road writes every one of them again.
template <class Blocks>
bool prepare_csv(const char* text, std::size_t length, FieldSpan* columns, unsigned char& checksum, int& found) {
    typename Blocks::Fold fold;
    std::uint16_t starts[FIELD_COUNT + 1];
    const unsigned count = note_columns<Blocks>(text, length, FIELD_COUNT, starts, fold);
    if (!fold.legal()) return false;
    found = columns_of_noted<Blocks>(text, length, starts, count, FIELD_COUNT, fold.any_quote(), columns);
    if (found < 0) return false;
    checksum ^= fold.checksum();
    return true;
}

// A bit a byte of the white space of a fixed-length record's place in a line, from the
// blocks before `upto`; each block of the line is folded.
constexpr std::size_t RECORD_BIT_WORDS = (FIXED_RECORD_LENGTH + 63) / 64;
template <class Blocks, class Fold>
void note_record_white_space(const char* text, std::size_t length, std::size_t upto,
                             std::uint64_t (&non_white)[RECORD_BIT_WORDS], Fold& fold) {
    static_assert(64 % Blocks::SIZE == 0);
    constexpr std::uint64_t BLOCK = (std::uint64_t{1} << Blocks::SIZE) - 1;
    for (std::size_t i = 0; i < upto; i += Blocks::SIZE) {
        const auto b = blocks::block_at<Blocks>(text, i, length);
        fold.add(b);
        if (i < 64 * RECORD_BIT_WORDS) non_white[i / 64] |= (~Blocks::packed(Blocks::white_space(b)) & BLOCK) << (i % 64);
    }
}

// A legal fixed-length line of at least a record's length in one pass, a block at a
// time: the check finds nothing, the checksum is that of a legal line, and the fields
// are the splitter's. False for any other line, which then takes the slow road.
template <class Blocks>
bool prepare_fixed(const char* text, std::size_t length, FieldSpan* fields, unsigned char& checksum) {
    if (length < FIXED_RECORD_LENGTH) return false;
    std::uint64_t non_white[RECORD_BIT_WORDS] = {};
    typename Blocks::Fold fold;
    note_record_white_space<Blocks>(text, length, length, non_white, fold);
    if (!fold.legal()) return false;
    trim_fixed_fields(non_white, fields, std::make_index_sequence<FIELD_COUNT>{});
    checksum ^= fold.checksum();
    return true;
}

// The data structure error of an illegal character. The character is shown as it
// stands, but for a NUL, which no message text can carry (it would end the text
// there): that is shown as \x00.
void report_illegal_character(unsigned char c, std::size_t at, std::uint32_t line_number, StructureErrors& errors) {
    Message m;
    if (c == '\0') {
        std::snprintf(m.text, sizeof m.text,
                      "\nIllegal character (\\x00) in Data File, Line %lu at position %d.\n"
                      "Processing terminated due to illegal character.\n",
                      static_cast<unsigned long>(line_number), static_cast<int>(at + 1));
    } else {
        std::snprintf(m.text, sizeof m.text,
                      "\nIllegal character (%c) in Data File, Line %lu at position %d.\n"
                      "Processing terminated due to illegal character.\n",
                      c, static_cast<unsigned long>(line_number), static_cast<int>(at + 1));
    }
    errors.structure_error(m.text);
}

// Reports each illegal character and folds every non-blank character, legal or not,
// into the file checksum. With -y the pass goes on after each report. True when the
// line has no illegal character. In tab-separated input the tabs that separate fields
// (the first 64) are not illegal; a tab after them is the last field's text.
bool check_characters(LineInput& line, std::size_t length, std::uint32_t line_number, std::uint32_t format,
                      StructureErrors& errors) {
    const char* text = line.buffer;
    if (checksum_of_legal_line<blocks::WidestBlocks>(text, length, line.checksum)) return true;
    unsigned separators = format == INPUT_TAB ? FIELD_COUNT - 1 : 0;
    bool legal = true;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\t' && separators > 0) {
            --separators;
        } else if (is_illegal(c)) {
            legal = false;
            report_illegal_character(c, i, line_number, errors);
        }
        if (!WHITE_SPACE[c]) line.checksum ^= c;
    }
    return legal;
}

// RECID's third character; a quoted first column starts one character later.
char record_type_character(const char* text, std::size_t length, std::uint32_t format) {
    const bool quoted = format == INPUT_COMMA && length > 0 && text[0] == '"';
    const std::size_t at = quoted ? 3 : 2;
    return at < length ? text[at] : '\0';
}

// The first two roads: a legal line of a layout that has a one-pass reading, its
// fields and their count found and its checksum folded. False for any other line,
// with nothing but the fields and their count changed; the slow road writes them all
// again.
bool take_one_pass(LineInput& line, std::size_t length, std::uint32_t format, Record& record) {
    using Blocks = blocks::WidestBlocks;
    if (format == INPUT_COMMA)
        return length > 0 && prepare_csv<Blocks>(line.buffer, length, record.fields, line.checksum, record.fields_found);
    if (format != INPUT_FIXED || !prepare_fixed<Blocks>(line.buffer, length, record.fields, line.checksum))
        return false;
    record.fields_found = static_cast<int>(FIELD_COUNT);
    return true;
}

// The slow road's split, which reports nothing itself. An empty line is not split:
// every field reads blank.
void split_line(std::uint32_t format, Record& record) {
    if (record.length == 0) {
        blank_from(record.fields, 0, FIELD_COUNT);
        record.fields_found = 0;
    } else if (format == INPUT_TAB) {
        record.fields_found = split_tabs(record.text, record.length, record.fields);
    } else if (format == INPUT_FIXED) {
        record.fields_found = split_fixed(record.text, record.length, record.fields);
    } else {
        record.fields_found = split_csv(record.text, record.length, record.fields, FIELD_COUNT);
    }
}

// Only a line longer than the limit can hold a value longer than it.
void cut_separated_values(Record& record) {
    if (record.length <= SEPARATED_VALUE_LIMIT) return;
    for (FieldSpan& field : record.fields)
        if (field.length > SEPARATED_VALUE_LIMIT) field.length = SEPARATED_VALUE_LIMIT;
}

// The data structure errors of the split, in the order they are reported: an empty
// line, or a misplaced quote and then, when RECID's third character is 0, too few
// fields. Tab-separated input counts no fields.
void report_split(std::uint32_t format, const Record& record, std::uint32_t line_number,
                  StructureErrors& errors) {
    const unsigned long line = line_number;
    if (record.length == 0) {
        Message m;
        std::snprintf(m.text, sizeof m.text, "Zero length line(ln= %08lu) in Data File.", line);
        errors.structure_error(m.text);
        return;
    }
    if (format == INPUT_TAB) return;
    const bool fixed = format == INPUT_FIXED;
    if (record.fields_found == -1) {
        Message m;
        std::snprintf(m.text, sizeof m.text, "Illegal character (\") in Data File\n");
        errors.structure_error(m.text);
    }
    if (record.record_type == '0' && record.fields_found < static_cast<int>(FIELD_COUNT)) {
        Message m;
        std::snprintf(m.text, sizeof m.text, fixed ? "Only %d full field(s) in Line %08lu\n" : "Only %d fields in Line %08lu\n",
                      record.fields_found, line);
        errors.structure_error(m.text);
    }
}

void take_institution(LineInput& line, const Record& record, std::uint32_t line_number) {
    if (line_number != 1) return;
    const std::string_view id = record.value_at_width(INSTID);
    const std::size_t n = id.size() < sizeof line.institution ? id.size() : sizeof line.institution - 1;
    std::memcpy(line.institution, id.data(), n);
    line.institution[n] = '\0';
}

// What every road ends with.
void finish_line(LineInput& line, std::uint32_t line_number, std::uint32_t format, StructureErrors& errors,
                 Record& record) {
    if (format != INPUT_FIXED) cut_separated_values(record);
    // Most lines have every field and report nothing; an empty line has none.
    if (record.fields_found < static_cast<int>(FIELD_COUNT))
        report_split(format, record, line_number, errors);
    take_institution(line, record, line_number);
}

// Calls `call` with the blocks of the reading asked for.
template <class Call>
bool with_reading(ByteReading reading, Call call) {
    return reading == ByteReading::words ? call(blocks::WordBlocks{}) : call(blocks::WidestBlocks{});
}

}  // namespace

void prepare_line(LineInput& line, std::size_t stored, std::uint32_t line_number,
                  const Settings& settings, StructureErrors& errors, Record& record) {
    const std::uint32_t format = settings.input_format;
    std::size_t length = stored;
    while (length > 0 && (line.buffer[length - 1] == '\n' || line.buffer[length - 1] == '\r')) --length;
    record.text = line.buffer;
    record.length = length;
    record.record_type = record_type_character(line.buffer, length, format);
    record.printable = take_one_pass(line, length, format, record);
    if (!record.printable) {
        record.printable = check_characters(line, length, line_number, format, errors);
        split_line(format, record);
    }
    finish_line(line, line_number, format, errors, record);
}

// A quote toggles quoting; a closing quote must be followed by the text's end, a
// comma, LF or CR. Quotes that open or close a column are not part of it, and the
// last column loses a final quote even when it was never opened. Once the last
// column has begun the rest of the text is its text, commas included. A quote that
// opened a column no longer counts as a closing quote before the comma after it.
int split_csv(const char* text, std::size_t length, FieldSpan* columns, unsigned n) {
    std::uint16_t starts[FIELD_COUNT + 1];
    blocks::NoFold none;
    const unsigned count = note_columns<blocks::WidestBlocks>(text, length, n, starts, none);
    const bool any_quote = std::memchr(text, '"', length) != nullptr;
    return columns_of_noted<blocks::WidestBlocks>(text, length, starts, count, n, any_quote, columns);
}

bool prepare_csv_with(ByteReading reading, const char* text, std::size_t length, FieldSpan* columns,
                      unsigned char& checksum, int& found) {
    return with_reading(reading, [&]<class Blocks>(Blocks) {
        return prepare_csv<Blocks>(text, length, columns, checksum, found);
    });
}

bool prepare_fixed_with(ByteReading reading, const char* text, std::size_t length, FieldSpan* fields,
                        unsigned char& checksum) {
    return with_reading(reading, [&]<class Blocks>(Blocks) { return prepare_fixed<Blocks>(text, length, fields, checksum); });
}

bool checksum_of_legal_line_with(ByteReading reading, const char* text, std::size_t length,
                                 unsigned char& checksum) {
    return with_reading(reading, [&]<class Blocks>(Blocks) { return checksum_of_legal_line<Blocks>(text, length, checksum); });
}

int split_tabs(const char* text, std::size_t length, FieldSpan* fields) {
    std::size_t start = 0;
    unsigned count = 1;
    for (std::size_t i = 0; i < length && count < FIELD_COUNT; ++i) {
        if (text[i] != '\t') continue;
        fields[count - 1] = span(start, i);
        start = i + 1;
        ++count;
    }
    fields[count - 1] = span(start, length);
    blank_from(fields, count, FIELD_COUNT);
    return static_cast<int>(count);
}

// Fixed positions never change; only trailing white space of each wholly present
// field is cut off. A field that runs past the line's end stops the count and reads
// as the part of it that is there, untrimmed.
int split_fixed(const char* text, std::size_t length, FieldSpan* fields) {
    if (length >= FIXED_RECORD_LENGTH) {
        // Every field wholly present: each trimmed from a bit a byte of the white space.
        std::uint64_t non_white[RECORD_BIT_WORDS] = {};
        blocks::NoFold none;
        note_record_white_space<blocks::WidestBlocks>(text, length, FIXED_RECORD_LENGTH, non_white, none);
        trim_fixed_fields(non_white, fields, std::make_index_sequence<FIELD_COUNT>{});
        return static_cast<int>(FIELD_COUNT);
    }
    unsigned count = 0;
    for (; count < FIELD_COUNT; ++count) {
        const FieldPlace place = field_places[count];
        const std::size_t start = place.position;
        std::size_t end = start + place.width;
        if (end > length) break;
        // Long fields are mostly padding: eight spaces at a time, then byte by byte.
        while (end - start >= 8 && words::load(text + end - 8) == ' ' * ONES) end -= 8;
        while (end > start && WHITE_SPACE[static_cast<unsigned char>(text[end - 1])]) --end;
        fields[count] = span(start, end);
    }
    if (count == FIELD_COUNT) return static_cast<int>(count);
    const std::size_t start = field_places[count].position;
    fields[count] = start < length ? span(start, length) : FieldSpan{};
    blank_from(fields, count + 1, FIELD_COUNT);
    return static_cast<int>(count);
}

}  // namespace kavlo
