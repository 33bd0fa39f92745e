// The rules of fields 50 to 58: INTENT, EMPCRSE, those of the EMSPNS flags that read
// EMPCRSE, APRJAN and NHSORG. The five-member EMSPNS family's own rules are tried
// with the other families' (family_rules_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "rules/protocol.h"
#include "unit/support.h"

namespace kavlo {
namespace {

// The fixture record holds METHOD 1, EMPCIR 01, INTENT 1, EMPCRSE 1, every EMSPNS
// flag 0, APRJAN 1 and NHSORG 2.
TEST(SponsorshipRules, ReportTheFirstRuleBrokenAndNotIgnored) {
    // The label spells out values that the fixture may already supply, so a row overrides only
    // what differs: "METHOD 8, INTENT 1" sets METHOD alone. Rows that ignore a rule show what
    // comes next in order. A blank INTENT gives 33469, and with that ignored 33470, so the blank
    // breaks both and the lower number has to be tried first. A row expecting 0 also pins the
    // severity to SEV_NONE.
    const test::RuleCase cases[] = {
        {"blank INTENT", {{INTENT, ""}}, INTENT, {}, 33469},
        {"blank INTENT, 33469 ignored", {{INTENT, ""}}, INTENT, {33469}, 33470},
        {"unlisted INTENT", {{INTENT, "4"}}, INTENT, {}, 33470},
        {"METHOD 8, INTENT 1", {{METHOD, "8"}}, INTENT, {}, 33471},
        {"METHOD 9, INTENT X", {{METHOD, "9"}, {INTENT, "X"}}, INTENT, {}, 0},
        {"METHOD 3, INTENT 1", {{METHOD, "3"}}, INTENT, {}, 0},

        {"blank EMPCRSE", {{EMPCRSE, ""}}, EMPCRSE, {}, 33472},
        {"unlisted EMPCRSE", {{EMPCRSE, "2"}}, EMPCRSE, {}, 33473},
        {"METHOD 3, EMPCRSE 1", {{METHOD, "3"}}, EMPCRSE, {}, 33474},
        {"METHOD 4, EMPCRSE 0", {{METHOD, "4"}, {EMPCRSE, "0"}}, EMPCRSE, {}, 33474},
        {"METHOD 8, EMPCRSE X", {{METHOD, "8"}, {EMPCRSE, "X"}}, EMPCRSE, {}, 0},
        {"METHOD 5, EMPCRSE 1", {{METHOD, "5"}}, EMPCRSE, {}, 0},

        {"METHOD 1, EMSPNS3 X, EMSPNS1 0", {{EMSPNS3, "X"}}, EMSPNS1, {}, 33543},
        {"METHOD 1, EMSPNS3 X, EMSPNS1 X", {{EMSPNS3, "X"}, {EMSPNS1, "X"}}, EMSPNS1, {}, 0},
        {"METHOD 3, EMSPNS3 X, EMSPNS1 0", {{METHOD, "3"}, {EMSPNS3, "X"}}, EMSPNS1, {}, 33477},
        {"METHOD 3, 33477 ignored", {{METHOD, "3"}, {EMSPNS3, "X"}}, EMSPNS1, {33477}, 0},
        {"METHOD 8, EMSPNS1 1", {{METHOD, "8"}, {EMSPNS1, "1"}}, EMSPNS1, {}, 33477},
        {"METHOD 8, EMSPNS1 1, EMPCRSE 0, 33477 ignored",
         {{METHOD, "8"}, {EMSPNS1, "1"}, {EMSPNS2, "X"}, {EMPCRSE, "0"}}, EMSPNS1, {33477}, 33621},
        {"METHOD 1, EMSPNS3 X, EMPCRSE 0, 33543 ignored", {{EMSPNS3, "X"}, {EMPCRSE, "0"}},
         EMSPNS1, {33543}, 33621},
        {"METHOD 0, EMSPNS3 X", {{METHOD, "0"}, {EMSPNS3, "X"}}, EMSPNS1, {}, 0},
        {"METHOD 1, EMSPNS3 x", {{EMSPNS3, "x"}}, EMSPNS1, {}, 0},
        {"EMPCRSE 0, EMSPNS1 X", {{EMPCRSE, "0"}, {EMSPNS1, "X"}}, EMSPNS1, {}, 0},
        {"EMPCRSE X, EMSPNS1 0", {{EMPCRSE, "X"}}, EMSPNS1, {}, 0},

        {"blank APRJAN", {{APRJAN, ""}}, APRJAN, {}, 33626},
        {"APRJAN X", {{APRJAN, "X"}}, APRJAN, {}, 33627},
        {"METHOD 8, APRJAN 2", {{METHOD, "8"}, {APRJAN, "2"}}, APRJAN, {}, 0},
        {"EMPCIR 10, APRJAN 1", {{EMPCIR, "10"}}, APRJAN, {}, 0},

        {"blank NHSORG", {{NHSORG, ""}}, NHSORG, {}, 33628},
        {"unlisted NHSORG", {{NHSORG, "3"}}, NHSORG, {}, 33629},
        {"METHOD 9, EMPCIR 10, NHSORG 1", {{METHOD, "9"}, {EMPCIR, "10"}, {NHSORG, "1"}}, NHSORG,
         {}, 33630},
        {"the same, 33630 ignored", {{METHOD, "9"}, {EMPCIR, "10"}, {NHSORG, "1"}}, NHSORG,
         {33630}, 33631},
        {"METHOD 2, EMPCIR 16, NHSORG 1", {{METHOD, "2"}, {EMPCIR, "16"}, {NHSORG, "1"}}, NHSORG,
         {}, 33631},
        {"METHOD 2, EMPCIR 15, NHSORG 1", {{METHOD, "2"}, {EMPCIR, "15"}, {NHSORG, "1"}}, NHSORG,
         {}, 0},
        {"EMPCIR 10, NHSORG X", {{EMPCIR, "10"}, {NHSORG, "X"}}, NHSORG, {}, 0},
        {"EMPCIR 01, NHSORG X", {{NHSORG, "X"}}, NHSORG, {}, 0},
    };
    // Each row gets a kit of its own, so a rule ignored in one row still counts in the next.
    test::expect_rule_cases(cases);
}

// Messages worded unlike their neighbours': NHSORG's, the course warning of every
// flag, and the family rule's opening, which only EMSPNS1's has with a comma after "2".
TEST(SponsorshipRules, MessagesAsWorded) {
    // Unlike RuleCase, these rows carry the message text and no ignore list, so the rule named
    // must be the first one broken. The second row leaves NHSORG at 2 and EMPCIR at 01, so METHOD
    // 8 alone brings out 33630.
    const struct {
        test::Overrides values;
        unsigned field;
        std::uint32_t rule;
        const char* message;
    } cases[] = {
        {{{NHSORG, "3"}}, NHSORG, 33629, "This field must contain a valid code (1, 2, 8 or X)"},
        {{{METHOD, "8"}}, NHSORG, 33630, "If METHOD is (8 or 9) this field must be coded X."},
    };
    for (const auto& c : cases) {
        // The kit and lookup behind this outcome are gone once the call returns, so the message
        // has to point at text that outlives them.
        const Outcome outcome = test::field_result(c.field, c.values);
        EXPECT_EQ(outcome.rule, c.rule);
        // Compares the characters, where EXPECT_EQ would compare the two pointers.
        EXPECT_STREQ(outcome.message, c.message) << c.rule;
    }
    for (unsigned flag : {EMSPNS1, EMSPNS2, EMSPNS3, EMSPNS4, EMSPNS5}) {
        // The X must sit on another flag than the one asked. The flag itself then stays 0 beside
        // an X under METHOD 1, which is how EMSPNS1 breaks 33543 in the cases above.
        const unsigned other = flag == EMSPNS1 ? EMSPNS2 : EMSPNS1;
        const std::string message = test::field_result(flag, {{other, "X"}}).message;
        const char* opening = flag == EMSPNS1 ? "If METHOD is coded (1, 2, or 5-7) " : "If METHOD is coded (1, 2 or 5-7) ";
        // With a start position of 0, rfind can match only at the very beginning, so 0 means the
        // message opens this way and anything else gives npos. The wording after the opening is
        // not compared.
        EXPECT_EQ(message.rfind(opening, 0), 0u) << message;
        // All five flags stay 0 here, so no X sets off the family rule and the course warning is
        // reached without ignoring anything.
        EXPECT_STREQ(test::field_result(flag, {{EMPCRSE, "0"}}).message,
                     "If EMPCRSE is coded 0, this field should be coded X.")
            << field_table[flag].name;
    }
}

}  // namespace
}  // namespace kavlo
