// The line buffer, the line checks and the splitters.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kavlo {

struct FLD;

constexpr std::size_t LINE_BUFFER_SIZE = 4096;
constexpr std::size_t MAX_READ_CHARS = 4094;
// An offset whose byte is always a terminator: fields a line lacks point here.
constexpr std::uint32_t BLANK_OFFSET = LINE_BUFFER_SIZE - 1;

struct LineState {
    char buffer[LINE_BUFFER_SIZE];
    std::size_t length = 0;          // after the line end is removed
    int fields_found = 0;            // what the last split returned
    unsigned char checksum = 0;      // XOR of the non-blank characters of the file
    char record_type = 0;            // third character of RECID
    char institution[5] = {};        // INSTID of the first line, at most 4 characters
};

extern LineState line_state;
inline char* line_buffer() { return line_state.buffer; }

void clear_line_buffer();

// Line end, character check and checksum, record type, zero-length test, split,
// field-count checks and the institution identifier of line 1.
void prepare_line();

// Splits the comma-separated line in the buffer into the n descriptors; returns the
// columns found (1 to n) or -1 for a misplaced quote. Descriptors of columns the line
// lacks point at BLANK_OFFSET.
int split_csv(FLD* descriptors, unsigned n);
// Trims the wholly present fields of a fixed-length line; returns how many there are.
int split_fixed();
// Splits a tab-separated line; tabs after the 64th stay in the 65th field.
int split_tabs();

}  // namespace kavlo
