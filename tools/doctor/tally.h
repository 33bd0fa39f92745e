// What the diagnosis counts while it reads: the scan of a data file and the signs of
// an error file fill one Tally, and the findings are worded from it in one place.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doctor.h"
#include "input/field_table.h"

namespace kavlo::doctor {

constexpr unsigned NO_FIELD = FIELD_COUNT;
// The program's widest read of a line; a longer one arrives in pieces.
constexpr std::size_t PROGRAM_LINE_CHARS = 4094;

// One place in the file: a line, the field there (or NO_FIELD), what was seen.
struct Place {
    std::uint64_t line;
    unsigned field;
    std::string text;
};

// How often something was seen, and where it was seen first.
struct Sample {
    static constexpr std::size_t KEPT = 5;
    std::uint64_t count = 0;
    std::vector<Place> first;

    bool wants() const { return first.size() < KEPT; }
    void add(std::uint64_t line, unsigned field = NO_FIELD, std::string text = {}) {
        ++count;
        if (wants()) first.push_back({line, field, std::move(text)});
    }
    // The same, the text made only when the place is kept.
    template <class MakeText>
    void note(std::uint64_t line, unsigned field, MakeText&& make_text) {
        if (wants()) add(line, field, make_text());
        else ++count;
    }
};

enum class Encoding {
    plain,  // no mark, one byte a character
    utf8_bom, utf16le_bom, utf16be_bom, utf32le_bom, utf32be_bom,
    utf16le, utf16be, utf32le, utf32be,
};
bool has_mark(Encoding e);
bool is_wide(Encoding e);
std::string_view encoding_name(Encoding e);  // "UTF-16 (little-endian)", ...

struct ZeroTally {
    Sample values;             // text: "5046 for 05046"
    std::uint64_t marked = 0;  // of them, on lines whose RECID reads 5046
};

class Tally {
public:
    Layout layout = Layout::comma;
    char separator = ',';       // the one the lines were split at (none in fixed-length)
    bool from_error_file = false;

    Encoding encoding = Encoding::plain;
    std::uint64_t lines = 0;
    std::uint64_t crlf = 0, lf = 0, cr = 0;
    Sample cr_lines;                   // text: the line's length, for the program's position
    bool final_line_end_missing = false;

    Sample blank_lines, separator_rows;
    // Blank and separator-only rows after the last record.
    std::uint64_t trailing_blank_lines = 0, trailing_separator_rows = 0;
    std::uint64_t records = 0;         // lines that are neither

    Sample utf8_characters, single_bytes, controls;   // text: the character and its value
    std::array<std::uint64_t, FIELD_COUNT + 1> non_ascii_fields{};
    std::uint64_t non_ascii_lines = 0;
    bool invalid_wide_text = false;    // a UTF-16/32 unit that is no character

    // Lines that would have 65 columns at another separator, and lines that look
    // like another layout (fixed-length read as separated, or the other way).
    std::uint64_t semicolon_rows = 0, tab_rows = 0, comma_rows = 0, fixed_rows = 0;
    Sample fewer_columns, more_columns;    // text: the column count (or line length)
    Sample long_lines;

    bool header_row = false;
    Sample duplicates;                     // text: the key and its first line
    Sample doubled_quotes, misplaced_quotes, unclosed_quotes, quoted_tab_values;

    std::array<ZeroTally, FIELD_COUNT> zeros;
    std::uint64_t marked_lines = 0;        // lines whose RECID reads 5046

    // The structure errors an error file reported, by their cause.
    Sample structure_quotes, structure_one_field, structure_zero_length;
};

// The findings a tally holds, in the order a person should deal with them.
std::vector<Finding> findings_of(const Tally& tally);
// The tally of a file (nullopt when it cannot be read) or of bytes, and its diagnosis.
std::optional<Tally> tally_file(const std::filesystem::path& path, const Options& options);
Tally tally_bytes(std::string_view bytes, const Options& options);
Diagnosis diagnosis_of(const Tally& tally);

// Lost leading zeros. A value is restorable when it is one or more digits only,
// shorter than its field, not valid as it stands, and valid once padded with zeros
// to the field's width: RECID the kit number, LRNID a good student identifier,
// SALARY six digits, a field with a list one of its codes. Returns the padded value.
std::optional<std::string> restorable(unsigned field, std::string_view value, const KitLists* kit);
// The fields restorable() may pad (so that a scan looks at no other).
bool may_restore(unsigned field, const KitLists* kit);
// RECID as a spreadsheet writes the kit number: "5046".
bool is_spreadsheet_mark(std::string_view recid);

// Field names are compared as a person writes them in a header: any case, no blanks.
bool is_field_name(std::string_view text);

}  // namespace kavlo::doctor
