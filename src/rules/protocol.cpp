#include "rules/protocol.h"

#include <utility>

#include "checks/value_checks.h"

namespace kavlo {

namespace {

// The class of each one-character value: 1 for the codes of `first`, 2 for those of
// `second`, 0 for any other. A table, not a chain of tests, because which test
// holds changes from record to record.
struct CharacterClasses {
    std::uint8_t of[256] = {};
    std::uint8_t operator()(std::string_view value) const {
        return value.size() == 1 ? of[static_cast<unsigned char>(value[0])] : 0;
    }
};
constexpr CharacterClasses character_classes(std::string_view first, std::string_view second = "") {
    CharacterClasses classes;
    for (char c : first) classes.of[static_cast<unsigned char>(c)] = 1;
    for (char c : second) classes.of[static_cast<unsigned char>(c)] = 2;
    return classes;
}

// METHOD: 1 for "1", "2" or "5", 2 for "3" or "4", 3 for "6" or "7", 4 for "8" or
// "9": the codes that no condition tells apart share a class. The 1 to 7 test reads
// the field at its full width of one digit (check_numeric_range), the others exact
// codes, so a value of another length has no class.
constexpr CharacterClasses METHOD_CLASSES = [] {
    CharacterClasses classes;
    constexpr std::uint8_t BY_DIGIT[10] = {0, 1, 1, 2, 2, 1, 3, 3, 4, 4};
    for (unsigned d = 0; d < 10; ++d) classes.of['0' + d] = BY_DIGIT[d];
    return classes;
}();
std::uint8_t method_class(const Record& r) { return METHOD_CLASSES(r.value(METHOD)); }

// EMPCIR: 1 "01", 2 "02", 3 "03", 4 "15", 5 a code that demands the X code.
std::uint8_t empcir_class(const Record& r) {
    constexpr std::uint8_t BY_CODE[20] = {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 5, 5, 5, 5, 5, 4, 5, 5, 0, 0};
    const std::string_view v = r.value(EMPCIR);
    if (v.size() != 2 || (v[0] != '0' && v[0] != '1') || v[1] < '0' || v[1] > '9') return 0;
    return BY_CODE[(v[0] - '0') * 10 + (v[1] - '0')];
}

// MODSTUDY: 1 "1" or "2", 2 "3".
constexpr CharacterClasses MODSTUDY_CLASSES = character_classes("12", "3");
std::uint8_t modstudy_class(const Record& r) { return MODSTUDY_CLASSES(r.value(MODSTUDY)); }

// TCHEMP: 1 "3", 2 "1", "2", "9" or "X".
constexpr CharacterClasses TCHEMP_CLASSES = character_classes("3", "129X");
std::uint8_t tchemp_class(const Record& r) { return TCHEMP_CLASSES(r.value(TCHEMP)); }

// 8826 is the code of Northern Ireland; otherwise a postcode there begins BT. The
// prefix is read from the line as it stands, so a LOCEMP of one character never
// has it.
std::uint8_t locemp_class(const Record& r) {
    if (same_text(r.value(LOCEMP), "8826")) return 1;
    const std::string_view raw = r.value_at_width(LOCEMP);
    return raw.size() >= 2 && raw[0] == 'B' && raw[1] == 'T' ? 1 : 0;
}

constexpr CharacterClasses QUALREQ_CLASSES = character_classes("48");
constexpr CharacterClasses EMPCRSE_CLASSES = character_classes("0");
constexpr CharacterClasses PREVEMP_CLASSES = character_classes("4");
std::uint8_t qualreq_class(const Record& r) { return QUALREQ_CLASSES(r.value(QUALREQ)); }
std::uint8_t empcrse_class(const Record& r) { return EMPCRSE_CLASSES(r.value(EMPCRSE)); }
std::uint8_t prevemp_class(const Record& r) { return PREVEMP_CLASSES(r.value(PREVEMP)); }

constexpr std::uint64_t M_1 = METHOD_1_7 | METHOD_1_2_5 | METHOD_1_2_5_7;
constexpr std::uint64_t M_3 = METHOD_1_7 | METHOD_3_4 | METHOD_3_4_8_9;
constexpr std::uint64_t M_6 = METHOD_1_7 | METHOD_6_7 | METHOD_1_2_5_7;
constexpr std::uint64_t M_8 = METHOD_8_9 | METHOD_3_4_8_9;

}  // namespace

constexpr Governing GOVERNING[GOVERNING_COUNT] = {
    {5, method_class, {0, M_1, M_3, M_6, M_8}},
    {6, empcir_class,
     {0, EMPCIR_FORBIDS_X | EMPCIR_01 | EMPCIR_01_02, EMPCIR_FORBIDS_X | EMPCIR_01_02, EMPCIR_FORBIDS_X,
      EMPCIR_FORBIDS_X | EMPCIR_15, EMPCIR_DEMANDS_X}},
    {3, modstudy_class, {0, MODSTUDY_1_2, MODSTUDY_3}},
    {3, tchemp_class, {0, TCHEMP_3, TCHEMP_1_2_9_X}},
    {2, locemp_class, {0, LOCEMP_IN_NI}},
    {2, qualreq_class, {0, QUALREQ_4_8}},
    {2, empcrse_class, {0, EMPCRSE_0}},
    {2, prevemp_class, {0, PREVEMP_4}},
};

const Governing (&governing)[GOVERNING_COUNT] = GOVERNING;

namespace {

// Each code's class by a call the compiler sees through, the table being constant.
template <std::size_t... G>
std::uint64_t classify_each(const Record& r, std::uint8_t* classes, std::index_sequence<G...>) {
    ((classes[G] = GOVERNING[G].classify(r)), ...);
    return (GOVERNING[G].facts[classes[G]] | ...);
}

}  // namespace

std::uint64_t record_classes(const Record& r, std::uint8_t (&classes)[GOVERNING_COUNT]) {
    return classify_each(r, classes, std::make_index_sequence<GOVERNING_COUNT>{});
}

std::uint64_t record_facts(const Record& r) {
    std::uint8_t classes[GOVERNING_COUNT];
    return record_classes(r, classes);
}

std::uint64_t field_facts(const Subject& s) {
    std::uint64_t facts = 0;
    if (s.value.empty()) facts |= VALUE_BLANK;
    const std::string_view x_code = field_table[s.index].x_code;
    if (!x_code.empty() && same_text(s.value, x_code)) facts |= VALUE_IS_X;
    if (s.refs.valid_sets[s.index].contains(s.value)) facts |= VALUE_LISTED;
    if (s.another_member_is_x()) facts |= VALUE_MEMBER_X;
    return facts;
}

bool Subject::another_member_is_x() const {
    for (unsigned member : rules.members)
        if (same_text(record.value(member), "X")) return true;
    return false;
}

// A line whose characters are all printable holds only free text; only the length
// is left to test.
bool not_free_text(const Subject& s) {
    if (s.record.printable) return s.value.empty() || s.value.size() > 60;
    return !check_free_text(s.value);
}

}  // namespace kavlo
