#include "input/line.h"

#include <cstdio>
#include <cstring>

#include "input/field_table.h"
#include "run/driver.h"
#include "run/fatal.h"
#include "run/settings.h"

namespace kavlo {

LineState line_state;

namespace {

// Every data structure error message is formatted here before it is reported.
char message[512];

bool is_white_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_illegal(unsigned char c) { return c < 0x20 || c > 0x7F; }

unsigned long line_number() { return static_cast<unsigned long>(run_state.line_number); }

// The length of the text in the line buffer. The last byte of the buffer is never
// written, so the text always ends inside it.
std::size_t text_length() {
    const void* nul = std::memchr(line_buffer(), '\0', LINE_BUFFER_SIZE - 1);
    return nul ? static_cast<const char*>(nul) - line_buffer() : LINE_BUFFER_SIZE - 1;
}

void point_at_blank(FLD* descriptors, unsigned from, unsigned n) {
    for (unsigned i = from; i < n; ++i) descriptors[i].position = BLANK_OFFSET;
}

void strip_line_end() {
    char* buffer = line_buffer();
    std::size_t length = text_length();
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
        buffer[--length] = '\0';
    line_state.length = length;
}

// Reports each illegal character and folds every non-blank character, legal or not,
// into the file checksum. With -y the pass goes on after each report.
void check_characters() {
    const char* buffer = line_buffer();
    for (std::size_t i = 0; i < line_state.length; ++i) {
        unsigned char c = static_cast<unsigned char>(buffer[i]);
        if (is_illegal(c)) {
            std::snprintf(message, sizeof message,
                          "\nIllegal character (%c) in Data File, Line %lu at position %d.\n"
                          "Processing terminated due to illegal character.\n",
                          c, line_number(), static_cast<int>(i + 1));
            structure_error(message);
        }
        if (!is_white_space(c)) line_state.checksum ^= c;
    }
}

// RECID's third character; a quoted first column starts one character later.
char record_type_character() {
    const char* buffer = line_buffer();
    bool quoted = settings.input_format == INPUT_COMMA && buffer[0] == '"';
    return buffer[quoted ? 3 : 2];
}

void report_short_line(const char* format, int count) {
    std::snprintf(message, sizeof message, format, count, line_number());
    structure_error(message);
}

void split_line() {
    bool counted = line_state.record_type == '0';
    int count;
    switch (settings.input_format) {
    case INPUT_TAB:
        count = split_tabs();
        break;
    case INPUT_FIXED:
        count = split_fixed();
        if (counted && count < static_cast<int>(FIELD_COUNT))
            report_short_line("Only %d full field(s) in Line %08lu\n", count);
        break;
    default:
        count = split_csv(field_table, FIELD_COUNT);
        if (count == -1) {
            std::snprintf(message, sizeof message, "Illegal character (\") in Data File\n");
            structure_error(message);
        }
        if (counted && count < static_cast<int>(FIELD_COUNT))
            report_short_line("Only %d fields in Line %08lu\n", count);
        break;
    }
    line_state.fields_found = count;
}

void take_institution() {
    std::snprintf(line_state.institution, sizeof line_state.institution, "%s",
                  field_value_at_width(INSTID));
}

}  // namespace

void clear_line_buffer() {
    std::memset(line_state.buffer, 0, sizeof line_state.buffer);
    forget_field_index();
}

void prepare_line() {
    strip_line_end();
    check_characters();
    line_state.record_type = record_type_character();
    line_state.fields_found = 0;
    if (line_state.length == 0) {
        std::snprintf(message, sizeof message, "Zero length line(ln= %08lu) in Data File.",
                      line_number());
        structure_error(message);
        // Not split: in separated input every field must read blank, not where the
        // last line left it.
        if (settings.input_format != INPUT_FIXED) point_at_blank(field_table, 0, FIELD_COUNT);
    } else {
        split_line();
    }
    if (run_state.line_number == 1) take_institution();
    index_fields();
}

// A quote toggles quoting; a closing quote must be followed by the line's end, a
// comma, LF or CR. Quotes that open or close a column become terminators, and the
// last column loses a final quote even when it was never opened. Once the last
// column has begun the rest of the line is its text, commas included.
int split_csv(FLD* descriptors, unsigned n) {
    char* buffer = line_buffer();
    std::size_t length = text_length();
    bool quoted = buffer[0] == '"';
    if (quoted) buffer[0] = '\0';
    descriptors[0].position = quoted ? 1 : 0;
    unsigned count = 1;
    for (std::size_t i = quoted ? 1 : 0; i < length && count < n; ++i) {
        char c = buffer[i];
        if (c == '"') {
            quoted = !quoted;
            char next = buffer[i + 1];
            if (!quoted && i + 1 < length && next != ',' && next != '\n' && next != '\r') {
                point_at_blank(descriptors, count, n);
                return -1;
            }
        } else if (c == ',' && !quoted) {
            if (i > 0 && buffer[i - 1] == '"') buffer[i - 1] = '\0';
            buffer[i] = '\0';
            std::size_t start = i + 1;
            if (buffer[start] == '"') {
                buffer[start++] = '\0';
                quoted = true;
                ++i;
            }
            descriptors[count].position = static_cast<std::uint32_t>(start);
            if (count == n - 1 && start < length && buffer[length - 1] == '"')
                buffer[length - 1] = '\0';
            ++count;
        }
    }
    point_at_blank(descriptors, count, n);
    return static_cast<int>(count);
}

// Fixed positions never change; only trailing white space of each wholly present
// field is cut off. A field that runs past the line's end stops the count.
int split_fixed() {
    char* buffer = line_buffer();
    std::size_t length = text_length();
    int count = 0;
    for (const FLD& field : field_table) {
        std::size_t start = field.position, end = start + field.length;
        if (end > length) break;
        while (end > start && is_white_space(static_cast<unsigned char>(buffer[end - 1])))
            buffer[--end] = '\0';
        ++count;
    }
    return count;
}

// Each tab, in order, ends one field and starts the next; once the 65th field has
// begun, further tabs are part of its text.
int split_tabs() {
    char* buffer = line_buffer();
    std::size_t length = text_length();
    field_table[0].position = 0;
    unsigned count = 1;
    for (std::size_t i = 0; i < length && count < FIELD_COUNT; ++i) {
        if (buffer[i] != '\t') continue;
        buffer[i] = '\0';
        field_table[count++].position = static_cast<std::uint32_t>(i + 1);
    }
    point_at_blank(field_table, count, FIELD_COUNT);
    return static_cast<int>(count);
}

}  // namespace kavlo
