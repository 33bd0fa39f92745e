// The four families of like fields (the career flags, the PREVCAT flags, the SECINT
// group and the EMSPNS flags), from one table: each member's rules under its own
// numbers, the members X together or not at all, and the family rule's message
// naming the others.
#include <gtest/gtest.h>

#include <regex>
#include <span>
#include <string>
#include <vector>

#include "rules/protocol.h"
#include "unit/support.h"

namespace kavlo {
namespace {

// A member's rule numbers by what reports them; 0 where its family has no such rule.
struct Member {
    unsigned field;
    std::uint32_t empty, list, method, demanding, forbidding, modstudy, together, no_previous, course;
};
using Number = std::uint32_t Member::*;

// Stands for another member of the family than the one tried.
constexpr unsigned OTHER = FIELD_COUNT;

// A case each member is tried with: its own value and the other fields' values over
// the fixture record, the number it must report (none: nullptr) and one to ignore.
struct MemberCase {
    const char* what;
    const char* own;
    test::Overrides others;
    Number expected;
    Number ignored = nullptr;
};

struct Family {
    std::span<const Member> members;  // in field order
    std::span<const MemberCase> cases;
    std::vector<const char*> together;  // METHOD codes under which the members are X together
    std::vector<const char*> apart;     // the other METHOD codes
    test::Overrides with;               // what the record holds besides under those codes
    const char* member_name;            // a pattern that matches a member's name
};

// The fixture record holds METHOD 1, EMPCIR 01, MODSTUDY 2, PREVEMP 1 and EMPCRSE 1,
// and no member of any family X.
//                             empty  list   method demand forbid modst. togeth no prev course
constexpr Member CAREER[] = {
    {CAREER1,                  33314, 33315, 33316, 33317, 33504, 0,     33505, 0,     0},
    {CAREER2,                  33318, 33319, 33320, 33321, 33507, 0,     33508, 0,     0},
    {CAREER3,                  33322, 33323, 33324, 33325, 33506, 0,     33509, 0,     0},
    {CAREER5,                  33354, 33355, 33356, 33357, 33512, 0,     33513, 0,     0},
    {CAREER9,                  33632, 33633, 33634, 33635, 33636, 0,     33637, 0,     0},
    {CAREER10,                 33638, 33639, 33640, 33641, 33642, 0,     33643, 0,     0},
    {CAREER11,                 33644, 33645, 33646, 33647, 33649, 0,     33648, 0,     0},
    {CAREER12,                 33650, 33651, 33652, 33653, 33654, 0,     33655, 0,     0},
};
constexpr Member PREVCAT[] = {
    {PREVCAT1,                 33378, 33379, 33380, 33381, 33521, 0,     33549, 33615, 0},
    {PREVCAT2,                 33382, 33383, 33384, 33385, 33522, 0,     33550, 33616, 0},
    {PREVCAT3,                 33386, 33387, 33388, 33389, 33523, 0,     33551, 33617, 0},
    {PREVCAT4,                 33390, 33391, 33392, 33393, 33524, 0,     33552, 33618, 0},
    {PREVCAT5,                 33394, 33395, 33396, 33397, 33525, 0,     33553, 33619, 0},
    {PREVCAT6,                 33398, 33399, 33400, 33401, 33526, 0,     33554, 33620, 0},
};
constexpr Member SECINT[] = {
    {SECINT2,                  33423, 33424, 33425, 0,     33527, 33426, 33534, 0,     0},
    {SECINT3,                  33427, 33428, 33429, 0,     33528, 33430, 33535, 0,     0},
    {SECINT4,                  33431, 33432, 33433, 0,     33529, 33434, 33536, 0,     0},
    {SECINT5,                  33435, 33436, 33437, 0,     33530, 33438, 33537, 0,     0},
    {SECINT6,                  33439, 33440, 33441, 0,     33531, 33442, 33538, 0,     0},
    {SECINT7,                  33443, 33444, 33445, 0,     33532, 33446, 33539, 0,     0},
    {SECINT9,                  33656, 33657, 33658, 0,     33660, 33659, 33661, 0,     0},
};
constexpr Member EMSPNS[] = {
    {EMSPNS1,                  33475, 33476, 33477, 0,     0,     0,     33543, 0,     33621},
    {EMSPNS2,                  33478, 33479, 33480, 0,     0,     0,     33544, 0,     33622},
    {EMSPNS3,                  33481, 33482, 33483, 0,     0,     0,     33545, 0,     33623},
    {EMSPNS4,                  33484, 33485, 33486, 0,     0,     0,     33546, 0,     33624},
    {EMSPNS5,                  33487, 33488, 33489, 0,     0,     0,     33547, 0,     33625},
};

const MemberCase CAREER_CASES[] = {
    {"blank", "", {}, &Member::empty},
    {"unlisted", "2", {}, &Member::list},
    {"lower-case x", "x", {}, &Member::list},
    {"METHOD 4", "0", {{METHOD, "4"}}, &Member::method},
    {"EMPCIR 10", "0", {{EMPCIR, "10"}}, &Member::demanding},
    {"X, METHOD 5, EMPCIR 15", "X", {{METHOD, "5"}, {EMPCIR, "15"}}, &Member::forbidding},
    {"METHOD 6, another X", "1", {{METHOD, "6"}, {OTHER, "X"}}, &Member::together},
    {"X, METHOD 3", "X", {{METHOD, "3"}}, nullptr},
};
const MemberCase PREVCAT_CASES[] = {
    {"blank", "", {}, &Member::empty},
    {"unlisted", "2", {}, &Member::list},
    {"METHOD 9", "0", {{METHOD, "9"}}, &Member::method},
    {"METHOD 3", "0", {{METHOD, "3"}}, nullptr},
    {"EMPCIR 17", "0", {{EMPCIR, "17"}}, &Member::demanding},
    {"X, METHOD 2, EMPCIR 03", "X", {{METHOD, "2"}, {EMPCIR, "03"}}, &Member::forbidding},
    {"METHOD 7, another X", "0", {{METHOD, "7"}, {OTHER, "X"}}, &Member::together},
    {"PREVEMP 4", "1", {{PREVEMP, "4"}}, &Member::no_previous},
    {"X, METHOD 9, EMPCIR XX, PREVEMP 4", "X", {{METHOD, "9"}, {EMPCIR, "XX"}, {PREVEMP, "4"}},
     &Member::no_previous},
};
const MemberCase SECINT_CASES[] = {
    {"blank", "", {}, &Member::empty},
    {"blank, its blank rule ignored", "", {}, &Member::list, &Member::empty},
    {"unlisted", "2", {}, &Member::list},
    {"lower-case x", "x", {}, &Member::list},
    {"METHOD 4", "0", {{METHOD, "4"}}, &Member::method},
    {"METHOD 4, MODSTUDY 3, its METHOD rule ignored", "0", {{METHOD, "4"}, {MODSTUDY, "3"}},
     &Member::modstudy, &Member::method},
    {"MODSTUDY 3", "0", {{MODSTUDY, "3"}}, &Member::modstudy},
    {"X, MODSTUDY 1, METHOD 2", "X", {{MODSTUDY, "1"}, {METHOD, "2"}}, &Member::forbidding},
    {"X, MODSTUDY 1, METHOD 6", "X", {{MODSTUDY, "1"}, {METHOD, "6"}}, nullptr},
    {"METHOD 7, another X", "1", {{METHOD, "7"}, {OTHER, "X"}}, &Member::together},
    {"X, METHOD 3", "X", {{METHOD, "3"}}, nullptr},
    {"X, MODSTUDY 3, EMPCIR 10: no EMPCIR rule", "X", {{MODSTUDY, "3"}, {EMPCIR, "10"}}, nullptr},
};
const MemberCase EMSPNS_CASES[] = {
    {"blank", "", {}, &Member::empty},
    {"unlisted", "2", {}, &Member::list},
    {"METHOD 4", "0", {{METHOD, "4"}}, &Member::method},
    {"METHOD 6, another X", "1", {{METHOD, "6"}, {OTHER, "X"}}, &Member::together},
    {"EMPCRSE 0", "0", {{EMPCRSE, "0"}}, &Member::course},
    {"X, EMPCRSE 0", "X", {{EMPCRSE, "0"}}, nullptr},
};

const Family FAMILIES[] = {
    {CAREER, CAREER_CASES, {"6", "7"}, {"1", "2", "3", "4", "5", "8", "9"}, {}, "CAREER[0-9]+"},
    {PREVCAT, PREVCAT_CASES, {"6", "7"}, {"1", "2", "3", "4", "5", "8", "9"}, {}, "PREVCAT[0-9]+"},
    {SECINT, SECINT_CASES, {"6", "7"}, {"1", "2", "3", "4", "5", "8", "9"}, {{MODSTUDY, "1"}},
     "SECINT[0-9]+"},
    {EMSPNS, EMSPNS_CASES, {"1", "2", "5", "6", "7"}, {"3", "4", "8", "9"}, {}, "EMSPNS[0-9]+"},
};

unsigned another_member(const Family& family, unsigned field) {
    return family.members[0].field == field ? family.members[1].field : family.members[0].field;
}

TEST(FamilyRules, EachMemberReportsItsOwnNumbers) {
    std::vector<test::RuleCase> cases;
    for (const Family& family : FAMILIES)
        for (const Member& m : family.members)
            for (const MemberCase& c : family.cases) {
                test::Overrides values = c.others;
                for (auto& [field, value] : values)
                    if (field == OTHER) field = another_member(family, m.field);
                values.emplace_back(m.field, c.own);
                cases.push_back({std::string(c.what) + " <" + c.own + ">", values, m.field,
                                 c.ignored ? test::Ignored{m.*c.ignored} : test::Ignored{},
                                 c.expected ? m.*c.expected : 0});
            }
    test::expect_rule_cases(cases);
}

// Where the family rule holds, one member X makes every other that is not X fail it,
// and all X or none X passes; a lower-case x is no X, but fails its own list. Under
// the other METHOD codes another member's X does not matter (the METHOD rule that
// they may have is ignored).
TEST(FamilyRules, MembersAreXTogetherOrNotAtAll) {
    std::vector<test::RuleCase> cases;
    for (const Family& family : FAMILIES) {
        for (const char* method : family.together) {
            const std::string under = std::string("METHOD ") + method + ", ";
            for (const Member& x_member : family.members) {
                const std::string x_name = field_table[x_member.field].name;
                for (const Member& m : family.members) {
                    test::Overrides values = family.with;
                    values.emplace_back(METHOD, method);
                    values.emplace_back(x_member.field, "X");
                    cases.push_back({under + x_name + " X", values, m.field, {},
                                     m.field == x_member.field ? 0 : m.together});
                    values.back().second = "x";
                    cases.push_back({under + x_name + " x", values, m.field, {},
                                     m.field == x_member.field ? m.list : 0});
                }
            }
            test::Overrides all_x = family.with;
            all_x.emplace_back(METHOD, method);
            for (const Member& m : family.members) all_x.emplace_back(m.field, "X");
            test::Overrides none_x = family.with;
            none_x.emplace_back(METHOD, method);
            for (const Member& m : family.members) {
                cases.push_back({under + "all X", all_x, m.field, {}, 0});
                cases.push_back({under + "none X", none_x, m.field, {}, 0});
            }
        }
        for (const char* method : family.apart)
            for (const Member& m : family.members)
                cases.push_back({std::string("METHOD ") + method + ", another X",
                                 {{METHOD, method}, {another_member(family, m.field), "X"}}, m.field, {m.method}, 0});
    }
    test::expect_rule_cases(cases);
}

// The message a member reports for its family rule names exactly the other members,
// in field order.
TEST(FamilyRules, FamilyRuleNamesTheOtherMembers) {
    for (const Family& family : FAMILIES) {
        const std::regex member_name(family.member_name);
        for (const Member& m : family.members) {
            test::Overrides values = family.with;
            values.emplace_back(METHOD, family.together.front());
            values.emplace_back(another_member(family, m.field), "X");
            const Outcome outcome = test::field_result(m.field, values);
            ASSERT_EQ(outcome.rule, m.together) << field_table[m.field].name;
            const std::string message = outcome.message;
            std::vector<std::string> named, others;
            for (std::sregex_iterator i(message.begin(), message.end(), member_name), end; i != end; ++i)
                named.push_back(i->str());
            for (const Member& other : family.members)
                if (other.field != m.field) others.push_back(field_table[other.field].name);
            EXPECT_EQ(named, others) << field_table[m.field].name;
        }
    }
}

}  // namespace
}  // namespace kavlo
