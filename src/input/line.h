// Line preparation: the line end, the character check and checksum, the record type,
// the split into fields and the field-count checks, giving the line's Record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/faults.h"
#include "common/settings.h"
#include "input/record.h"

namespace kavlo {

constexpr std::size_t LINE_BUFFER_SIZE = 4096;
constexpr std::size_t MAX_READ_CHARS = 4094;
// A separated value longer than this is cut here.
constexpr std::size_t SEPARATED_VALUE_LIMIT = 1024;

// What line input keeps from line to line.
struct LineInput {
    char buffer[LINE_BUFFER_SIZE] = {};  // the line as read, then its text
    unsigned char checksum = 0;          // XOR of the non-blank characters of the file
    char institution[5] = {};            // INSTID of the first line, at most 4 characters
};

// Prepares the line of `stored` characters in the buffer, numbered line_number, into
// record. A data structure error goes to `errors`, which ends the run or returns
// (-y); what the record then holds is what the line preparation had reached.
void prepare_line(LineInput& line, std::size_t stored, std::uint32_t line_number,
                  const Settings& settings, StructureErrors& errors, Record& record);

// Splits comma-separated text into at most n columns, n from 1 to 65 (the last takes
// the rest of the text); returns the columns found (1 to n) or -1 for a misplaced
// quote. Columns the text lacks are blank. Quotes that open or close a column are not
// part of it.
int split_csv(const char* text, std::size_t length, FieldSpan* columns, unsigned n);
// Each tab ends one field; once the 65th field has begun, further tabs are its text.
int split_tabs(const char* text, std::size_t length, FieldSpan* fields);
// The wholly present fields of a fixed-length line, less trailing white space, and
// the part of the first field that runs past the line's end; returns how many
// fields are wholly present.
int split_fixed(const char* text, std::size_t length, FieldSpan* fields);

// How the line preparation reads a line: eight bytes at a time in a word, or in the
// widest blocks the build has (sixteen bytes where the machine has 16-byte vectors),
// which prepare_line and the splitters above use. The two below take either, so that
// tests can hold the readings equal on a machine that has both.
enum class ByteReading { words, widest };
// The one pass over a comma-separated line of at least one character: its columns,
// its count in `found` and its checksum folded in. False, with only `columns` changed,
// when the line has an illegal character or a misplaced quote.
bool prepare_csv_with(ByteReading reading, const char* text, std::size_t length, FieldSpan* columns,
                      unsigned char& checksum, int& found);
// The one pass over a fixed-length line: its fields, each wholly present, and its
// checksum folded in. False, with only `fields` changed, when the line has an illegal
// character or is shorter than a record.
bool prepare_fixed_with(ByteReading reading, const char* text, std::size_t length, FieldSpan* fields,
                        unsigned char& checksum);
// Folds the XOR of a line's non-space characters into checksum; false, folding
// nothing, when the line has an illegal character.
bool checksum_of_legal_line_with(ByteReading reading, const char* text, std::size_t length,
                                 unsigned char& checksum);

}  // namespace kavlo
