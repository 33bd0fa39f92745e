// The rules of fields 33 to 46 and 63: further study, the SECINT1 flag and the two
// fixed fields. The seven-member SECINT group's own rules are tried with the
// families' (family_rules_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/protocol.h"
#include "unit/support.h"

namespace kavlo {
namespace {

// The fixture record holds METHOD 1, EMPCIR 01, MODSTUDY 2, NATSTUDY 1, PROFSOCT
// XXXXX, INSTPROV 4001, TYPEQUAL 01, the SECINT flags 0 but SECINT8 X, EMPPAID X
// and FUNDSTDY 1. The fixture lists give INSTID 1234, 0001, 0002 and 4921, and
// PROFSOCT 24230 and 11120 but not XXXXX.
TEST(FurtherStudyRules, ReportTheFirstRuleBrokenAndNotIgnored) {
    // Each row gives a label, the values laid over the fixture record, the field checked, the rule
    // numbers ignored and the number expected, with 0 for a pass. A label may name a value the row
    // doesn't set: "NATSTUDY 1, METHOD 8" sets only METHOD and takes the 1 from the fixture, so a
    // change there changes what such rows test. Ignoring a number lets a later rule show: SECINT1
    // 1 with METHOD 8, EMPCIR 10 and MODSTUDY 3 breaks three rules and yields 33422, then 33555,
    // then 33556, then 0 as each is ignored in turn.
    const test::RuleCase cases[] = {
        {"blank NATSTUDY", {{NATSTUDY, ""}}, NATSTUDY, {}, 33402},
        {"blank NATSTUDY, METHOD 8", {{NATSTUDY, ""}, {METHOD, "8"}}, NATSTUDY, {}, 33402},
        {"blank NATSTUDY, 33402 ignored", {{NATSTUDY, ""}}, NATSTUDY, {33402}, 33403},
        {"NATSTUDY 5", {{NATSTUDY, "5"}}, NATSTUDY, {}, 33403},
        {"NATSTUDY x, METHOD 8", {{NATSTUDY, "x"}, {METHOD, "8"}}, NATSTUDY, {}, 33403},
        {"NATSTUDY 1, METHOD 8", {{METHOD, "8"}}, NATSTUDY, {}, 33404},
        {"NATSTUDY 1, METHOD 8, MODSTUDY 3, 33404 ignored", {{METHOD, "8"}, {MODSTUDY, "3"}},
         NATSTUDY, {33404}, 33406},
        {"NATSTUDY X, MODSTUDY 1", {{NATSTUDY, "X"}, {MODSTUDY, "1"}}, NATSTUDY, {}, 33405},
        {"NATSTUDY 2, MODSTUDY 3", {{NATSTUDY, "2"}, {MODSTUDY, "3"}}, NATSTUDY, {}, 33406},
        {"NATSTUDY X, MODSTUDY 3", {{NATSTUDY, "X"}, {MODSTUDY, "3"}}, NATSTUDY, {}, 0},
        {"NATSTUDY X, MODSTUDY ' 1'", {{NATSTUDY, "X"}, {MODSTUDY, " 1"}}, NATSTUDY, {}, 0},
        {"NATSTUDY 2, MODSTUDY 03", {{NATSTUDY, "2"}, {MODSTUDY, "03"}}, NATSTUDY, {}, 0},

        {"blank PROFSOCT", {{PROFSOCT, ""}}, PROFSOCT, {}, 33407},
        {"PROFSOCT xxxxx", {{PROFSOCT, "xxxxx"}}, PROFSOCT, {}, 33408},
        {"PROFSOCT XXXX", {{PROFSOCT, "XXXX"}}, PROFSOCT, {}, 33408},
        {"PROFSOCT '24230 '", {{PROFSOCT, "24230 "}}, PROFSOCT, {}, 33408},
        {"PROFSOCT XXXXX, MODSTUDY 1", {{MODSTUDY, "1"}}, PROFSOCT, {}, 0},
        {"PROFSOCT 24230, METHOD 9", {{PROFSOCT, "24230"}, {METHOD, "9"}}, PROFSOCT, {}, 33409},
        {"PROFSOCT 24230, MODSTUDY 3", {{PROFSOCT, "24230"}, {MODSTUDY, "3"}}, PROFSOCT, {},
         33410},
        {"PROFSOCT XXXXX, METHOD 9, MODSTUDY 3", {{METHOD, "9"}, {MODSTUDY, "3"}}, PROFSOCT, {},
         0},

        {"blank INSTPROV", {{INSTPROV, ""}}, INSTPROV, {}, 33411},
        {"blank INSTPROV, 33411 ignored", {{INSTPROV, ""}}, INSTPROV, {33411}, 33412},
        {"INSTPROV 1234, only INSTID's", {{INSTPROV, "1234"}}, INSTPROV, {}, 0},
        {"INSTPROV 0003, in neither list", {{INSTPROV, "0003"}}, INSTPROV, {}, 33412},
        {"INSTPROV 12345, INSTID's at width", {{INSTPROV, "12345"}}, INSTPROV, {}, 0},
        {"INSTPROV 40011, its own at width", {{INSTPROV, "40011"}}, INSTPROV, {}, 33412},
        {"INSTPROV 123, a prefix of INSTID's", {{INSTPROV, "123"}}, INSTPROV, {}, 33412},
        {"INSTPROV 4001, METHOD 8", {{METHOD, "8"}}, INSTPROV, {}, 33413},
        {"INSTPROV XXXX, METHOD 8", {{INSTPROV, "XXXX"}, {METHOD, "8"}}, INSTPROV, {}, 0},
        {"INSTPROV 1234, MODSTUDY 3", {{INSTPROV, "1234"}, {MODSTUDY, "3"}}, INSTPROV, {}, 33414},
        {"INSTPROV XXXX, MODSTUDY 1", {{INSTPROV, "XXXX"}, {MODSTUDY, "1"}}, INSTPROV, {}, 0},

        {"blank TYPEQUAL", {{TYPEQUAL, ""}}, TYPEQUAL, {}, 33415},
        {"TYPEQUAL 1", {{TYPEQUAL, "1"}}, TYPEQUAL, {}, 33416},
        {"TYPEQUAL 01, METHOD 8", {{METHOD, "8"}}, TYPEQUAL, {}, 33417},
        {"TYPEQUAL XX, MODSTUDY 1", {{TYPEQUAL, "XX"}, {MODSTUDY, "1"}}, TYPEQUAL, {}, 33418},
        {"TYPEQUAL 01, MODSTUDY 3", {{MODSTUDY, "3"}}, TYPEQUAL, {}, 33419},
        {"TYPEQUAL XX, METHOD 8, MODSTUDY 3", {{TYPEQUAL, "XX"}, {METHOD, "8"}, {MODSTUDY, "3"}},
         TYPEQUAL, {}, 0},

        {"blank SECINT1", {{SECINT1, ""}}, SECINT1, {}, 33420},
        {"SECINT1 2", {{SECINT1, "2"}}, SECINT1, {}, 33421},
        {"SECINT1 1, METHOD 3", {{SECINT1, "1"}, {METHOD, "3"}}, SECINT1, {}, 33422},
        {"SECINT1 1, METHOD 6", {{SECINT1, "1"}, {METHOD, "6"}}, SECINT1, {}, 0},
        {"SECINT1 0, EMPCIR 10", {{EMPCIR, "10"}}, SECINT1, {}, 33555},
        {"SECINT1 0, EMPCIR 15", {{EMPCIR, "15"}}, SECINT1, {}, 0},
        {"SECINT1 0, MODSTUDY 3", {{MODSTUDY, "3"}}, SECINT1, {}, 33556},
        {"SECINT1 X, MODSTUDY 2, METHOD 5, EMPCIR 15", {{SECINT1, "X"}, {METHOD, "5"},
         {EMPCIR, "15"}}, SECINT1, {}, 33558},
        {"SECINT1 X, MODSTUDY 2, METHOD 5, EMPCIR 04", {{SECINT1, "X"}, {METHOD, "5"},
         {EMPCIR, "04"}}, SECINT1, {}, 0},
        {"SECINT1 X, MODSTUDY 2, METHOD 6, EMPCIR 01", {{SECINT1, "X"}, {METHOD, "6"}}, SECINT1,
         {}, 0},
        {"SECINT1 X, MODSTUDY 3, METHOD 1, EMPCIR 01", {{SECINT1, "X"}, {MODSTUDY, "3"}},
         SECINT1, {}, 0},
        {"SECINT1 1, METHOD 8, EMPCIR 10, MODSTUDY 3",
         {{SECINT1, "1"}, {METHOD, "8"}, {EMPCIR, "10"}, {MODSTUDY, "3"}}, SECINT1, {}, 33422},
        {"the same, 33422 ignored", {{SECINT1, "1"}, {METHOD, "8"}, {EMPCIR, "10"},
         {MODSTUDY, "3"}}, SECINT1, {33422}, 33555},
        {"the same, 33422 and 33555 ignored", {{SECINT1, "1"}, {METHOD, "8"}, {EMPCIR, "10"},
         {MODSTUDY, "3"}}, SECINT1, {33422, 33555}, 33556},
        {"the same, all three ignored", {{SECINT1, "1"}, {METHOD, "8"}, {EMPCIR, "10"},
         {MODSTUDY, "3"}}, SECINT1, {33422, 33555, 33556}, 0},

        {"blank FUNDSTDY", {{FUNDSTDY, ""}}, FUNDSTDY, {}, 33452},
        {"FUNDSTDY 3", {{FUNDSTDY, "3"}}, FUNDSTDY, {}, 33453},
        {"FUNDSTDY 1, METHOD 9", {{METHOD, "9"}}, FUNDSTDY, {}, 33454},
        {"FUNDSTDY 1, MODSTUDY 3", {{MODSTUDY, "3"}}, FUNDSTDY, {}, 33455},
        {"FUNDSTDY X, MODSTUDY 1", {{FUNDSTDY, "X"}, {MODSTUDY, "1"}}, FUNDSTDY, {}, 0},
    };
    test::expect_rule_cases(cases);
}

// Order 2 of PROFSOCT decides by the list, except for XXXXX.
TEST(FurtherStudyRules, ProfsoctTakesXXXXXByNameAndAnythingElseFromItsList) {
    // A kit of its own, because codes are added to its PROFSOCT list below.
    test::Kit kit;
    kit.load_fixture_lists();
    // The premise of the test: with XXXXX on the list, its pass below would not show that it is
    // taken by name.
    ASSERT_EQ(lookup_valid_entry(kit.refs.valid_entries[PROFSOCT], "XXXXX"), 0);
    // The table above has both of these refused with 33408. Once listed they must pass, which
    // shows that the list alone decided against them and not their case or length.
    kit.add_codes(PROFSOCT, {"xxxxx", "XXXX"});
    for (const char* code : {"XXXXX", "xxxxx", "XXXX", "11120"}) {
        // Only PROFSOCT changes, so METHOD stays 1 and MODSTUDY 2, and neither 33409 nor 33410 can
        // hide what the list decides.
        const test::Line line(test::csv_record({{PROFSOCT, code}}));
        EXPECT_EQ(test::check_field(kit, line.record(), PROFSOCT).rule, 0u) << code;
    }
}

// INSTPROV reads INSTID's list, never INSTID's value.
TEST(FurtherStudyRules, InstprovReadsInstidsListNotItsValue) {
    // In the first row 0001 passes by being on INSTID's list although the record's INSTID is 4921.
    // In the second, 49212 passes on its first four characters, 4921, with INSTID blank. In the
    // third, INSTPROV equals the record's INSTID and still fails, since 0003 is on neither list.
    const test::RuleCase cases[] = {
        {"0001, INSTID 4921", {{INSTPROV, "0001"}, {INSTID, "4921"}}, INSTPROV, {}, 0},
        {"49212, INSTID blank", {{INSTPROV, "49212"}, {INSTID, ""}}, INSTPROV, {}, 0},
        {"0003, INSTID 0003", {{INSTPROV, "0003"}, {INSTID, "0003"}}, INSTPROV, {}, 33412},
    };
    test::expect_rule_cases(cases);
}

// SECINT8 and EMPPAID hold X whatever the record says.
TEST(FurtherStudyRules, FixedFieldsMustHoldX) {
    // Each fixed field has a single number for every wrong value, where the fields above have one
    // for a blank and another for an unlisted code.
    const std::pair<unsigned, std::uint32_t> fixed[] = {{SECINT8, 33447}, {EMPPAID, 33451}};
    std::vector<test::RuleCase> cases;
    for (const auto& [field, rule] : fixed) {
        // A blank, the wrong case, an X too many and another flag's ordinary value: only exactly
        // one capital X will do.
        for (const char* value : {"", "x", "XX", "0"})
            cases.push_back({std::string("<") + value + ">", {{field, value}}, field, {}, rule});
        // With its one rule ignored the field has nothing left to report, so even a blank passes.
        cases.push_back({"blank, the rule ignored", {{field, ""}}, field, {rule}, 0});
        // The field isn't overridden here and keeps the fixture's X. METHOD 8 and MODSTUDY 3 each
        // make NATSTUDY 1 fail, but must not turn a fixed X into an error.
        cases.push_back({"X, METHOD 8, MODSTUDY 3", {{METHOD, "8"}, {MODSTUDY, "3"}}, field, {}, 0});
        // The same record makes SECINT2, left at 0, fail with 33534; a fixed field must stay out
        // of that.
        cases.push_back({"X, METHOD 6, SECINT9 X", {{METHOD, "6"}, {SECINT9, "X"}}, field, {}, 0});
    }
    test::expect_rule_cases(cases);
}

// SECINT1 and SECINT8 are no members of the SECINT group: SECINT8 always holds X and
// affects nothing, nor does SECINT1's X.
TEST(FurtherStudyRules, Secint1AndSecint8StandOutsideTheGroup) {
    std::vector<test::RuleCase> cases;
    // The METHOD codes under which the SECINT members must be X together; under the others the
    // group rule would not be tried at all.
    for (const char* method : {"6", "7"}) {
        const std::string under = std::string("METHOD ") + method;
        // The seven members, with 1 and 8 left out. Each takes a turn both as the one holding X
        // and as the one checked.
        for (unsigned member : {SECINT2, SECINT3, SECINT4, SECINT5, SECINT6, SECINT7, SECINT9}) {
            const std::string x = under + ", " + field_table[member].name + " X";
            // SECINT1 keeps the fixture's 0 here, so it would fail if a member's X bound it as it
            // binds the other members.
            cases.push_back({x, {{METHOD, method}, {member, "X"}}, SECINT1, {}, 0});
            cases.push_back({x, {{METHOD, method}, {member, "X"}}, SECINT8, {}, 0});
            // The member stays 0 while SECINT1 is X and the fixture's SECINT8 is X as well. A pass
            // therefore shows that neither of them counts as an X in the group.
            cases.push_back({under + ", SECINT1 X", {{METHOD, method}, {SECINT1, "X"}}, member, {}, 0});
        }
    }
    test::expect_rule_cases(cases);
}

// Messages whose spacing and stops differ from their neighbours'; a reported rule
// leaves its message in the buffer.
TEST(FurtherStudyRules, ReportedMessagesAreKeptVerbatim) {
    // The texts are compared to the character, so the double spaces in 33558 and 33534 and the
    // missing full stops in 33403 and 33555 must stay. Adjacent literals are joined as they stand,
    // which makes a space at the end of a piece part of the message.
    const struct {
        test::Overrides values;
        unsigned field;
        std::uint32_t rule;
        const char* message;
    } cases[] = {
        {{{NATSTUDY, "5"}}, NATSTUDY, 33403, "This field must contain a valid code (1-4 or X)"},
        {{{EMPCIR, "10"}}, SECINT1, 33555,
         "If EMPCIR is coded (10-14 or 16-17) this field must be coded X"},
        {{{SECINT1, "X"}}, SECINT1, 33558,
         "If MODSTUDY is coded (1 or 2) and METHOD is coded (1, 2 or 5)  and EMPCIR is coded "
         "(01-03 or 15) this field should NOT be coded X."},
        {{{METHOD, "6"}, {SECINT9, "X"}}, SECINT2, 33534,
         "If METHOD is coded (6 or 7) this field must be coded X if any of  SECINT3, SECINT4, "
         "SECINT5, SECINT6, SECINT7 or SECINT9 are coded X."},
        {{{METHOD, "6"}, {SECINT2, "X"}}, SECINT9, 33661,
         "If METHOD is coded (6 or 7) this field must be coded X if any of SECINT2, SECINT3, "
         "SECINT4, SECINT5, SECINT6 or SECINT7 are coded X."},
        {{{INSTPROV, "0003"}}, INSTPROV, 33412,
         "This field must contain a valid code (see coding manual), 4921, 4001, 4002, 4003, 4004 "
         "or XXXX."},
    };
    for (const auto& c : cases) {
        // Fields not named in a case come from the fixture: the 33558 case sets only SECINT1 to X
        // and relies on METHOD 1, EMPCIR 01 and MODSTUDY 2 to break the rule.
        const Outcome outcome = test::field_result(c.field, c.values);
        EXPECT_EQ(outcome.rule, c.rule);
        // Compares the characters, not the pointers, and prints the rule number because the cases
        // carry no label. The check above doesn't stop the test, so a wrong number still shows its
        // message here.
        EXPECT_STREQ(outcome.message, c.message) << c.rule;
    }
}

}  // namespace
}  // namespace kavlo
