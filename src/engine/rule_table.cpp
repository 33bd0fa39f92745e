#include "engine/rule_table.h"

namespace kavlo {

namespace {

// Rows grouped by field in field order; within a field, the order of the rule summary.
constexpr RuleDef initial_rules[RULE_COUNT] = {
    // 1 RECID
    {1, 33548, SEV_ERROR, 0},
    {1, 33326, SEV_ERROR, 0},
    // 2 INSTID
    {2, 33328, SEV_ERROR, 0},
    {2, 33327, SEV_ERROR, 0},
    // 3 LRNID
    {3, 33335, SEV_ERROR, 0},
    {3, 33329, SEV_ERROR, 0},
    {3, 33330, SEV_ERROR, 0},
    // 4 METHOD
    {4, 33331, SEV_ERROR, 0},
    {4, 33332, SEV_ERROR, 0},
    // 5 EMPCIR
    {5, 33334, SEV_ERROR, 0},
    {5, 33336, SEV_ERROR, 0},
    {5, 33337, SEV_ERROR, 0},
    {5, 33333, SEV_ERROR, 0},
    // 6 MODSTUDY
    {6, 33338, SEV_ERROR, 0},
    {6, 33339, SEV_ERROR, 0},
    {6, 33340, SEV_ERROR, 0},
    {6, 33341, SEV_ERROR, 0},
    {6, 33497, SEV_WARNING, 0},
    // 7 MAKEDO
    {7, 33342, SEV_ERROR, 0},
    {7, 33343, SEV_ERROR, 0},
    {7, 33344, SEV_ERROR, 0},
    {7, 33499, SEV_WARNING, 0},
    {7, 33498, SEV_ERROR, 0},
    // 8 SIC
    {8, 33345, SEV_ERROR, 0},
    // 9 LOCEMP
    {9, 33494, SEV_ERROR, 0},
    {9, 33495, SEV_ERROR, 0},
    {9, 33496, SEV_ERROR, 0},
    {9, 33288, SEV_ERROR, 0},
    {9, 33287, SEV_ERROR, 0},
    // 10 JOBTITLE
    {10, 33500, SEV_WARNING, 0},
    {10, 33292, SEV_ERROR, 0},
    {10, 33291, SEV_ERROR, 0},
    {10, 33289, SEV_ERROR, 0},
    {10, 33290, SEV_ERROR, 0},
    // 11 SOCTRAK
    {11, 33296, SEV_ERROR, 0},
    {11, 33295, SEV_ERROR, 0},
    {11, 33297, SEV_ERROR, 0},
    {11, 33294, SEV_ERROR, 0},
    {11, 33293, SEV_ERROR, 0},
    // 12 EMPSIZE
    {12, 33298, SEV_ERROR, 0},
    {12, 33299, SEV_ERROR, 0},
    {12, 33301, SEV_ERROR, 0},
    {12, 33300, SEV_ERROR, 0},
    // 13 DURATION
    {13, 33305, SEV_ERROR, 0},
    {13, 33304, SEV_ERROR, 0},
    {13, 33302, SEV_ERROR, 0},
    {13, 33303, SEV_ERROR, 0},
    // 14 SALARY
    {14, 33493, SEV_ERROR, 0},
    {14, 33286, SEV_WARNING, 0},
    {14, 33490, SEV_ERROR, 0},
    {14, 33491, SEV_ERROR, 0},
    {14, 33492, SEV_ERROR, 0},
    {14, 33502, SEV_WARNING, 0},
    {14, 33501, SEV_ERROR, 0},
    {14, 33285, SEV_WARNING, 0},
    // 15 QUALREQ
    {15, 33308, SEV_ERROR, 0},
    {15, 33307, SEV_ERROR, 0},
    {15, 33309, SEV_ERROR, 0},
    {15, 33306, SEV_ERROR, 0},
    // 16 EMPIMP
    {16, 33503, SEV_WARNING, 0},
    {16, 33313, SEV_ERROR, 0},
    {16, 33312, SEV_ERROR, 0},
    {16, 33311, SEV_ERROR, 0},
    {16, 33310, SEV_ERROR, 0},
    {16, 33614, SEV_WARNING, 0},
    // 17 CAREER1
    {17, 33504, SEV_ERROR, 0},
    {17, 33505, SEV_ERROR, 0},
    {17, 33314, SEV_ERROR, 0},
    {17, 33315, SEV_ERROR, 0},
    {17, 33316, SEV_ERROR, 0},
    {17, 33317, SEV_ERROR, 0},
    // 18 CAREER2
    {18, 33320, SEV_ERROR, 0},
    {18, 33319, SEV_ERROR, 0},
    {18, 33321, SEV_ERROR, 0},
    {18, 33507, SEV_ERROR, 0},
    {18, 33508, SEV_ERROR, 0},
    {18, 33318, SEV_ERROR, 0},
    // 19 CAREER3
    {19, 33325, SEV_ERROR, 0},
    {19, 33506, SEV_ERROR, 0},
    {19, 33322, SEV_ERROR, 0},
    {19, 33323, SEV_ERROR, 0},
    {19, 33324, SEV_ERROR, 0},
    {19, 33509, SEV_ERROR, 0},
    // 20 CAREER4
    {20, 33350, SEV_ERROR, 0},
    // 21 CAREER5
    {21, 33354, SEV_ERROR, 0},
    {21, 33355, SEV_ERROR, 0},
    {21, 33356, SEV_ERROR, 0},
    {21, 33357, SEV_ERROR, 0},
    {21, 33512, SEV_ERROR, 0},
    {21, 33513, SEV_ERROR, 0},
    // 22 CAREER6
    {22, 33358, SEV_ERROR, 0},
    // 23 CAREER7
    {23, 33362, SEV_ERROR, 0},
    // 24 CAREER8
    {24, 33366, SEV_ERROR, 0},
    // 25 JOBFND
    {25, 33373, SEV_ERROR, 0},
    {25, 33372, SEV_ERROR, 0},
    {25, 33371, SEV_ERROR, 0},
    {25, 33370, SEV_ERROR, 0},
    // 26 PREVEMP
    {26, 33376, SEV_ERROR, 0},
    {26, 33377, SEV_ERROR, 0},
    {26, 33375, SEV_ERROR, 0},
    {26, 33374, SEV_ERROR, 0},
    {26, 33520, SEV_WARNING, 0},
    // 27 PREVCAT1
    {27, 33615, SEV_ERROR, 0},
    {27, 33379, SEV_ERROR, 0},
    {27, 33378, SEV_ERROR, 0},
    {27, 33521, SEV_ERROR, 0},
    {27, 33380, SEV_ERROR, 0},
    {27, 33381, SEV_ERROR, 0},
    {27, 33549, SEV_ERROR, 0},
    // 28 PREVCAT2
    {28, 33522, SEV_ERROR, 0},
    {28, 33382, SEV_ERROR, 0},
    {28, 33383, SEV_ERROR, 0},
    {28, 33385, SEV_ERROR, 0},
    {28, 33616, SEV_ERROR, 0},
    {28, 33550, SEV_ERROR, 0},
    {28, 33384, SEV_ERROR, 0},
    // 29 PREVCAT3
    {29, 33388, SEV_ERROR, 0},
    {29, 33523, SEV_ERROR, 0},
    {29, 33389, SEV_ERROR, 0},
    {29, 33387, SEV_ERROR, 0},
    {29, 33551, SEV_ERROR, 0},
    {29, 33386, SEV_ERROR, 0},
    {29, 33617, SEV_ERROR, 0},
    // 30 PREVCAT4
    {30, 33524, SEV_ERROR, 0},
    {30, 33390, SEV_ERROR, 0},
    {30, 33391, SEV_ERROR, 0},
    {30, 33392, SEV_ERROR, 0},
    {30, 33393, SEV_ERROR, 0},
    {30, 33618, SEV_ERROR, 0},
    {30, 33552, SEV_ERROR, 0},
    // 31 PREVCAT5
    {31, 33553, SEV_ERROR, 0},
    {31, 33525, SEV_ERROR, 0},
    {31, 33619, SEV_ERROR, 0},
    {31, 33396, SEV_ERROR, 0},
    {31, 33397, SEV_ERROR, 0},
    {31, 33395, SEV_ERROR, 0},
    {31, 33394, SEV_ERROR, 0},
    // 32 PREVCAT6
    {32, 33399, SEV_ERROR, 0},
    {32, 33554, SEV_ERROR, 0},
    {32, 33620, SEV_ERROR, 0},
    {32, 33526, SEV_ERROR, 0},
    {32, 33401, SEV_ERROR, 0},
    {32, 33398, SEV_ERROR, 0},
    {32, 33400, SEV_ERROR, 0},
    // 33 NATSTUDY
    {33, 33406, SEV_ERROR, 0},
    {33, 33405, SEV_ERROR, 0},
    {33, 33404, SEV_ERROR, 0},
    {33, 33403, SEV_ERROR, 0},
    {33, 33402, SEV_ERROR, 0},
    // 34 PROFSOCT
    {34, 33407, SEV_ERROR, 0},
    {34, 33410, SEV_ERROR, 0},
    {34, 33409, SEV_ERROR, 0},
    {34, 33408, SEV_ERROR, 0},
    // 35 INSTPROV
    {35, 33411, SEV_ERROR, 0},
    {35, 33414, SEV_ERROR, 0},
    {35, 33413, SEV_ERROR, 0},
    {35, 33412, SEV_ERROR, 0},
    // 36 TYPEQUAL
    {36, 33417, SEV_ERROR, 0},
    {36, 33415, SEV_ERROR, 0},
    {36, 33418, SEV_ERROR, 0},
    {36, 33419, SEV_ERROR, 0},
    {36, 33416, SEV_ERROR, 0},
    // 37 SECINT1
    {37, 33421, SEV_ERROR, 0},
    {37, 33422, SEV_ERROR, 0},
    {37, 33558, SEV_WARNING, 0},
    {37, 33556, SEV_ERROR, 0},
    {37, 33420, SEV_ERROR, 0},
    {37, 33555, SEV_ERROR, 0},
    // 38 SECINT2
    {38, 33426, SEV_ERROR, 0},
    {38, 33423, SEV_ERROR, 0},
    {38, 33527, SEV_ERROR, 0},
    {38, 33534, SEV_ERROR, 0},
    {38, 33425, SEV_ERROR, 0},
    {38, 33424, SEV_ERROR, 0},
    // 39 SECINT3
    {39, 33430, SEV_ERROR, 0},
    {39, 33528, SEV_ERROR, 0},
    {39, 33535, SEV_ERROR, 0},
    {39, 33429, SEV_ERROR, 0},
    {39, 33428, SEV_ERROR, 0},
    {39, 33427, SEV_ERROR, 0},
    // 40 SECINT4
    {40, 33431, SEV_ERROR, 0},
    {40, 33432, SEV_ERROR, 0},
    {40, 33434, SEV_ERROR, 0},
    {40, 33529, SEV_ERROR, 0},
    {40, 33433, SEV_ERROR, 0},
    {40, 33536, SEV_ERROR, 0},
    // 41 SECINT5
    {41, 33436, SEV_ERROR, 0},
    {41, 33435, SEV_ERROR, 0},
    {41, 33530, SEV_ERROR, 0},
    {41, 33537, SEV_ERROR, 0},
    {41, 33438, SEV_ERROR, 0},
    {41, 33437, SEV_ERROR, 0},
    // 42 SECINT6
    {42, 33442, SEV_ERROR, 0},
    {42, 33531, SEV_ERROR, 0},
    {42, 33439, SEV_ERROR, 0},
    {42, 33538, SEV_ERROR, 0},
    {42, 33441, SEV_ERROR, 0},
    {42, 33440, SEV_ERROR, 0},
    // 43 SECINT7
    {43, 33532, SEV_ERROR, 0},
    {43, 33446, SEV_ERROR, 0},
    {43, 33539, SEV_ERROR, 0},
    {43, 33445, SEV_ERROR, 0},
    {43, 33444, SEV_ERROR, 0},
    {43, 33443, SEV_ERROR, 0},
    // 44 SECINT8
    {44, 33447, SEV_ERROR, 0},
    // 45 EMPPAID
    {45, 33451, SEV_ERROR, 0},
    // 46 FUNDSTDY
    {46, 33455, SEV_ERROR, 0},
    {46, 33452, SEV_ERROR, 0},
    {46, 33453, SEV_ERROR, 0},
    {46, 33454, SEV_ERROR, 0},
    // 47 TCHEMP
    {47, 33456, SEV_ERROR, 0},
    {47, 33457, SEV_ERROR, 0},
    {47, 33458, SEV_ERROR, 0},
    {47, 33541, SEV_ERROR, 0},
    // 48 TEACHSCT
    {48, 33461, SEV_ERROR, 0},
    {48, 33462, SEV_ERROR, 0},
    {48, 33463, SEV_ERROR, 0},
    {48, 33459, SEV_ERROR, 0},
    {48, 33460, SEV_ERROR, 0},
    // 49 TEACHPHS
    {49, 33464, SEV_ERROR, 0},
    {49, 33465, SEV_ERROR, 0},
    {49, 33467, SEV_ERROR, 0},
    {49, 33468, SEV_ERROR, 0},
    {49, 33466, SEV_ERROR, 0},
    // 50 INTENT
    {50, 33469, SEV_ERROR, 0},
    {50, 33470, SEV_ERROR, 0},
    {50, 33471, SEV_ERROR, 0},
    // 51 EMPCRSE
    {51, 33474, SEV_ERROR, 0},
    {51, 33472, SEV_ERROR, 0},
    {51, 33473, SEV_ERROR, 0},
    // 52 EMSPNS1
    {52, 33621, SEV_WARNING, 0},
    {52, 33477, SEV_ERROR, 0},
    {52, 33476, SEV_ERROR, 0},
    {52, 33543, SEV_ERROR, 0},
    {52, 33475, SEV_ERROR, 0},
    // 53 EMSPNS2
    {53, 33480, SEV_ERROR, 0},
    {53, 33479, SEV_ERROR, 0},
    {53, 33478, SEV_ERROR, 0},
    {53, 33622, SEV_WARNING, 0},
    {53, 33544, SEV_ERROR, 0},
    // 54 EMSPNS3
    {54, 33483, SEV_ERROR, 0},
    {54, 33482, SEV_ERROR, 0},
    {54, 33481, SEV_ERROR, 0},
    {54, 33545, SEV_ERROR, 0},
    {54, 33623, SEV_WARNING, 0},
    // 55 EMSPNS4
    {55, 33486, SEV_ERROR, 0},
    {55, 33485, SEV_ERROR, 0},
    {55, 33484, SEV_ERROR, 0},
    {55, 33624, SEV_WARNING, 0},
    {55, 33546, SEV_ERROR, 0},
    // 56 EMSPNS5
    {56, 33547, SEV_ERROR, 0},
    {56, 33489, SEV_ERROR, 0},
    {56, 33488, SEV_ERROR, 0},
    {56, 33487, SEV_ERROR, 0},
    {56, 33625, SEV_WARNING, 0},
    // 57 APRJAN
    {57, 33627, SEV_ERROR, 0},
    {57, 33626, SEV_ERROR, 0},
    // 58 NHSORG
    {58, 33631, SEV_ERROR, 0},
    {58, 33628, SEV_ERROR, 0},
    {58, 33629, SEV_ERROR, 0},
    {58, 33630, SEV_ERROR, 0},
    // 59 CAREER9
    {59, 33633, SEV_ERROR, 0},
    {59, 33634, SEV_ERROR, 0},
    {59, 33635, SEV_ERROR, 0},
    {59, 33636, SEV_ERROR, 0},
    {59, 33637, SEV_ERROR, 0},
    {59, 33632, SEV_ERROR, 0},
    // 60 CAREER10
    {60, 33641, SEV_ERROR, 0},
    {60, 33640, SEV_ERROR, 0},
    {60, 33642, SEV_ERROR, 0},
    {60, 33643, SEV_ERROR, 0},
    {60, 33639, SEV_ERROR, 0},
    {60, 33638, SEV_ERROR, 0},
    // 61 CAREER11
    {61, 33648, SEV_ERROR, 0},
    {61, 33649, SEV_ERROR, 0},
    {61, 33647, SEV_ERROR, 0},
    {61, 33646, SEV_ERROR, 0},
    {61, 33645, SEV_ERROR, 0},
    {61, 33644, SEV_ERROR, 0},
    // 62 CAREER12
    {62, 33655, SEV_ERROR, 0},
    {62, 33651, SEV_ERROR, 0},
    {62, 33652, SEV_ERROR, 0},
    {62, 33653, SEV_ERROR, 0},
    {62, 33654, SEV_ERROR, 0},
    {62, 33650, SEV_ERROR, 0},
    // 63 SECINT9
    {63, 33660, SEV_ERROR, 0},
    {63, 33661, SEV_ERROR, 0},
    {63, 33659, SEV_ERROR, 0},
    {63, 33658, SEV_ERROR, 0},
    {63, 33656, SEV_ERROR, 0},
    {63, 33657, SEV_ERROR, 0},
    // 64 EMPNAME
    {64, 33662, SEV_ERROR, 0},
    {64, 33663, SEV_ERROR, 0},
    {64, 33664, SEV_ERROR, 0},
    {64, 33665, SEV_ERROR, 0},
    // 65 SIC2007
    {65, 33666, SEV_ERROR, 0},
    {65, 33667, SEV_ERROR, 0},
    {65, 33668, SEV_ERROR, 0},
    {65, 33669, SEV_ERROR, 0},
    {65, 33670, SEV_ERROR, 0},
};

}  // namespace

RuleDef rule_table[RULE_COUNT];

RuleDef* find_rule(std::uint32_t rule) {
    for (RuleDef& row : rule_table)
        if (row.rule == rule) return &row;
    return nullptr;
}

void reset_rule_table() {
    for (unsigned i = 0; i < RULE_COUNT; ++i) rule_table[i] = initial_rules[i];
}

}  // namespace kavlo
