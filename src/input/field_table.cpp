#include "input/field_table.h"

#include <cstring>

#include "input/line.h"
#include "rules/rule_sets.h"
#include "run/settings.h"

namespace kavlo {

int applies_when_zero(int value) { return value == 0 ? 1 : 0; }

namespace {

// In a fixed-length line the fields follow one another from offset 0; the record is
// 292 characters long.
constexpr FLD initial_fields[FIELD_COUNT] = {
    // number name        type  len  pos  rep  handler                         applies
    {1,  "RECID",    1,  5,   0, 1, check_field<recid_rules>,    applies_when_zero, {}, 0},
    {2,  "INSTID",   1,  4,   5, 1, check_field<instid_rules>,   applies_when_zero, {}, 0},
    {3,  "LRNID",    0, 13,   9, 1, check_field<lrnid_rules>,    applies_when_zero, {}, 0},
    {4,  "METHOD",   1,  1,  22, 1, check_field<method_rules>,   applies_when_zero, {}, 0},
    {5,  "EMPCIR",   1,  2,  23, 1, check_field<empcir_rules>,   applies_when_zero, {}, 0},
    {6,  "MODSTUDY", 1,  1,  25, 1, check_field<modstudy_rules>, applies_when_zero, {}, 0},
    {7,  "MAKEDO",   1, 60,  26, 1, check_field<makedo_rules>,   applies_when_zero, {}, 0},
    {8,  "SIC",      1,  4,  86, 1, check_field<sic_rules>,      applies_when_zero, {}, 0},
    {9,  "LOCEMP",   1,  8,  90, 1, check_field<locemp_rules>,   applies_when_zero, {}, 0},
    {10, "JOBTITLE", 1, 60,  98, 1, check_field<jobtitle_rules>, applies_when_zero, {}, 0},
    {11, "SOCTRAK",  1,  5, 158, 1, check_field<soctrak_rules>,  applies_when_zero, {}, 0},
    {12, "EMPSIZE",  1,  1, 163, 1, check_field<empsize_rules>,  applies_when_zero, {}, 0},
    {13, "DURATION", 1,  1, 164, 1, check_field<duration_rules>, applies_when_zero, {}, 0},
    {14, "SALARY",   1,  6, 165, 1, check_field<salary_rules>,   applies_when_zero, {}, 0},
    {15, "QUALREQ",  1,  1, 171, 1, check_field<qualreq_rules>,  applies_when_zero, {}, 0},
    {16, "EMPIMP",   1,  1, 172, 1, check_field<empimp_rules>,   applies_when_zero, {}, 0},
    {17, "CAREER1",  1,  1, 173, 1, check_field<career1_rules>,  applies_when_zero, {}, 0},
    {18, "CAREER2",  1,  1, 174, 1, check_field<career2_rules>,  applies_when_zero, {}, 0},
    {19, "CAREER3",  1,  1, 175, 1, check_field<career3_rules>,  applies_when_zero, {}, 0},
    {20, "CAREER4",  1,  1, 176, 1, check_field<career4_rules>,  applies_when_zero, {}, 0},
    {21, "CAREER5",  1,  1, 177, 1, check_field<career5_rules>,  applies_when_zero, {}, 0},
    {22, "CAREER6",  1,  1, 178, 1, check_field<career6_rules>,  applies_when_zero, {}, 0},
    {23, "CAREER7",  1,  1, 179, 1, check_field<career7_rules>,  applies_when_zero, {}, 0},
    {24, "CAREER8",  1,  1, 180, 1, check_field<career8_rules>,  applies_when_zero, {}, 0},
    {25, "JOBFND",   1,  1, 181, 1, check_field<jobfnd_rules>,   applies_when_zero, {}, 0},
    {26, "PREVEMP",  1,  1, 182, 1, check_field<prevemp_rules>,  applies_when_zero, {}, 0},
    {27, "PREVCAT1", 1,  1, 183, 1, check_field<prevcat1_rules>, applies_when_zero, {}, 0},
    {28, "PREVCAT2", 1,  1, 184, 1, check_field<prevcat2_rules>, applies_when_zero, {}, 0},
    {29, "PREVCAT3", 1,  1, 185, 1, check_field<prevcat3_rules>, applies_when_zero, {}, 0},
    {30, "PREVCAT4", 1,  1, 186, 1, check_field<prevcat4_rules>, applies_when_zero, {}, 0},
    {31, "PREVCAT5", 1,  1, 187, 1, check_field<prevcat5_rules>, applies_when_zero, {}, 0},
    {32, "PREVCAT6", 1,  1, 188, 1, check_field<prevcat6_rules>, applies_when_zero, {}, 0},
    {33, "NATSTUDY", 1,  1, 189, 1, check_field<natstudy_rules>, applies_when_zero, {}, 0},
    {34, "PROFSOCT", 1,  5, 190, 1, check_field<profsoct_rules>, applies_when_zero, {}, 0},
    {35, "INSTPROV", 1,  4, 195, 1, check_field<instprov_rules>, applies_when_zero, {}, 0},
    {36, "TYPEQUAL", 1,  2, 199, 1, check_field<typequal_rules>, applies_when_zero, {}, 0},
    {37, "SECINT1",  1,  1, 201, 1, check_field<secint1_rules>,  applies_when_zero, {}, 0},
    {38, "SECINT2",  1,  1, 202, 1, check_field<secint2_rules>,  applies_when_zero, {}, 0},
    {39, "SECINT3",  1,  1, 203, 1, check_field<secint3_rules>,  applies_when_zero, {}, 0},
    {40, "SECINT4",  1,  1, 204, 1, check_field<secint4_rules>,  applies_when_zero, {}, 0},
    {41, "SECINT5",  1,  1, 205, 1, check_field<secint5_rules>,  applies_when_zero, {}, 0},
    {42, "SECINT6",  1,  1, 206, 1, check_field<secint6_rules>,  applies_when_zero, {}, 0},
    {43, "SECINT7",  1,  1, 207, 1, check_field<secint7_rules>,  applies_when_zero, {}, 0},
    {44, "SECINT8",  1,  1, 208, 1, check_field<secint8_rules>,  applies_when_zero, {}, 0},
    {45, "EMPPAID",  1,  1, 209, 1, check_field<emppaid_rules>,  applies_when_zero, {}, 0},
    {46, "FUNDSTDY", 1,  1, 210, 1, check_field<fundstdy_rules>, applies_when_zero, {}, 0},
    {47, "TCHEMP",   1,  1, 211, 1, check_field<tchemp_rules>,   applies_when_zero, {}, 0},
    {48, "TEACHSCT", 1,  1, 212, 1, check_field<teachsct_rules>, applies_when_zero, {}, 0},
    {49, "TEACHPHS", 1,  1, 213, 1, check_field<teachphs_rules>, applies_when_zero, {}, 0},
    {50, "INTENT",   1,  1, 214, 1, check_field<intent_rules>,   applies_when_zero, {}, 0},
    {51, "EMPCRSE",  1,  1, 215, 1, check_field<empcrse_rules>,  applies_when_zero, {}, 0},
    {52, "EMSPNS1",  1,  1, 216, 1, check_field<emspns1_rules>,  applies_when_zero, {}, 0},
    {53, "EMSPNS2",  1,  1, 217, 1, check_field<emspns2_rules>,  applies_when_zero, {}, 0},
    {54, "EMSPNS3",  1,  1, 218, 1, check_field<emspns3_rules>,  applies_when_zero, {}, 0},
    {55, "EMSPNS4",  1,  1, 219, 1, check_field<emspns4_rules>,  applies_when_zero, {}, 0},
    {56, "EMSPNS5",  1,  1, 220, 1, check_field<emspns5_rules>,  applies_when_zero, {}, 0},
    {57, "APRJAN",   0,  1, 221, 1, check_field<aprjan_rules>,   applies_when_zero, {}, 0},
    {58, "NHSORG",   1,  1, 222, 1, check_field<nhsorg_rules>,   applies_when_zero, {}, 0},
    {59, "CAREER9",  1,  1, 223, 1, check_field<career9_rules>,  applies_when_zero, {}, 0},
    {60, "CAREER10", 1,  1, 224, 1, check_field<career10_rules>, applies_when_zero, {}, 0},
    {61, "CAREER11", 1,  1, 225, 1, check_field<career11_rules>, applies_when_zero, {}, 0},
    {62, "CAREER12", 1,  1, 226, 1, check_field<career12_rules>, applies_when_zero, {}, 0},
    {63, "SECINT9",  1,  1, 227, 1, check_field<secint9_rules>,  applies_when_zero, {}, 0},
    {64, "EMPNAME",  1, 60, 228, 1, check_field<empname_rules>,  applies_when_zero, {}, 0},
    {65, "SIC2007",  1,  4, 288, 1, check_field<sic2007_rules>,  applies_when_zero, {}, 0},
};

constexpr std::size_t SEPARATED_VALUE_LIMIT = 1024;

char value_buffer[SEPARATED_VALUE_LIMIT + 1];
std::string_view indexed_views[FIELD_COUNT];
bool fields_indexed = false;
char width_buffer[SEPARATED_VALUE_LIMIT + 1];

std::string_view view_at(unsigned index, std::size_t limit) {
    const char* start = line_buffer() + field_table[index].position;
    // memchr stops at the first terminator, so it never reads past the line buffer's last 0.
    const void* end = std::memchr(start, '\0', limit);
    return {start, end ? static_cast<std::size_t>(static_cast<const char*>(end) - start) : limit};
}

const char* copy_out(char* buffer, std::string_view value) {
    std::memcpy(buffer, value.data(), value.size());
    buffer[value.size()] = '\0';
    return buffer;
}

}  // namespace

FLD field_table[FIELD_COUNT];
std::uint32_t current_field_index = 0;

std::string_view field_view(unsigned index) {
    if (fields_indexed) return indexed_views[index];
    bool fixed = settings.input_format == INPUT_FIXED;
    return view_at(index, fixed ? field_table[index].length : SEPARATED_VALUE_LIMIT);
}

// The declared width never exceeds the separated-input limit, so the value at width is
// the value cut to that width.
std::string_view field_view_at_width(unsigned index) {
    if (fields_indexed) return indexed_views[index].substr(0, field_table[index].length);
    return view_at(index, field_table[index].length);
}

void index_fields() {
    fields_indexed = false;
    for (unsigned i = 0; i < FIELD_COUNT; ++i) indexed_views[i] = field_view(i);
    fields_indexed = true;
}

void forget_field_index() { fields_indexed = false; }

const char* field_value(unsigned index) { return copy_out(value_buffer, field_view(index)); }

const char* field_value_at_width(unsigned index) {
    return copy_out(width_buffer, field_view_at_width(index));
}

void reset_field_table() {
    forget_field_index();
    for (unsigned i = 0; i < FIELD_COUNT; ++i) field_table[i] = initial_fields[i];
}

}  // namespace kavlo
