// The rules of fields 33 to 46 and 63: further study, the SECINT1 flag and the
// seven-member SECINT group, and the two fixed fields.
#include <gtest/gtest.h>

#include "rules/protocol.h"
#include "rules/rule_sets.h"
#include "unit/support.h"

namespace kavlo {
namespace {

constexpr unsigned GROUP[] = {SECINT2, SECINT3, SECINT4, SECINT5, SECINT6, SECINT7, SECINT9};

// Each member's numbers by the condition that reports them, named by their order
// in SECINT2.
struct Member {
    unsigned field;
    std::uint32_t empty, list, method, modstudy, forbidding, group;
};

constexpr Member members[] = {
    {SECINT2, 33423, 33424, 33425, 33426, 33527, 33534},
    {SECINT3, 33427, 33428, 33429, 33430, 33528, 33535},
    {SECINT4, 33431, 33432, 33433, 33434, 33529, 33536},
    {SECINT5, 33435, 33436, 33437, 33438, 33530, 33537},
    {SECINT6, 33439, 33440, 33441, 33442, 33531, 33538},
    {SECINT7, 33443, 33444, 33445, 33446, 33532, 33539},
    {SECINT9, 33656, 33657, 33658, 33659, 33660, 33661},
};

// The fixture record holds METHOD 1, EMPCIR 01, MODSTUDY 2, NATSTUDY 1, PROFSOCT
// XXXXX, INSTPROV 4001, TYPEQUAL 01, the SECINT flags 0 but SECINT8 X, EMPPAID X
// and FUNDSTDY 1. The fixture lists give INSTID 1234, 0001, 0002 and 4921, and
// PROFSOCT 24230 and 11120 but not XXXXX.
TEST(FurtherStudyRules, ReportTheFirstRuleBrokenAndNotIgnored) {
    const test::RuleCaseWithSeverity cases[] = {
        {"blank NATSTUDY", {{NATSTUDY, ""}}, NATSTUDY, {}, 33402, SEV_ERROR},
        {"blank NATSTUDY, METHOD 8", {{NATSTUDY, ""}, {METHOD, "8"}}, NATSTUDY, {}, 33402,
         SEV_ERROR},
        {"blank NATSTUDY, 33402 ignored", {{NATSTUDY, ""}}, NATSTUDY, {33402}, 33403, SEV_ERROR},
        {"NATSTUDY 5", {{NATSTUDY, "5"}}, NATSTUDY, {}, 33403, SEV_ERROR},
        {"NATSTUDY x, METHOD 8", {{NATSTUDY, "x"}, {METHOD, "8"}}, NATSTUDY, {}, 33403,
         SEV_ERROR},
        {"NATSTUDY 1, METHOD 8", {{METHOD, "8"}}, NATSTUDY, {}, 33404, SEV_ERROR},
        {"NATSTUDY 1, METHOD 8, MODSTUDY 3, 33404 ignored", {{METHOD, "8"}, {MODSTUDY, "3"}},
         NATSTUDY, {33404}, 33406, SEV_ERROR},
        {"NATSTUDY X, MODSTUDY 1", {{NATSTUDY, "X"}, {MODSTUDY, "1"}}, NATSTUDY, {}, 33405,
         SEV_ERROR},
        {"NATSTUDY 2, MODSTUDY 3", {{NATSTUDY, "2"}, {MODSTUDY, "3"}}, NATSTUDY, {}, 33406,
         SEV_ERROR},
        {"NATSTUDY X, MODSTUDY 3", {{NATSTUDY, "X"}, {MODSTUDY, "3"}}, NATSTUDY, {}, 0, SEV_NONE},
        {"NATSTUDY X, MODSTUDY ' 1'", {{NATSTUDY, "X"}, {MODSTUDY, " 1"}}, NATSTUDY, {}, 0,
         SEV_NONE},
        {"NATSTUDY 2, MODSTUDY 03", {{NATSTUDY, "2"}, {MODSTUDY, "03"}}, NATSTUDY, {}, 0,
         SEV_NONE},

        {"blank PROFSOCT", {{PROFSOCT, ""}}, PROFSOCT, {}, 33407, SEV_ERROR},
        {"PROFSOCT xxxxx", {{PROFSOCT, "xxxxx"}}, PROFSOCT, {}, 33408, SEV_ERROR},
        {"PROFSOCT XXXX", {{PROFSOCT, "XXXX"}}, PROFSOCT, {}, 33408, SEV_ERROR},
        {"PROFSOCT '24230 '", {{PROFSOCT, "24230 "}}, PROFSOCT, {}, 33408, SEV_ERROR},
        {"PROFSOCT XXXXX, MODSTUDY 1", {{MODSTUDY, "1"}}, PROFSOCT, {}, 0, SEV_NONE},
        {"PROFSOCT 24230, METHOD 9", {{PROFSOCT, "24230"}, {METHOD, "9"}}, PROFSOCT, {}, 33409,
         SEV_ERROR},
        {"PROFSOCT 24230, MODSTUDY 3", {{PROFSOCT, "24230"}, {MODSTUDY, "3"}}, PROFSOCT, {},
         33410, SEV_ERROR},
        {"PROFSOCT XXXXX, METHOD 9, MODSTUDY 3", {{METHOD, "9"}, {MODSTUDY, "3"}}, PROFSOCT, {},
         0, SEV_NONE},

        {"blank INSTPROV", {{INSTPROV, ""}}, INSTPROV, {}, 33411, SEV_ERROR},
        {"blank INSTPROV, 33411 ignored", {{INSTPROV, ""}}, INSTPROV, {33411}, 33412, SEV_ERROR},
        {"INSTPROV 1234, only INSTID's", {{INSTPROV, "1234"}}, INSTPROV, {}, 0, SEV_NONE},
        {"INSTPROV 0003, in neither list", {{INSTPROV, "0003"}}, INSTPROV, {}, 33412, SEV_ERROR},
        {"INSTPROV 12345, INSTID's at width", {{INSTPROV, "12345"}}, INSTPROV, {}, 0, SEV_NONE},
        {"INSTPROV 40011, its own at width", {{INSTPROV, "40011"}}, INSTPROV, {}, 33412,
         SEV_ERROR},
        {"INSTPROV 123, a prefix of INSTID's", {{INSTPROV, "123"}}, INSTPROV, {}, 33412,
         SEV_ERROR},
        {"INSTPROV 4001, METHOD 8", {{METHOD, "8"}}, INSTPROV, {}, 33413, SEV_ERROR},
        {"INSTPROV XXXX, METHOD 8", {{INSTPROV, "XXXX"}, {METHOD, "8"}}, INSTPROV, {}, 0,
         SEV_NONE},
        {"INSTPROV 1234, MODSTUDY 3", {{INSTPROV, "1234"}, {MODSTUDY, "3"}}, INSTPROV, {}, 33414,
         SEV_ERROR},
        {"INSTPROV XXXX, MODSTUDY 1", {{INSTPROV, "XXXX"}, {MODSTUDY, "1"}}, INSTPROV, {}, 0,
         SEV_NONE},

        {"blank TYPEQUAL", {{TYPEQUAL, ""}}, TYPEQUAL, {}, 33415, SEV_ERROR},
        {"TYPEQUAL 1", {{TYPEQUAL, "1"}}, TYPEQUAL, {}, 33416, SEV_ERROR},
        {"TYPEQUAL 01, METHOD 8", {{METHOD, "8"}}, TYPEQUAL, {}, 33417, SEV_ERROR},
        {"TYPEQUAL XX, MODSTUDY 1", {{TYPEQUAL, "XX"}, {MODSTUDY, "1"}}, TYPEQUAL, {}, 33418,
         SEV_ERROR},
        {"TYPEQUAL 01, MODSTUDY 3", {{MODSTUDY, "3"}}, TYPEQUAL, {}, 33419, SEV_ERROR},
        {"TYPEQUAL XX, METHOD 8, MODSTUDY 3", {{TYPEQUAL, "XX"}, {METHOD, "8"}, {MODSTUDY, "3"}},
         TYPEQUAL, {}, 0, SEV_NONE},

        {"blank SECINT1", {{SECINT1, ""}}, SECINT1, {}, 33420, SEV_ERROR},
        {"SECINT1 2", {{SECINT1, "2"}}, SECINT1, {}, 33421, SEV_ERROR},
        {"SECINT1 1, METHOD 3", {{SECINT1, "1"}, {METHOD, "3"}}, SECINT1, {}, 33422, SEV_ERROR},
        {"SECINT1 1, METHOD 6", {{SECINT1, "1"}, {METHOD, "6"}}, SECINT1, {}, 0, SEV_NONE},
        {"SECINT1 0, EMPCIR 10", {{EMPCIR, "10"}}, SECINT1, {}, 33555, SEV_ERROR},
        {"SECINT1 0, EMPCIR 15", {{EMPCIR, "15"}}, SECINT1, {}, 0, SEV_NONE},
        {"SECINT1 0, MODSTUDY 3", {{MODSTUDY, "3"}}, SECINT1, {}, 33556, SEV_ERROR},
        {"SECINT1 X, MODSTUDY 2, METHOD 5, EMPCIR 15", {{SECINT1, "X"}, {METHOD, "5"},
         {EMPCIR, "15"}}, SECINT1, {}, 33558, SEV_WARNING},
        {"SECINT1 X, MODSTUDY 2, METHOD 5, EMPCIR 04", {{SECINT1, "X"}, {METHOD, "5"},
         {EMPCIR, "04"}}, SECINT1, {}, 0, SEV_NONE},
        {"SECINT1 X, MODSTUDY 2, METHOD 6, EMPCIR 01", {{SECINT1, "X"}, {METHOD, "6"}}, SECINT1,
         {}, 0, SEV_NONE},
        {"SECINT1 X, MODSTUDY 3, METHOD 1, EMPCIR 01", {{SECINT1, "X"}, {MODSTUDY, "3"}},
         SECINT1, {}, 0, SEV_NONE},
        {"SECINT1 1, METHOD 8, EMPCIR 10, MODSTUDY 3",
         {{SECINT1, "1"}, {METHOD, "8"}, {EMPCIR, "10"}, {MODSTUDY, "3"}}, SECINT1, {}, 33422,
         SEV_ERROR},
        {"the same, 33422 ignored", {{SECINT1, "1"}, {METHOD, "8"}, {EMPCIR, "10"},
         {MODSTUDY, "3"}}, SECINT1, {33422}, 33555, SEV_ERROR},
        {"the same, 33422 and 33555 ignored", {{SECINT1, "1"}, {METHOD, "8"}, {EMPCIR, "10"},
         {MODSTUDY, "3"}}, SECINT1, {33422, 33555}, 33556, SEV_ERROR},
        {"the same, all three ignored", {{SECINT1, "1"}, {METHOD, "8"}, {EMPCIR, "10"},
         {MODSTUDY, "3"}}, SECINT1, {33422, 33555, 33556}, 0, SEV_NONE},

        {"blank FUNDSTDY", {{FUNDSTDY, ""}}, FUNDSTDY, {}, 33452, SEV_ERROR},
        {"FUNDSTDY 3", {{FUNDSTDY, "3"}}, FUNDSTDY, {}, 33453, SEV_ERROR},
        {"FUNDSTDY 1, METHOD 9", {{METHOD, "9"}}, FUNDSTDY, {}, 33454, SEV_ERROR},
        {"FUNDSTDY 1, MODSTUDY 3", {{MODSTUDY, "3"}}, FUNDSTDY, {}, 33455, SEV_ERROR},
        {"FUNDSTDY X, MODSTUDY 1", {{FUNDSTDY, "X"}, {MODSTUDY, "1"}}, FUNDSTDY, {}, 0,
         SEV_NONE},
    };
    test::expect_rule_cases(cases);
}

// Order 2 of PROFSOCT decides by the list, except for XXXXX.
TEST(FurtherStudyRules, ProfsoctTakesXXXXXByNameAndAnythingElseFromItsList) {
    test::Kit kit;
    kit.load_fixture_lists();
    ASSERT_EQ(lookup_valid_entry(kit.refs.valid_entries[PROFSOCT], "XXXXX"), 0);
    kit.add_codes(PROFSOCT, {"xxxxx", "XXXX"});
    for (const char* code : {"XXXXX", "xxxxx", "XXXX", "11120"}) {
        const test::Line line(test::csv_record({{PROFSOCT, code}}));
        EXPECT_EQ(test::check_field(kit, line.record(), PROFSOCT).rule, 0u) << code;
    }
}

// INSTPROV reads INSTID's list, never INSTID's value.
TEST(FurtherStudyRules, InstprovReadsInstidsListNotItsValue) {
    EXPECT_EQ(test::field_outcome(INSTPROV, {{INSTPROV, "0001"}, {INSTID, "4921"}}), 0u);
    EXPECT_EQ(test::field_outcome(INSTPROV, {{INSTPROV, "49212"}, {INSTID, ""}}), 0u);
    EXPECT_EQ(test::field_outcome(INSTPROV, {{INSTPROV, "0003"}, {INSTID, "0003"}}), 33412u);
}

TEST(FurtherStudyRules, FixedFieldsMustHoldX) {
    const std::pair<unsigned, std::uint32_t> fixed[] = {{SECINT8, 33447}, {EMPPAID, 33451}};
    for (const auto& [field, rule] : fixed) {
        SCOPED_TRACE(field_table[field].name);
        for (const char* value : {"", "x", "XX", "0"}) {
            {
                const Outcome outcome = test::field_result(field, {{field, value}});
                EXPECT_EQ(outcome.rule, rule) << value;
                EXPECT_EQ(outcome.severity, SEV_ERROR);
            }
        }
        EXPECT_EQ(test::field_outcome(field, {{field, ""}}, {rule}), 0u);
        EXPECT_EQ(test::field_outcome(field, {{METHOD, "8"}, {MODSTUDY, "3"}}), 0u);
        EXPECT_EQ(test::field_outcome(field, {{METHOD, "6"}, {SECINT9, "X"}}), 0u);
    }
}

TEST(FurtherStudyRules, EachGroupMemberReportsItsOwnNumbers) {
    for (const Member& m : members) {
        const unsigned f = m.field;
        const unsigned other = f == SECINT2 ? SECINT3 : SECINT2;
        SCOPED_TRACE(field_table[f].name);
        EXPECT_EQ(test::field_outcome(f, {{f, ""}}), m.empty);
        EXPECT_EQ(test::field_outcome(f, {{f, ""}}, {m.empty}), m.list);
        EXPECT_EQ(test::field_outcome(f, {{f, "2"}}), m.list);
        EXPECT_EQ(test::field_outcome(f, {{f, "x"}}), m.list);
        EXPECT_EQ(test::field_outcome(f, {{f, "0"}, {METHOD, "4"}}), m.method);
        EXPECT_EQ(test::field_outcome(f, {{f, "0"}, {METHOD, "4"}, {MODSTUDY, "3"}}, {m.method}),
                  m.modstudy);
        EXPECT_EQ(test::field_outcome(f, {{f, "0"}, {MODSTUDY, "3"}}), m.modstudy);
        EXPECT_EQ(test::field_outcome(f, {{f, "X"}, {MODSTUDY, "1"}, {METHOD, "2"}}), m.forbidding);
        EXPECT_EQ(test::field_outcome(f, {{f, "X"}, {MODSTUDY, "1"}, {METHOD, "6"}}), 0u);
        {
            const Outcome outcome = test::field_result(f, {{f, "1"}, {METHOD, "7"}, {other, "X"}});
            EXPECT_EQ(outcome.rule, m.group);
            EXPECT_EQ(outcome.severity, SEV_ERROR);
        }
        EXPECT_EQ(test::field_outcome(f, {{f, "X"}, {METHOD, "3"}}), 0u);
        EXPECT_EQ(test::field_outcome(f, {{f, "X"}, {MODSTUDY, "3"}, {EMPCIR, "10"}}), 0u)
            << "no EMPCIR rule";
    }
}

// Under METHOD 6 or 7 the members are X all together or not at all: with one
// member X, every other member fails its group rule. SECINT1 and SECINT8 are no
// members: SECINT8 always holds X and affects nothing, nor does SECINT1's X.
TEST(FurtherStudyRules, GroupMembersAreXTogether) {
    for (const char* method : {"6", "7"}) {
        for (unsigned x_member : GROUP) {
            for (const Member& m : members) {
                const std::uint32_t expected = m.field == x_member ? 0 : m.group;
                EXPECT_EQ(test::field_outcome(m.field,
                                              {{METHOD, method}, {MODSTUDY, "1"}, {x_member, "X"}}),
                          expected)
                    << field_table[m.field].name << " with " << field_table[x_member].name << " X";
                EXPECT_EQ(test::field_outcome(m.field, {{METHOD, method}, {x_member, "x"}}),
                          m.field == x_member ? m.list : 0)
                    << field_table[m.field].name << " with " << field_table[x_member].name << " x";
            }
            EXPECT_EQ(test::field_outcome(SECINT1, {{METHOD, method}, {x_member, "X"}}), 0u);
            EXPECT_EQ(test::field_outcome(SECINT8, {{METHOD, method}, {x_member, "X"}}), 0u);
        }
        for (const Member& m : members) {
            EXPECT_EQ(test::field_outcome(m.field, {{METHOD, method}}), 0u) << "none X";
            EXPECT_EQ(test::field_outcome(m.field, {{METHOD, method}, {SECINT1, "X"}}), 0u)
                << "SECINT1 X";
            EXPECT_EQ(test::field_outcome(m.field,
                                          {{METHOD, method}, {SECINT2, "X"}, {SECINT3, "X"},
                                           {SECINT4, "X"}, {SECINT5, "X"}, {SECINT6, "X"},
                                           {SECINT7, "X"}, {SECINT9, "X"}}),
                      0u)
                << "all X";
        }
    }
}

// The group rule reads the six other members in field order, and its message names
// exactly those.
TEST(FurtherStudyRules, GroupRuleReadsAndNamesTheSixOthers) {
    for (const Member& m : members)
        test::expect_family_rule_reads_and_names_others(GROUP, m.field, m.group, "SECINT[0-9]+");
    EXPECT_TRUE(secint1_rules.members.empty());
}

// Messages whose spacing and stops differ from their neighbours'; a reported rule
// leaves its message in the buffer.
TEST(FurtherStudyRules, ReportedMessagesAreKeptVerbatim) {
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
        const Outcome outcome = test::field_result(c.field, c.values);
        EXPECT_EQ(outcome.rule, c.rule);
        EXPECT_STREQ(outcome.message, c.message) << c.rule;
    }
}

TEST(FurtherStudyRules, TheFixtureRecordPassesInBothLayouts) {
    test::expect_fixture_record_passes(NATSTUDY, FUNDSTDY, {INPUT_COMMA, INPUT_FIXED});
    test::expect_fixture_record_passes(SECINT9, SECINT9, {INPUT_COMMA, INPUT_FIXED});
}

}  // namespace
}  // namespace kavlo
