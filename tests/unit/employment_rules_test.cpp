// The rules of fields 7 to 16, the leaver's employment, over one comma-separated
// record each.
#include <gtest/gtest.h>

#include <string>

#include "rules/protocol.h"
#include "unit/support.h"

namespace kavlo {
namespace {

// One letter more than the 60 that MAKEDO and JOBTITLE may hold. The letters are plain, so length
// alone can break 33343 or 33290. It stands above the tables because objects at namespace scope in
// one file are initialised in the order they are defined, and the rows read it while they are
// built.
const std::string TEXT_61(61, 'a');

// The fixture record holds METHOD 1, EMPCIR 01, LOCEMP "AB1 2CD", SOCTRAK 24230,
// SALARY 024000, QUALREQ 3 and EMPIMP 1.
const test::RuleCase cases[] = {
    {"blank MAKEDO", {{MAKEDO, ""}}, MAKEDO, {}, 33342},
    {"blank MAKEDO, 33342 ignored", {{MAKEDO, ""}}, MAKEDO, {33342}, 33343},
    {"61 characters", {{MAKEDO, TEXT_61}}, MAKEDO, {}, 33343},
    {"a byte above 127", {{MAKEDO, "Caf\xe9 work"}}, MAKEDO, {}, 33343},
    {"METHOD 8, MAKEDO text", {{METHOD, "8"}}, MAKEDO, {}, 33344},
    {"METHOD 8, MAKEDO XXXX", {{METHOD, "8"}, {EMPCIR, "XX"}, {MAKEDO, "XXXX"}}, MAKEDO, {}, 0},
    {"METHOD ' 8', MAKEDO text", {{METHOD, " 8"}}, MAKEDO, {}, 0},
    {"EMPCIR 10, MAKEDO text", {{EMPCIR, "10"}}, MAKEDO, {}, 33498},
    {"EMPCIR 10, MAKEDO xxxx", {{EMPCIR, "10"}, {MAKEDO, "xxxx"}}, MAKEDO, {}, 33498},
    {"EMPCIR 15 is not demanding", {{EMPCIR, "15"}}, MAKEDO, {}, 0},
    {"EMPCIR 02, MAKEDO XXXX", {{EMPCIR, "02"}, {MAKEDO, "XXXX"}}, MAKEDO, {}, 33499},
    {"EMPCIR 2, MAKEDO XXXX", {{EMPCIR, "2"}, {MAKEDO, "XXXX"}}, MAKEDO, {}, 0},

    {"blank SIC", {{SIC, ""}}, SIC, {}, 33345},
    {"lower-case SIC", {{SIC, "xxxx"}}, SIC, {}, 33345},
    {"five X", {{SIC, "XXXXX"}}, SIC, {}, 33345},

    {"blank LOCEMP", {{LOCEMP, ""}}, LOCEMP, {}, 33287},
    {"hyphenated postcode", {{LOCEMP, "AB1-2CD"}}, LOCEMP, {}, 33288},
    {"unlisted outward code", {{LOCEMP, "ZZ9 9ZZ"}}, LOCEMP, {}, 33288},
    {"listed country code", {{LOCEMP, "8826"}}, LOCEMP, {}, 0},
    {"outward code alone", {{LOCEMP, "AB1"}}, LOCEMP, {}, 0},
    {"METHOD 9, LOCEMP postcode", {{METHOD, "9"}}, LOCEMP, {}, 33494},
    {"EMPCIR 02, LOCEMP XXXXXXXX", {{EMPCIR, "02"}, {LOCEMP, "XXXXXXXX"}}, LOCEMP, {}, 33495},
    {"EMPCIR 16, LOCEMP postcode", {{EMPCIR, "16"}}, LOCEMP, {}, 33496},
    {"EMPCIR 16, LOCEMP XXXXXXXX", {{EMPCIR, "16"}, {LOCEMP, "XXXXXXXX"}}, LOCEMP, {}, 0},

    {"blank JOBTITLE", {{JOBTITLE, ""}}, JOBTITLE, {}, 33289},
    {"spaces, digits and punctuation", {{JOBTITLE, "Analyst (grade 2) - R&D; 50%"}}, JOBTITLE, {}, 0},
    {"a tab", {{JOBTITLE, "Data\tanalyst"}}, JOBTITLE, {}, 33290},
    {"61 characters", {{JOBTITLE, TEXT_61}}, JOBTITLE, {}, 33290},
    {"METHOD 9, JOBTITLE text", {{METHOD, "9"}}, JOBTITLE, {}, 33291},
    {"EMPCIR 17, JOBTITLE text", {{EMPCIR, "17"}}, JOBTITLE, {}, 33292},
    {"EMPCIR 15, JOBTITLE XXXX", {{EMPCIR, "15"}, {JOBTITLE, "XXXX"}}, JOBTITLE, {}, 33500},

    {"blank SOCTRAK", {{SOCTRAK, ""}}, SOCTRAK, {}, 33293},
    {"unlisted SOCTRAK", {{SOCTRAK, "99999"}}, SOCTRAK, {}, 33294},
    {"lower-case xxxxx", {{SOCTRAK, "xxxxx"}, {EMPCIR, "10"}}, SOCTRAK, {}, 33294},
    {"XXXXX, which the list lacks", {{SOCTRAK, "XXXXX"}, {EMPCIR, "10"}}, SOCTRAK, {}, 0},
    {"METHOD 8, SOCTRAK code", {{METHOD, "8"}}, SOCTRAK, {}, 33295},
    {"EMPCIR 03, SOCTRAK XXXXX", {{EMPCIR, "03"}, {SOCTRAK, "XXXXX"}}, SOCTRAK, {}, 33296},
    {"EMPCIR 11, SOCTRAK code", {{EMPCIR, "11"}}, SOCTRAK, {}, 33297},

    {"blank EMPSIZE", {{EMPSIZE, ""}}, EMPSIZE, {}, 33298},
    {"unlisted EMPSIZE", {{EMPSIZE, "4"}}, EMPSIZE, {}, 33299},
    {"EMPSIZE with a trailing space", {{EMPSIZE, "2 "}}, EMPSIZE, {}, 33299},
    {"METHOD 8, EMPSIZE 1", {{METHOD, "8"}, {EMPSIZE, "1"}}, EMPSIZE, {}, 33300},
    {"EMPCIR 12, EMPSIZE 1", {{EMPCIR, "12"}, {EMPSIZE, "1"}}, EMPSIZE, {}, 33301},
    {"EMPCIR 02, EMPSIZE X", {{EMPCIR, "02"}, {EMPSIZE, "X"}}, EMPSIZE, {}, 0},

    {"blank DURATION", {{DURATION, ""}}, DURATION, {}, 33302},
    {"unlisted DURATION", {{DURATION, "7"}}, DURATION, {}, 33303},
    {"METHOD 9, DURATION 1", {{METHOD, "9"}}, DURATION, {}, 33304},
    {"EMPCIR 13, DURATION 1", {{EMPCIR, "13"}}, DURATION, {}, 33305},

    {"blank QUALREQ", {{QUALREQ, ""}}, QUALREQ, {}, 33306},
    {"unlisted QUALREQ", {{QUALREQ, "1"}}, QUALREQ, {}, 33307},
    {"METHOD 8, QUALREQ 3", {{METHOD, "8"}}, QUALREQ, {}, 33308},
    {"EMPCIR 14, QUALREQ 3", {{EMPCIR, "14"}}, QUALREQ, {}, 33309},

    {"blank EMPIMP", {{EMPIMP, ""}}, EMPIMP, {}, 33310},
    {"unlisted EMPIMP", {{EMPIMP, "4"}}, EMPIMP, {}, 33311},
    {"METHOD 8, EMPIMP 2", {{METHOD, "8"}, {EMPIMP, "2"}}, EMPIMP, {}, 33312},
    {"EMPCIR 16, EMPIMP 2", {{EMPCIR, "16"}, {EMPIMP, "2"}}, EMPIMP, {}, 33313},
    {"METHOD 3, EMPIMP 2", {{METHOD, "3"}, {EMPIMP, "2"}}, EMPIMP, {}, 33503},
    {"METHOD ' 3', EMPIMP 2", {{METHOD, " 3"}, {EMPIMP, "2"}}, EMPIMP, {}, 0},
    {"QUALREQ 4, EMPIMP 2", {{QUALREQ, "4"}, {EMPIMP, "2"}}, EMPIMP, {}, 33614},
    {"QUALREQ 8, EMPIMP 2", {{QUALREQ, "8"}, {EMPIMP, "2"}}, EMPIMP, {}, 33614},
    {"QUALREQ 4, EMPIMP X", {{QUALREQ, "4"}, {EMPIMP, "X"}}, EMPIMP, {}, 0},
    {"METHOD 4 and QUALREQ 4: METHOD first",
     {{METHOD, "4"}, {QUALREQ, "4"}, {EMPIMP, "2"}}, EMPIMP, {}, 33503},
    {"METHOD 4 and QUALREQ 4, 33503 ignored",
     {{METHOD, "4"}, {QUALREQ, "4"}, {EMPIMP, "2"}}, EMPIMP, {33503}, 33614},

    {"METHOD 8 and EMPCIR 10: METHOD first",
     {{METHOD, "8"}, {EMPCIR, "10"}, {EMPSIZE, "1"}}, EMPSIZE, {}, 33300},
    {"METHOD 8 and EMPCIR 10, 33300 ignored",
     {{METHOD, "8"}, {EMPCIR, "10"}, {EMPSIZE, "1"}}, EMPSIZE, {33300}, 33301},
    {"METHOD 8 and EMPCIR 10, both ignored",
     {{METHOD, "8"}, {EMPCIR, "10"}, {EMPSIZE, "1"}}, EMPSIZE, {33300, 33301}, 0},
};

// SALARY with METHOD 1: the amount is compared as text, never as a number.
const test::RuleCase salary_cases[] = {
    {"blank", {{SALARY, ""}}, SALARY, {}, 33490},
    {"000999, EMPCIR 01", {{SALARY, "000999"}}, SALARY, {}, 33501},
    {"000000, EMPCIR 01", {{SALARY, "000000"}}, SALARY, {}, 33501},
    {"001000, EMPCIR 01", {{SALARY, "001000"}}, SALARY, {}, 0},
    {"075000, EMPCIR 01", {{SALARY, "075000"}}, SALARY, {}, 0},
    {"075001, EMPCIR 01", {{SALARY, "075001"}}, SALARY, {}, 33285},
    {"076000, EMPCIR 01", {{SALARY, "076000"}}, SALARY, {}, 33285},
    {"025500, EMPCIR 01", {{SALARY, "025500"}}, SALARY, {}, 33286},
    {"25000, EMPCIR 01", {{SALARY, "25000"}}, SALARY, {}, 33491},
    {"-25000, EMPCIR 01", {{SALARY, "-25000"}}, SALARY, {}, 33491},
    {"' 25000', EMPCIR 01", {{SALARY, " 25000"}}, SALARY, {}, 33491},
    {"xxxxxx, EMPCIR 01", {{SALARY, "xxxxxx"}}, SALARY, {}, 33491},
    {"XXXXXX, EMPCIR 01", {{SALARY, "XXXXXX"}}, SALARY, {}, 0},
    {"000999, EMPCIR 02", {{SALARY, "000999"}, {EMPCIR, "02"}}, SALARY, {}, 33501},
    {"001000, EMPCIR 02", {{SALARY, "001000"}, {EMPCIR, "02"}}, SALARY, {}, 0},
    {"XXXXXX, EMPCIR 02", {{SALARY, "XXXXXX"}, {EMPCIR, "02"}}, SALARY, {}, 0},
    {"000999, EMPCIR 03", {{SALARY, "000999"}, {EMPCIR, "03"}}, SALARY, {}, 33286},
    {"000000, EMPCIR 15", {{SALARY, "000000"}, {EMPCIR, "15"}}, SALARY, {}, 0},
    {"XXXXXX, EMPCIR 15", {{SALARY, "XXXXXX"}, {EMPCIR, "15"}}, SALARY, {}, 0},
    {"025000, EMPCIR 15", {{SALARY, "025000"}, {EMPCIR, "15"}}, SALARY, {}, 33502},
    {"000999, EMPCIR 15", {{SALARY, "000999"}, {EMPCIR, "15"}}, SALARY, {}, 33286},
    {"080500: 33285 before 33286", {{SALARY, "080500"}}, SALARY, {}, 33285},
    {"080500, 33285 ignored", {{SALARY, "080500"}}, SALARY, {33285}, 33286},
    {"080500, EMPCIR 15, 33285 and 33286 ignored",
     {{SALARY, "080500"}, {EMPCIR, "15"}}, SALARY, {33285, 33286}, 33502},
    {"METHOD 8, 024000", {{METHOD, "8"}}, SALARY, {}, 33492},
    {"METHOD 8, XXXXXX", {{METHOD, "8"}, {SALARY, "XXXXXX"}}, SALARY, {}, 0},
    {"EMPCIR 10, 024000", {{EMPCIR, "10"}}, SALARY, {}, 33493},
    {"EMPCIR 10, XXXXXX", {{EMPCIR, "10"}, {SALARY, "XXXXXX"}}, SALARY, {}, 0},
    // With 33491 ignored, values of other shapes reach the text comparisons.
    {"25000 sorts after 075000", {{SALARY, "25000"}}, SALARY, {33491}, 33285},
    {"25000 lacks a sixth character", {{SALARY, "25000"}}, SALARY, {33491, 33285}, 33286},
    {"000 with EMPCIR 01", {{SALARY, "000"}}, SALARY, {33491}, 33501},
    {"00 with EMPCIR 01", {{SALARY, "00"}}, SALARY, {33491}, 33501},
    {"0 with EMPCIR 01", {{SALARY, "0"}}, SALARY, {33491}, 33286},
    {"050 has no characters 4 to 6", {{SALARY, "050"}}, SALARY, {33491}, 33286},
    {"0010000 with EMPCIR 01", {{SALARY, "0010000"}}, SALARY, {33491}, 0},
    {"blank, 33490 and 33491 ignored", {{SALARY, ""}}, SALARY, {33490, 33491}, 33286},
};

// Rows that differ only in the ignored rules fix the order in which a field's rules are tried.
// With METHOD 8, EMPCIR 10 and EMPSIZE 1, 33300 reports first, 33301 once that is ignored, and
// nothing when both are; likewise EMPIMP 2 with METHOD 4 and QUALREQ 4 gives 33503, then 33614.
// Reordering the rules changes these numbers even where the same records fail. Governing codes are
// matched as exact text: METHOD ' 8' and EMPCIR 2 trigger nothing. EMPCIR 15 accepts real
// employment details where 10 demands the X code.
TEST(EmploymentRules, ReportTheFirstRuleBrokenAndNotIgnored) { test::expect_rule_cases(cases); }

// The order of characters decides, so 25000 exceeds 075000 because '2' sorts after '0', and it
// reports 33285 once the shape rule 33491 is ignored. Rule 33286 wants 000 as characters 4 to 6:
// 025500 has 500 there, and 050 has nothing, so both fail. Under EMPCIR 01, 000 and 00 report
// 33501, yet a lone 0 reports 33286, although it too sorts before 001000. 0010000 passes, as its
// characters 4 to 6 are 000 and it sorts after 001000. Turning the amount into a number would
// change several of these results.
TEST(EmploymentRules, SalaryIsComparedAsText) { test::expect_rule_cases(salary_cases); }

// XXXXXXXX passes 33288 only through a list; SOCTRAK's XXXXX needs none.
TEST(EmploymentRules, LocempXCodeNeedsTheList) {
    // The fixture lists are not loaded here, so the LOCEMP codes this test relies on are those it
    // adds itself. That lets the same value be tried first without its entry and then with it.
    test::Kit kit;
    // METHOD 8 and EMPCIR XX are chosen so that XXXXXXXX breaks no later LOCEMP rule; with EMPCIR
    // 02, for example, it would report 33495 and the second check could not reach 0. One line
    // serves both checks, which leaves the list as the only thing that changes between them.
    const test::Line line(test::csv_record({{METHOD, "8"}, {EMPCIR, "XX"}, {LOCEMP, "XXXXXXXX"}}));
    // An unrelated code keeps the list from being empty, so the failure below comes from the
    // missing entry and not from a list with nothing in it.
    kit.add_codes(LOCEMP, {"8826"});
    // The X code gets no exemption from the list rule. SOCTRAK differs: its XXXXX passes 33294 in
    // the table above although the list lacks it.
    EXPECT_EQ(test::check_field(kit, line.record(), LOCEMP).rule, 33288u);
    // The list changes after a check has already read it, so the result below holds only if
    // check_field sees codes added between two calls and does not keep its earlier answer.
    kit.add_codes(LOCEMP, {"XXXXXXXX"});
    // 0 shows more than the list rule passing: the METHOD and EMPCIR rules, 33494 to 33496, are
    // not ignored here and must accept the value as well.
    EXPECT_EQ(test::check_field(kit, line.record(), LOCEMP).rule, 0u);
}

}  // namespace
}  // namespace kavlo
