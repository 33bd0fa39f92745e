#include "engine/rule_table.h"

#include "rules/rule_sets.h"

namespace kavlo {

namespace {

// The rule numbers in the order of the rule summary: grouped by field in field
// order, and within a field in an order of their own, not the order in which the
// field's rules are tried. A rule's field and severity are its field's rule set's.
constexpr std::uint32_t SUMMARY_ORDER[] = {
    // 1 RECID
    33548, 33326,
    // 2 INSTID
    33328, 33327,
    // 3 LRNID
    33335, 33329, 33330,
    // 4 METHOD
    33331, 33332,
    // 5 EMPCIR
    33334, 33336, 33337, 33333,
    // 6 MODSTUDY
    33338, 33339, 33340, 33341, 33497,
    // 7 MAKEDO
    33342, 33343, 33344, 33499, 33498,
    // 8 SIC
    33345,
    // 9 LOCEMP
    33494, 33495, 33496, 33288, 33287,
    // 10 JOBTITLE
    33500, 33292, 33291, 33289, 33290,
    // 11 SOCTRAK
    33296, 33295, 33297, 33294, 33293,
    // 12 EMPSIZE
    33298, 33299, 33301, 33300,
    // 13 DURATION
    33305, 33304, 33302, 33303,
    // 14 SALARY
    33493, 33286, 33490, 33491, 33492, 33502, 33501, 33285,
    // 15 QUALREQ
    33308, 33307, 33309, 33306,
    // 16 EMPIMP
    33503, 33313, 33312, 33311, 33310, 33614,
    // 17 CAREER1
    33504, 33505, 33314, 33315, 33316, 33317,
    // 18 CAREER2
    33320, 33319, 33321, 33507, 33508, 33318,
    // 19 CAREER3
    33325, 33506, 33322, 33323, 33324, 33509,
    // 20 CAREER4
    33350,
    // 21 CAREER5
    33354, 33355, 33356, 33357, 33512, 33513,
    // 22 CAREER6
    33358,
    // 23 CAREER7
    33362,
    // 24 CAREER8
    33366,
    // 25 JOBFND
    33373, 33372, 33371, 33370,
    // 26 PREVEMP
    33376, 33377, 33375, 33374, 33520,
    // 27 PREVCAT1
    33615, 33379, 33378, 33521, 33380, 33381, 33549,
    // 28 PREVCAT2
    33522, 33382, 33383, 33385, 33616, 33550, 33384,
    // 29 PREVCAT3
    33388, 33523, 33389, 33387, 33551, 33386, 33617,
    // 30 PREVCAT4
    33524, 33390, 33391, 33392, 33393, 33618, 33552,
    // 31 PREVCAT5
    33553, 33525, 33619, 33396, 33397, 33395, 33394,
    // 32 PREVCAT6
    33399, 33554, 33620, 33526, 33401, 33398, 33400,
    // 33 NATSTUDY
    33406, 33405, 33404, 33403, 33402,
    // 34 PROFSOCT
    33407, 33410, 33409, 33408,
    // 35 INSTPROV
    33411, 33414, 33413, 33412,
    // 36 TYPEQUAL
    33417, 33415, 33418, 33419, 33416,
    // 37 SECINT1
    33421, 33422, 33558, 33556, 33420, 33555,
    // 38 SECINT2
    33426, 33423, 33527, 33534, 33425, 33424,
    // 39 SECINT3
    33430, 33528, 33535, 33429, 33428, 33427,
    // 40 SECINT4
    33431, 33432, 33434, 33529, 33433, 33536,
    // 41 SECINT5
    33436, 33435, 33530, 33537, 33438, 33437,
    // 42 SECINT6
    33442, 33531, 33439, 33538, 33441, 33440,
    // 43 SECINT7
    33532, 33446, 33539, 33445, 33444, 33443,
    // 44 SECINT8
    33447,
    // 45 EMPPAID
    33451,
    // 46 FUNDSTDY
    33455, 33452, 33453, 33454,
    // 47 TCHEMP
    33456, 33457, 33458, 33541,
    // 48 TEACHSCT
    33461, 33462, 33463, 33459, 33460,
    // 49 TEACHPHS
    33464, 33465, 33467, 33468, 33466,
    // 50 INTENT
    33469, 33470, 33471,
    // 51 EMPCRSE
    33474, 33472, 33473,
    // 52 EMSPNS1
    33621, 33477, 33476, 33543, 33475,
    // 53 EMSPNS2
    33480, 33479, 33478, 33622, 33544,
    // 54 EMSPNS3
    33483, 33482, 33481, 33545, 33623,
    // 55 EMSPNS4
    33486, 33485, 33484, 33624, 33546,
    // 56 EMSPNS5
    33547, 33489, 33488, 33487, 33625,
    // 57 APRJAN
    33627, 33626,
    // 58 NHSORG
    33631, 33628, 33629, 33630,
    // 59 CAREER9
    33633, 33634, 33635, 33636, 33637, 33632,
    // 60 CAREER10
    33641, 33640, 33642, 33643, 33639, 33638,
    // 61 CAREER11
    33648, 33649, 33647, 33646, 33645, 33644,
    // 62 CAREER12
    33655, 33651, 33652, 33653, 33654, 33650,
    // 63 SECINT9
    33660, 33661, 33659, 33658, 33656, 33657,
    // 64 EMPNAME
    33662, 33663, 33664, 33665,
    // 65 SIC2007
    33666, 33667, 33668, 33669, 33670,
};
static_assert(std::size(SUMMARY_ORDER) == RULE_COUNT);

RuleTable collection_rules() {
    RuleTable table;
    for (unsigned i = 0; i < RULE_COUNT; ++i) {
        RuleDef& row = table.rows[i];
        row.rule = SUMMARY_ORDER[i];
        for (unsigned field = 0; field < FIELD_COUNT && row.field == 0; ++field)
            for (const Rule& rule : rules_by_field[field]->rules)
                if (rule.number == row.rule) {
                    row.field = field + 1;
                    row.severity = rule.severity;
                }
        if (row.rule >= FIRST_RULE_NUMBER && row.rule <= LAST_RULE_NUMBER)
            table.index[row.rule - FIRST_RULE_NUMBER] = static_cast<std::uint16_t>(i + 1);
    }
    return table;
}

}  // namespace

const RuleTable& collection_rule_table() {
    static const RuleTable table = collection_rules();
    return table;
}

RuleDef* RuleTable::find(std::uint32_t rule) {
    if (rule < FIRST_RULE_NUMBER || rule > LAST_RULE_NUMBER) return nullptr;
    const std::uint16_t at = index[rule - FIRST_RULE_NUMBER];
    return at == 0 ? nullptr : &rows[at - 1];
}

}  // namespace kavlo
