// The 65 fields of a record and the accessors through which everything reads them.
#pragma once
#include <cstdint>
#include <string_view>

#include "refdata/string_pool.h"

namespace kavlo {

using RuleHandler = std::uint32_t (*)();
using ApplicabilityTest = int (*)(int);

enum FieldType : std::uint32_t { TYPE_TEXT0 = 0, TYPE_TEXT = 1, TYPE_REFCOLUMN = 2, TYPE_DATE = 3 };

struct FLD {
    std::uint32_t number;        // 1-based
    char name[16];
    std::uint32_t type;
    std::uint32_t length;        // declared width
    std::uint32_t position;      // offset in the line buffer; rewritten per line in separated input
    std::uint32_t report_flag;
    RuleHandler handler;
    ApplicabilityTest applies;
    StringList valid_entries;
    std::uint32_t skip;          // -i
};

constexpr unsigned FIELD_COUNT = 65;
extern FLD field_table[FIELD_COUNT];

// Field indices (0-based), named as the rules name the fields.
enum FieldIndex : unsigned {
    RECID, INSTID, LRNID, METHOD, EMPCIR, MODSTUDY, MAKEDO, SIC, LOCEMP, JOBTITLE,
    SOCTRAK, EMPSIZE, DURATION, SALARY, QUALREQ, EMPIMP, CAREER1, CAREER2, CAREER3, CAREER4,
    CAREER5, CAREER6, CAREER7, CAREER8, JOBFND, PREVEMP, PREVCAT1, PREVCAT2, PREVCAT3, PREVCAT4,
    PREVCAT5, PREVCAT6, NATSTUDY, PROFSOCT, INSTPROV, TYPEQUAL, SECINT1, SECINT2, SECINT3, SECINT4,
    SECINT5, SECINT6, SECINT7, SECINT8, EMPPAID, FUNDSTDY, TCHEMP, TEACHSCT, TEACHPHS, INTENT,
    EMPCRSE, EMSPNS1, EMSPNS2, EMSPNS3, EMSPNS4, EMSPNS5, APRJAN, NHSORG, CAREER9, CAREER10,
    CAREER11, CAREER12, SECINT9, EMPNAME, SIC2007,
};

// The index of the field whose handler is running.
extern std::uint32_t current_field_index;

// The value of a field of the current line, in place and without a copy: in
// fixed-length input its characters less trailing white space, in separated input
// the column's text (at most 1024 characters). A field the line lacks reads blank.
std::string_view field_view(unsigned index);
// The same, at most the field's declared width.
std::string_view field_view_at_width(unsigned index);

// Notes every field's value once the line is split, so that the rules' many reads of
// the governing fields (METHOD, EMPCIR, ...) do not search the line again; a cleared
// line buffer forgets them.
void index_fields();
void forget_field_index();

// The same values as NUL-terminated texts in the accessors' own buffers, which the
// next call of the same accessor overwrites.
const char* field_value(unsigned index);
const char* field_value_at_width(unsigned index);

// The applicability test shared by every row: 1 for 0, else 0.
int applies_when_zero(int value);

// Puts the field table back to its start: table positions, empty lists, no skip marks.
void reset_field_table();

}  // namespace kavlo
