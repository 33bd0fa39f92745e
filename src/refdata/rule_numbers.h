// The collection's rules by number: the one list of which rules there are. Each
// field's row holds its rules' numbers in the order of the rule summary, which is the
// collection's own and not the order in which the field's rules are tried. A rule's
// condition, severity and message stand in its field's rule table (src/rules/), and
// each table is checked against its row here where it is made, so a rule missing from
// either does not build. How many rules there are and the range of their numbers
// follow from this list.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "input/field_table.h"

namespace kavlo {

struct FieldRuleNumbers {
    unsigned field;                         // field index
    std::array<std::uint32_t, 8> numbers;   // summary order, 0 after the last
};

inline constexpr FieldRuleNumbers SUMMARY_ORDER[] = {
    // field      rule numbers in summary order
    {RECID,     {33548, 33326}},
    {INSTID,    {33328, 33327}},
    {LRNID,     {33335, 33329, 33330}},
    {METHOD,    {33331, 33332}},
    {EMPCIR,    {33334, 33336, 33337, 33333}},
    {MODSTUDY,  {33338, 33339, 33340, 33341, 33497}},
    {MAKEDO,    {33342, 33343, 33344, 33499, 33498}},
    {SIC,       {33345}},
    {LOCEMP,    {33494, 33495, 33496, 33288, 33287}},
    {JOBTITLE,  {33500, 33292, 33291, 33289, 33290}},
    {SOCTRAK,   {33296, 33295, 33297, 33294, 33293}},
    {EMPSIZE,   {33298, 33299, 33301, 33300}},
    {DURATION,  {33305, 33304, 33302, 33303}},
    {SALARY,    {33493, 33286, 33490, 33491, 33492, 33502, 33501, 33285}},
    {QUALREQ,   {33308, 33307, 33309, 33306}},
    {EMPIMP,    {33503, 33313, 33312, 33311, 33310, 33614}},
    {CAREER1,   {33504, 33505, 33314, 33315, 33316, 33317}},
    {CAREER2,   {33320, 33319, 33321, 33507, 33508, 33318}},
    {CAREER3,   {33325, 33506, 33322, 33323, 33324, 33509}},
    {CAREER4,   {33350}},
    {CAREER5,   {33354, 33355, 33356, 33357, 33512, 33513}},
    {CAREER6,   {33358}},
    {CAREER7,   {33362}},
    {CAREER8,   {33366}},
    {JOBFND,    {33373, 33372, 33371, 33370}},
    {PREVEMP,   {33376, 33377, 33375, 33374, 33520}},
    {PREVCAT1,  {33615, 33379, 33378, 33521, 33380, 33381, 33549}},
    {PREVCAT2,  {33522, 33382, 33383, 33385, 33616, 33550, 33384}},
    {PREVCAT3,  {33388, 33523, 33389, 33387, 33551, 33386, 33617}},
    {PREVCAT4,  {33524, 33390, 33391, 33392, 33393, 33618, 33552}},
    {PREVCAT5,  {33553, 33525, 33619, 33396, 33397, 33395, 33394}},
    {PREVCAT6,  {33399, 33554, 33620, 33526, 33401, 33398, 33400}},
    {NATSTUDY,  {33406, 33405, 33404, 33403, 33402}},
    {PROFSOCT,  {33407, 33410, 33409, 33408}},
    {INSTPROV,  {33411, 33414, 33413, 33412}},
    {TYPEQUAL,  {33417, 33415, 33418, 33419, 33416}},
    {SECINT1,   {33421, 33422, 33558, 33556, 33420, 33555}},
    {SECINT2,   {33426, 33423, 33527, 33534, 33425, 33424}},
    {SECINT3,   {33430, 33528, 33535, 33429, 33428, 33427}},
    {SECINT4,   {33431, 33432, 33434, 33529, 33433, 33536}},
    {SECINT5,   {33436, 33435, 33530, 33537, 33438, 33437}},
    {SECINT6,   {33442, 33531, 33439, 33538, 33441, 33440}},
    {SECINT7,   {33532, 33446, 33539, 33445, 33444, 33443}},
    {SECINT8,   {33447}},
    {EMPPAID,   {33451}},
    {FUNDSTDY,  {33455, 33452, 33453, 33454}},
    {TCHEMP,    {33456, 33457, 33458, 33541}},
    {TEACHSCT,  {33461, 33462, 33463, 33459, 33460}},
    {TEACHPHS,  {33464, 33465, 33467, 33468, 33466}},
    {INTENT,    {33469, 33470, 33471}},
    {EMPCRSE,   {33474, 33472, 33473}},
    {EMSPNS1,   {33621, 33477, 33476, 33543, 33475}},
    {EMSPNS2,   {33480, 33479, 33478, 33622, 33544}},
    {EMSPNS3,   {33483, 33482, 33481, 33545, 33623}},
    {EMSPNS4,   {33486, 33485, 33484, 33624, 33546}},
    {EMSPNS5,   {33547, 33489, 33488, 33487, 33625}},
    {APRJAN,    {33627, 33626}},
    {NHSORG,    {33631, 33628, 33629, 33630}},
    {CAREER9,   {33633, 33634, 33635, 33636, 33637, 33632}},
    {CAREER10,  {33641, 33640, 33642, 33643, 33639, 33638}},
    {CAREER11,  {33648, 33649, 33647, 33646, 33645, 33644}},
    {CAREER12,  {33655, 33651, 33652, 33653, 33654, 33650}},
    {SECINT9,   {33660, 33661, 33659, 33658, 33656, 33657}},
    {EMPNAME,   {33662, 33663, 33664, 33665}},
    {SIC2007,   {33666, 33667, 33668, 33669, 33670}},
};

// The numbers of a field's rules, in summary order.
constexpr std::span<const std::uint32_t> rule_numbers_of(unsigned field) {
    const auto& numbers = SUMMARY_ORDER[field].numbers;
    std::size_t n = 0;
    while (n < numbers.size() && numbers[n] != 0) ++n;
    return {numbers.data(), n};
}

constexpr unsigned RULE_COUNT = [] {
    unsigned count = 0;
    for (unsigned field = 0; field < FIELD_COUNT; ++field) count += static_cast<unsigned>(rule_numbers_of(field).size());
    return count;
}();

// Every rule of the collection has a number in this range.
constexpr std::uint32_t FIRST_RULE_NUMBER = [] {
    std::uint32_t first = UINT32_MAX;
    for (const FieldRuleNumbers& row : SUMMARY_ORDER)
        for (std::uint32_t n : rule_numbers_of(row.field)) first = n < first ? n : first;
    return first;
}();
constexpr std::uint32_t LAST_RULE_NUMBER = [] {
    std::uint32_t last = 0;
    for (const FieldRuleNumbers& row : SUMMARY_ORDER)
        for (std::uint32_t n : rule_numbers_of(row.field)) last = n > last ? n : last;
    return last;
}();
constexpr std::uint32_t RULE_NUMBER_SPAN = LAST_RULE_NUMBER - FIRST_RULE_NUMBER + 1;

// One row for each field, in field order, each with a rule at least; no number twice.
static_assert([] {
    if (std::size(SUMMARY_ORDER) != FIELD_COUNT) return false;
    std::array<bool, RULE_NUMBER_SPAN> seen{};
    for (unsigned field = 0; field < FIELD_COUNT; ++field) {
        if (SUMMARY_ORDER[field].field != field || rule_numbers_of(field).empty()) return false;
        for (std::uint32_t n : rule_numbers_of(field)) {
            if (seen[n - FIRST_RULE_NUMBER]) return false;
            seen[n - FIRST_RULE_NUMBER] = true;
        }
    }
    return true;
}(), "the summary order has a row for each field in field order, and no rule number twice");

}  // namespace kavlo
