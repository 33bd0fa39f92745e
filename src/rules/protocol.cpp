#include "rules/protocol.h"

#include "checks/value_checks.h"

namespace kavlo {

namespace {

// METHOD's facts by its one character; a value of another length has none (the 1 to
// 7 test asks for the field's full width of one digit, the others for exact codes).
constexpr std::array<std::uint64_t, 256> method_facts_by_code() {
    std::array<std::uint64_t, 256> facts{};
    for (char c = '1'; c <= '7'; ++c) facts[static_cast<unsigned char>(c)] |= METHOD_1_7;
    for (char c : {'8', '9'}) facts[static_cast<unsigned char>(c)] |= METHOD_8_9 | METHOD_3_4_8_9;
    for (char c : {'3', '4'}) facts[static_cast<unsigned char>(c)] |= METHOD_3_4 | METHOD_3_4_8_9;
    for (char c : {'1', '2', '5'}) facts[static_cast<unsigned char>(c)] |= METHOD_1_2_5 | METHOD_1_2_5_7;
    for (char c : {'6', '7'}) facts[static_cast<unsigned char>(c)] |= METHOD_6_7 | METHOD_1_2_5_7;
    return facts;
}
constexpr std::array<std::uint64_t, 256> METHOD_FACTS = method_facts_by_code();

std::uint64_t method_facts(std::string_view method) {
    return method.size() == 1 ? METHOD_FACTS[static_cast<unsigned char>(method[0])] : 0;
}

std::uint64_t empcir_facts(std::string_view empcir) {
    if (empcir.size() != 2) return 0;
    if (empcir[0] == '0') {
        switch (empcir[1]) {
        case '1': return EMPCIR_FORBIDS_X | EMPCIR_01 | EMPCIR_01_02;
        case '2': return EMPCIR_FORBIDS_X | EMPCIR_01_02;
        case '3': return EMPCIR_FORBIDS_X;
        default: return 0;
        }
    }
    if (empcir[0] != '1') return 0;
    switch (empcir[1]) {
    case '0': case '1': case '2': case '3': case '4': case '6': case '7': return EMPCIR_DEMANDS_X;
    case '5': return EMPCIR_FORBIDS_X | EMPCIR_15;
    default: return 0;
    }
}

std::uint64_t one_code_fact(std::string_view value, std::initializer_list<char> codes, Fact f) {
    if (value.size() != 1) return 0;
    for (char code : codes)
        if (value[0] == code) return f;
    return 0;
}

// 8826 is the code of Northern Ireland; otherwise a postcode there begins BT. The
// prefix is read from the line as it stands, so a LOCEMP of one character never
// has it.
bool locemp_in_northern_ireland(const Record& r) {
    if (same_text(r.value(LOCEMP), "8826")) return true;
    const std::string_view raw = r.value_at_width(LOCEMP);
    return raw.size() >= 2 && raw[0] == 'B' && raw[1] == 'T';
}

}  // namespace

bool is_one_of(std::string_view value, std::initializer_list<std::string_view> codes) {
    for (std::string_view code : codes)
        if (same_text(value, code)) return true;
    return false;
}

std::uint64_t record_facts(const Record& r) {
    std::uint64_t facts = method_facts(r.value(METHOD)) | empcir_facts(r.value(EMPCIR));
    facts |= one_code_fact(r.value(MODSTUDY), {'1', '2'}, MODSTUDY_1_2);
    facts |= one_code_fact(r.value(MODSTUDY), {'3'}, MODSTUDY_3);
    facts |= one_code_fact(r.value(TCHEMP), {'3'}, TCHEMP_3);
    facts |= one_code_fact(r.value(TCHEMP), {'1', '2', '9', 'X'}, TCHEMP_1_2_9_X);
    facts |= one_code_fact(r.value(QUALREQ), {'4', '8'}, QUALREQ_4_8);
    facts |= one_code_fact(r.value(EMPCRSE), {'0'}, EMPCRSE_0);
    facts |= one_code_fact(r.value(PREVEMP), {'4'}, PREVEMP_4);
    if (locemp_in_northern_ireland(r)) facts |= LOCEMP_IN_NI;
    return facts;
}

std::uint64_t field_facts(const Subject& s) {
    std::uint64_t facts = 0;
    if (s.value.empty()) facts |= VALUE_BLANK;
    const std::string_view x_code = field_table[s.index].x_code;
    if (!x_code.empty() && same_text(s.value, x_code)) facts |= VALUE_IS_X;
    const CodeSet& list = s.refs.valid_sets[s.index];
    if (!list.empty() && list.contains(s.value)) facts |= VALUE_LISTED;
    return facts;
}

bool Subject::another_member_is_x() const {
    for (unsigned member : rules.members)
        if (same_text(record.value(member), "X")) return true;
    return false;
}

bool another_member_x(const Subject& s) { return s.another_member_is_x(); }

bool not_free_text(const Subject& s) { return !check_free_text(s.value); }

}  // namespace kavlo
