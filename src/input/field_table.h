// The 65 fields of a record: the one description of them that every layer shares.
// It is fixed data; a field's place in a fixed-length line follows from the widths
// of the fields before it.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "common/settings.h"

namespace kavlo {

// Every field is text, applies to every record and is written to the record output
// at its width: the table holds no more than the fields' names, widths and X codes.
struct FLD {
    std::uint32_t number;        // 1-based
    const char* name;
    std::uint32_t length;        // declared width
    std::uint32_t position;      // offset in a fixed-length line
    std::string_view x_code;     // the field's X code, "" when it has none
};

namespace detail {

struct FieldRow {
    const char* name;
    std::uint32_t length;
    std::string_view x_code;
};

// One row per field in field order; positions are the running sum of the widths.
inline constexpr FieldRow FIELD_ROWS[] = {
    // name     width  X code        number
    {"RECID",     5, ""         },  // 1
    {"INSTID",    4, ""         },  // 2
    {"LRNID",    13, ""         },  // 3
    {"METHOD",    1, ""         },  // 4
    {"EMPCIR",    2, "XX"       },  // 5
    {"MODSTUDY",  1, "X"        },  // 6
    {"MAKEDO",   60, "XXXX"     },  // 7
    {"SIC",       4, "XXXX"     },  // 8
    {"LOCEMP",    8, "XXXXXXXX" },  // 9
    {"JOBTITLE", 60, "XXXX"     },  // 10
    {"SOCTRAK",   5, "XXXXX"    },  // 11
    {"EMPSIZE",   1, "X"        },  // 12
    {"DURATION",  1, "X"        },  // 13
    {"SALARY",    6, "XXXXXX"   },  // 14
    {"QUALREQ",   1, "X"        },  // 15
    {"EMPIMP",    1, "X"        },  // 16
    {"CAREER1",   1, "X"        },  // 17
    {"CAREER2",   1, "X"        },  // 18
    {"CAREER3",   1, "X"        },  // 19
    {"CAREER4",   1, "X"        },  // 20
    {"CAREER5",   1, "X"        },  // 21
    {"CAREER6",   1, "X"        },  // 22
    {"CAREER7",   1, "X"        },  // 23
    {"CAREER8",   1, "X"        },  // 24
    {"JOBFND",    1, "X"        },  // 25
    {"PREVEMP",   1, "X"        },  // 26
    {"PREVCAT1",  1, "X"        },  // 27
    {"PREVCAT2",  1, "X"        },  // 28
    {"PREVCAT3",  1, "X"        },  // 29
    {"PREVCAT4",  1, "X"        },  // 30
    {"PREVCAT5",  1, "X"        },  // 31
    {"PREVCAT6",  1, "X"        },  // 32
    {"NATSTUDY",  1, "X"        },  // 33
    {"PROFSOCT",  5, "XXXXX"    },  // 34
    {"INSTPROV",  4, "XXXX"     },  // 35
    {"TYPEQUAL",  2, "XX"       },  // 36
    {"SECINT1",   1, "X"        },  // 37
    {"SECINT2",   1, "X"        },  // 38
    {"SECINT3",   1, "X"        },  // 39
    {"SECINT4",   1, "X"        },  // 40
    {"SECINT5",   1, "X"        },  // 41
    {"SECINT6",   1, "X"        },  // 42
    {"SECINT7",   1, "X"        },  // 43
    {"SECINT8",   1, "X"        },  // 44
    {"EMPPAID",   1, "X"        },  // 45
    {"FUNDSTDY",  1, "X"        },  // 46
    {"TCHEMP",    1, "X"        },  // 47
    {"TEACHSCT",  1, "X"        },  // 48
    {"TEACHPHS",  1, "X"        },  // 49
    {"INTENT",    1, "X"        },  // 50
    {"EMPCRSE",   1, "X"        },  // 51
    {"EMSPNS1",   1, "X"        },  // 52
    {"EMSPNS2",   1, "X"        },  // 53
    {"EMSPNS3",   1, "X"        },  // 54
    {"EMSPNS4",   1, "X"        },  // 55
    {"EMSPNS5",   1, "X"        },  // 56
    {"APRJAN",    1, ""         },  // 57
    {"NHSORG",    1, "X"        },  // 58
    {"CAREER9",   1, "X"        },  // 59
    {"CAREER10",  1, "X"        },  // 60
    {"CAREER11",  1, "X"        },  // 61
    {"CAREER12",  1, "X"        },  // 62
    {"SECINT9",   1, "X"        },  // 63
    {"EMPNAME",  60, "XXXX"     },  // 64
    {"SIC2007",   4, "XXXX"     },  // 65
};

}  // namespace detail

// Every record has this many fields, one for each row of the table.
constexpr unsigned FIELD_COUNT = std::size(detail::FIELD_ROWS);
static_assert(FIELD_COUNT <= MARKABLE_FIELDS, "every field can be marked by -i");

namespace detail {

constexpr std::array<FLD, FIELD_COUNT> make_field_table() {
    std::array<FLD, FIELD_COUNT> table{};
    std::uint32_t position = 0;
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        FLD& field = table[i];
        field.number = i + 1;
        field.name = FIELD_ROWS[i].name;
        field.length = FIELD_ROWS[i].length;
        field.position = position;
        field.x_code = FIELD_ROWS[i].x_code;
        position += field.length;
    }
    return table;
}

}  // namespace detail

// Inline, so that the program holds one copy, not one for every unit that reads it:
// each copy's pointers cost the loader a relocation and a page.
inline constexpr std::array<FLD, FIELD_COUNT> field_table = detail::make_field_table();

// An X code is made only of capital X.
constexpr bool x_codes_are_all_x() {
    for (const FLD& field : field_table)
        for (char c : field.x_code)
            if (c != 'X') return false;
    return true;
}
static_assert(x_codes_are_all_x());

// Each field's place in a fixed-length line, compactly, for loops over every field.
struct FieldPlace {
    std::uint16_t position;
    std::uint16_t width;
};
constexpr std::array<FieldPlace, FIELD_COUNT> make_field_places() {
    std::array<FieldPlace, FIELD_COUNT> places{};
    for (unsigned i = 0; i < FIELD_COUNT; ++i)
        places[i] = {static_cast<std::uint16_t>(field_table[i].position), static_cast<std::uint16_t>(field_table[i].length)};
    return places;
}
inline constexpr std::array<FieldPlace, FIELD_COUNT> field_places = make_field_places();

// A fixed-length record is 292 characters long.
constexpr std::uint32_t FIXED_RECORD_LENGTH =
    field_table[FIELD_COUNT - 1].position + field_table[FIELD_COUNT - 1].length;
static_assert(FIXED_RECORD_LENGTH == 292);

// What the table guarantees: field i is number i + 1, at least one character wide,
// and begins where the field before it ends, so the fields cover a fixed-length line
// from end to end without a gap. The record output is each field at its width in its
// place, and copies a whole fixed-length line on this.
static_assert([] {
    std::uint32_t end = 0;
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        const FLD& field = field_table[i];
        if (field.number != i + 1 || field.length == 0 || field.position != end) return false;
        end = field.position + field.length;
    }
    return end == FIXED_RECORD_LENGTH;
}(), "the fields are laid end to end");

// Field indices (0-based), named as the rules name the fields.
enum FieldIndex : unsigned {
    RECID, INSTID, LRNID, METHOD, EMPCIR, MODSTUDY, MAKEDO, SIC, LOCEMP, JOBTITLE,
    SOCTRAK, EMPSIZE, DURATION, SALARY, QUALREQ, EMPIMP, CAREER1, CAREER2, CAREER3, CAREER4,
    CAREER5, CAREER6, CAREER7, CAREER8, JOBFND, PREVEMP, PREVCAT1, PREVCAT2, PREVCAT3, PREVCAT4,
    PREVCAT5, PREVCAT6, NATSTUDY, PROFSOCT, INSTPROV, TYPEQUAL, SECINT1, SECINT2, SECINT3, SECINT4,
    SECINT5, SECINT6, SECINT7, SECINT8, EMPPAID, FUNDSTDY, TCHEMP, TEACHSCT, TEACHPHS, INTENT,
    EMPCRSE, EMSPNS1, EMSPNS2, EMSPNS3, EMSPNS4, EMSPNS5, APRJAN, NHSORG, CAREER9, CAREER10,
    CAREER11, CAREER12, SECINT9, EMPNAME, SIC2007, FIELD_INDEX_END
};
static_assert(FIELD_INDEX_END == FIELD_COUNT);

// The index of the field with exactly this name, or 0 (RECID) when none has it.
unsigned field_index_by_name(std::string_view name);

}  // namespace kavlo
