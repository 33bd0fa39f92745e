// The rules of fields 64 and 65: the employer's name and industry.
#include <gtest/gtest.h>

#include <string>

#include "rules/protocol.h"
#include "unit/support.h"

namespace kavlo {
namespace {

// The fixture record holds METHOD 1, EMPCIR 01, EMPNAME Acme Analytics Ltd and
// SIC2007 6201; the fixture list of SIC2007 holds XXXX.
TEST(EmployerRules, ReportTheFirstRuleBrokenAndNotIgnored) {
    const std::string sixty(60, 'a');
    const test::RuleCase cases[] = {
        {"blank EMPNAME", {{EMPNAME, ""}}, EMPNAME, {}, 33662},
        {"blank EMPNAME, 33662 ignored", {{EMPNAME, ""}}, EMPNAME, {33662}, 33663},
        {"punctuation, digits and spaces", {{EMPNAME, "O'Brien & Sons (No. 2) Ltd. ~!"}}, EMPNAME,
         {}, 0},
        {"60 characters", {{EMPNAME, sixty}}, EMPNAME, {}, 0},
        {"61 characters", {{EMPNAME, sixty + "b"}}, EMPNAME, {}, 33663},
        {"a tab", {{EMPNAME, "Acme\tLtd"}}, EMPNAME, {}, 33663},
        {"a byte above 127", {{EMPNAME, "Caf\xc3\xa9 Ltd"}}, EMPNAME, {}, 33663},
        {"a byte of 127", {{EMPNAME, "Acme\x7fLtd"}}, EMPNAME, {}, 0},
        {"METHOD 9, a name", {{METHOD, "9"}}, EMPNAME, {}, 33664},
        {"METHOD 9, a name, 33664 ignored, EMPCIR 12", {{METHOD, "9"}, {EMPCIR, "12"}}, EMPNAME,
         {33664}, 33665},
        {"METHOD 8, xxxx", {{METHOD, "8"}, {EMPNAME, "xxxx"}}, EMPNAME, {}, 33664},
        {"METHOD 8, 'XXXX '", {{METHOD, "8"}, {EMPNAME, "XXXX "}}, EMPNAME, {}, 33664},
        {"METHOD 8, XXXX", {{METHOD, "8"}, {EMPNAME, "XXXX"}}, EMPNAME, {}, 0},
        {"EMPCIR 17, a name", {{EMPCIR, "17"}}, EMPNAME, {}, 33665},
        {"EMPCIR 15, a name", {{EMPCIR, "15"}}, EMPNAME, {}, 0},
        {"EMPCIR 01, XXXX", {{EMPNAME, "XXXX"}}, EMPNAME, {}, 0},

        {"blank SIC2007", {{SIC2007, ""}}, SIC2007, {}, 33666},
        {"blank SIC2007, 33666 ignored", {{SIC2007, ""}}, SIC2007, {33666}, 33667},
        {"unlisted SIC2007", {{SIC2007, "62.01"}}, SIC2007, {}, 33667},
        {"lower-case xxxx", {{SIC2007, "xxxx"}, {EMPCIR, "10"}}, SIC2007, {}, 33667},
        {"METHOD 8, 6201", {{METHOD, "8"}}, SIC2007, {}, 33668},
        {"METHOD 8, 6201, 33668 ignored, EMPCIR 10", {{METHOD, "8"}, {EMPCIR, "10"}}, SIC2007,
         {33668}, 33669},
        {"METHOD 8, XXXX, EMPCIR XX", {{METHOD, "8"}, {EMPCIR, "XX"}, {SIC2007, "XXXX"}}, SIC2007,
         {}, 0},
        {"METHOD 2, EMPCIR 03, 8559", {{METHOD, "2"}, {EMPCIR, "03"}, {SIC2007, "8559"}}, SIC2007,
         {}, 0},
        {"METHOD 2, EMPCIR 11, 6201", {{METHOD, "2"}, {EMPCIR, "11"}}, SIC2007, {}, 33669},
        {"EMPCIR 14, XXXX", {{EMPCIR, "14"}, {SIC2007, "XXXX"}}, SIC2007, {}, 0},
        {"EMPCIR 01, XXXX", {{SIC2007, "XXXX"}}, SIC2007, {}, 33670},
        {"EMPCIR 15, XXXX", {{EMPCIR, "15"}, {SIC2007, "XXXX"}}, SIC2007, {}, 33670},
        {"EMPCIR 1, XXXX", {{EMPCIR, "1"}, {SIC2007, "XXXX"}}, SIC2007, {}, 0},

        // Tab-separated input keeps a name whole too, not cut to its 60 columns.
        {"61 characters", {{EMPNAME, sixty + "b"}}, EMPNAME, {}, 33663, INPUT_TAB},
    };
    test::expect_rule_cases(cases);
}

// XXXX is a code of SIC2007's list like any other: without it in the list it fails
// the list rule first.
TEST(EmployerRules, IndustryXxxxNeedsItsListEntry) {
    for (const char* empcir : {"01", "10"}) {
        test::Kit kit;
        const test::Line line(test::csv_record({{EMPCIR, empcir}, {SIC2007, "XXXX"}}));
        kit.add_codes(SIC2007, {"6201", "8559"});
        EXPECT_EQ(test::check_field(kit, line.record(), SIC2007).rule, 33667u) << empcir;
    }
}

}  // namespace
}  // namespace kavlo
