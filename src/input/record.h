// One line of the data file as the rules see it: the line's text and where each
// field's value lies in it. The line preparation makes it; nothing changes it after.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/field_table.h"

namespace kavlo {

// A value inside the line: offset and length. Lines are at most 4094 characters.
struct FieldSpan {
    std::uint16_t offset = 0;
    std::uint16_t length = 0;
};

struct Record {
    const char* text = "";         // the line less its line end (not NUL-terminated)
    std::size_t length = 0;
    FieldSpan fields[FIELD_COUNT];
    int fields_found = 0;          // what the split returned
    char record_type = 0;          // RECID's third character, 0 when the line has none
    bool printable = false;        // every character from 0x20 to 0x7F

    // The field's value: in fixed-length input its characters less trailing white
    // space, in separated input the column's text (at most 1024 characters). A field
    // the line lacks reads blank.
    std::string_view value(unsigned index) const {
        return {text + fields[index].offset, fields[index].length};
    }
    // The same, at most the field's declared width.
    std::string_view value_at_width(unsigned index) const {
        std::string_view v = value(index);
        return v.size() > field_table[index].length ? v.substr(0, field_table[index].length) : v;
    }
};

}  // namespace kavlo
