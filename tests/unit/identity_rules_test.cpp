// The rules of fields 1 to 6: record, institution, student, method, circumstances
// and mode of study, over one comma-separated record each.
#include <gtest/gtest.h>

#include "rules/protocol.h"
#include "unit/support.h"

namespace kavlo {
namespace {

// The fixture record holds METHOD 1, EMPCIR 01 and MODSTUDY 2.
const test::RuleCase cases[] = {
    {"blank RECID", {{RECID, ""}}, RECID, {}, 33326},
    {"blank RECID, 33326 ignored", {{RECID, ""}}, RECID, {33326}, 33548},
    {"RECID with a trailing space", {{RECID, "05046 "}}, RECID, {}, 33548},
    {"short RECID", {{RECID, "5046"}}, RECID, {}, 33548},
    {"long RECID", {{RECID, "050460"}}, RECID, {}, 33548},

    {"blank INSTID", {{INSTID, ""}}, INSTID, {}, 33327},
    {"unlisted INSTID", {{INSTID, "9999"}}, INSTID, {}, 33328},
    {"listed INSTID", {{INSTID, "4921"}}, INSTID, {}, 0},

    {"blank LRNID", {{LRNID, ""}}, LRNID, {}, 33329},
    {"thirteen zeros", {{LRNID, "0000000000000"}}, LRNID, {}, 33330},
    {"thirteen zeros, 33330 ignored", {{LRNID, "0000000000000"}}, LRNID, {33330}, 0},
    {"wrong check digit", {{LRNID, "1234567890127"}}, LRNID, {}, 33335},
    {"XX prefix", {{LRNID, "XX12345678907"}}, LRNID, {}, 0},
    {"X in second place", {{LRNID, "1X12345678906"}}, LRNID, {}, 0},
    {"X in third place", {{LRNID, "12X4567890129"}}, LRNID, {}, 33335},
    {"lower-case x", {{LRNID, "xX12345678907"}}, LRNID, {}, 33335},
    {"short LRNID", {{LRNID, "123456789012"}}, LRNID, {}, 33335},

    {"blank METHOD", {{METHOD, ""}}, METHOD, {}, 33331},
    {"METHOD 0", {{METHOD, "0"}}, METHOD, {}, 33332},
    {"METHOD 10", {{METHOD, "10"}}, METHOD, {}, 33332},
    {"METHOD 9", {{METHOD, "9"}}, METHOD, {}, 0},

    {"blank EMPCIR", {{EMPCIR, ""}}, EMPCIR, {}, 33333},
    {"unlisted EMPCIR", {{EMPCIR, "04"}}, EMPCIR, {}, 33334},
    {"unlisted EMPCIR, 33334 ignored", {{EMPCIR, "04"}, {METHOD, "8"}}, EMPCIR, {33334}, 33336},
    {"METHOD 8, EMPCIR 01", {{METHOD, "8"}}, EMPCIR, {}, 33336},
    {"METHOD 9, EMPCIR 01", {{METHOD, "9"}}, EMPCIR, {}, 33336},
    {"METHOD 8, EMPCIR XX", {{METHOD, "8"}, {EMPCIR, "XX"}}, EMPCIR, {}, 0},
    {"METHOD 5, EMPCIR XX", {{METHOD, "5"}, {EMPCIR, "XX"}}, EMPCIR, {}, 33337},
    {"METHOD 0, EMPCIR XX", {{METHOD, "0"}, {EMPCIR, "XX"}}, EMPCIR, {}, 0},
    {"METHOD 0, EMPCIR 01", {{METHOD, "0"}}, EMPCIR, {}, 0},
    {"METHOD ' 8', EMPCIR 01", {{METHOD, " 8"}}, EMPCIR, {}, 0},
    {"METHOD ' 5', EMPCIR XX", {{METHOD, " 5"}, {EMPCIR, "XX"}}, EMPCIR, {}, 0},

    {"blank MODSTUDY", {{MODSTUDY, ""}}, MODSTUDY, {}, 33338},
    {"unlisted MODSTUDY", {{MODSTUDY, "4"}}, MODSTUDY, {}, 33339},
    {"lower-case x", {{MODSTUDY, "x"}, {METHOD, "8"}}, MODSTUDY, {}, 33339},
    {"METHOD 8, MODSTUDY 2", {{METHOD, "8"}}, MODSTUDY, {}, 33340},
    {"METHOD 8, MODSTUDY X", {{METHOD, "8"}, {MODSTUDY, "X"}}, MODSTUDY, {}, 0},
    {"METHOD 5, MODSTUDY X", {{METHOD, "5"}, {MODSTUDY, "X"}}, MODSTUDY, {}, 33341},
    {"METHOD 0, MODSTUDY X", {{METHOD, "0"}, {MODSTUDY, "X"}}, MODSTUDY, {}, 0},
    {"EMPCIR 01, MODSTUDY 1", {{METHOD, "2"}, {MODSTUDY, "1"}}, MODSTUDY, {}, 33497},
    {"EMPCIR 02, MODSTUDY 1", {{EMPCIR, "02"}, {MODSTUDY, "1"}}, MODSTUDY, {}, 0},
    {"METHOD 8 first", {{METHOD, "8"}, {MODSTUDY, "1"}}, MODSTUDY, {}, 33340},
    {"METHOD 9, 33340 ignored", {{METHOD, "9"}, {MODSTUDY, "1"}}, MODSTUDY, {33340}, 33497},
};

// A row gives a label, the fields changed in the fixture record, the field judged, the rules
// ignored and the number expected, 0 where no rule is reported. Fields a row leaves out keep their
// fixture values, so "METHOD 8, EMPCIR 01" sets only METHOD. The ignored rules show what comes
// next in order: a blank RECID gives 33326, and 33548 once that is ignored, while thirteen zeros
// with 33330 ignored give 0, not 33335. METHOD 9 with MODSTUDY 1 breaks two rules, so ignoring
// 33340 brings out 33497, which rests on the fixture's EMPCIR 01. Changing the fixture's METHOD,
// EMPCIR or MODSTUDY can therefore alter these results.
TEST(IdentityRules, ReportTheFirstRuleBrokenAndNotIgnored) { test::expect_rule_cases(cases); }

}  // namespace
}  // namespace kavlo
