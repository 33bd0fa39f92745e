// The value checks the field rules share: patterns, numbers, free text, postcodes,
// the student identifier's check digit and dates.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "checks/value_checks.h"
#include "input/field_table.h"
#include "refdata/code_set.h"
#include "refdata/string_pool.h"
#include "unit/support.h"

namespace kavlo {
namespace {

// The field's value in the fixture record as the rules read it: whole (`value`) or
// at the field's declared width (`raw`), through the real line preparation.
struct FieldText {
    FieldText(unsigned index, const std::string& text)
        : line(test::csv_record({{index, text}})), value(line.value(index)), raw(line.value_at_width(index)) {}
    test::Line line;
    std::string_view value;
    std::string_view raw;
};

class ValueChecks : public ::testing::Test {};

TEST_F(ValueChecks, MatchPattern) {
    struct Case { const char* pattern; const char* value; int expected; };
    const Case cases[] = {
        {"nn?/nn?/nnnn", "01/02/2009", 1},
        {"nn?/nn?/nnnn", "01-02-2009", 0},
        {"nn?/nn?/nnnn", "01/02/200", 0},
        {"wnCCww", " 2CD", 0},  // the length test comes first: cut the pattern to the value
        {"wnCC", " 2CD", 1},
        {"wnCC", " 2C1", 0},
        {"AAA", "a1Z", 1},
        {"A", "-", 0},
        {"C", "\xC9", 0},       // bytes of 128 or more are in no class
        {"n", "\xB2", 0},
        {"w", "\xA0", 0},
        {"wwwwww", " \t\n\v\f\r", 1},
        {"x", "x", 0},          // an unescaped letter stands for nothing
        {"?x", "x", 1},
        {"?x", "X", 0},
        {"??", "", 1},          // every question mark counts in the length test
        {"??", "?", 0},
        {"n?", "1", 1},         // a final escape is never reached
        {"n?", "12", 0},
        {"n", "", 0},
        {"", "", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(match_pattern(c.pattern, c.value), c.expected) << c.pattern << " / " << c.value;
}

TEST_F(ValueChecks, NumericRangeWantsTheFullWidthInDigits) {
    struct Case { unsigned field; const char* value; std::uint32_t low, high; int expected; };
    const Case cases[] = {
        {METHOD, "1", 1, 7, 1},
        {METHOD, "7", 1, 7, 1},
        {METHOD, "0", 1, 7, 0},
        {METHOD, "8", 1, 7, 0},
        {METHOD, "", 0, 7, 0},
        {METHOD, "12", 0, 99, 0},
        {METHOD, "X", 0, 9, 0},
        {SALARY, "024000", 1, 999999, 1},
        {SALARY, "000000", 1, 999999, 0},
        {SALARY, "24000", 1, 999999, 0},
        {SALARY, " 24000", 1, 999999, 0},
        {SALARY, "24000 ", 1, 999999, 0},
        {SALARY, "2400O0", 1, 999999, 0},
        {SALARY, "999999", 0, 4294967295u, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_numeric_range(c.value, field_table[c.field].length, c.low, c.high), c.expected)
            << field_table[c.field].name << " <" << c.value << ">";
    }
}

TEST_F(ValueChecks, FreeTextIsOneToSixtyPrintableBytes) {
    struct Case { unsigned field; std::string value; int expected; };
    const Case cases[] = {
        {MAKEDO, "Analysing data", 1},
        {MAKEDO, "   ", 1},
        {MAKEDO, "\x7F", 1},
        {MAKEDO, std::string(60, 'a'), 1},
        {MAKEDO, std::string(61, 'a'), 0},
        {MAKEDO, "", 0},
        {MAKEDO, "a\tb", 0},
        {MAKEDO, "\x1F", 0},
        {MAKEDO, "caf\xE9", 0},
        {INSTID, "longer than four", 1},  // 60 whatever the declared width
    };
    for (const Case& c : cases) {
        const FieldText text(c.field, c.value);
        ASSERT_EQ(text.value, c.value);
        EXPECT_EQ(check_free_text(text.value), c.expected) << "<" << c.value << ">";
    }
}

TEST_F(ValueChecks, PostcodeLooksAtTheFirstEightCharactersOnly) {
    test::Kit kit;
    LoadCounters counters;
    for (const char* code : {"AB1", "A1", "BT1"}) kit.refs.pool.list_append(kit.refs.postcodes, code, counters);
    kit.refs.postcode_set.build(kit.refs.postcodes);
    struct Case { const char* value; int expected; };
    const Case cases[] = {
        {"AB1", 1},
        {"AB1 2CD", 1},
        {"AB1 2cd", 1},       // inward letters of either case
        {"ab1 2CD", 0},       // the outward code is compared exactly
        {"ZZ9 9ZZ", 0},
        {"AB1-2CD", 0},
        {"AB1  2CD", 0},
        {"AB1 2C", 0},
        {"AB1 ", 0},
        {"AB1 2CDE", 0},
        {"A1 2BC  ", 1},
        {"A1 2BC   ", 1},     // cut to "A1 2BC  "
        {"AB1 2CD      ", 1}, // cut to "AB1 2CD "
        {"A1 2BC D", 0},
        {"A1\t2BC", 1},       // any white space separates, and may follow
        {"A1 2BC\t\v", 1},
        {"A1 22C", 0},        // a digit, then two letters
        {"A1 2B1", 0},
        {"A1 X2C", 0},
        {" 2CD", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        const FieldText text(LOCEMP, c.value);
        EXPECT_EQ(check_postcode(text.raw, kit.refs.postcode_set), c.expected) << "<" << c.value << ">";
    }
    // Longer than eight characters: only a caller that forgot the width gives one.
    EXPECT_EQ(check_postcode("A1 2BC   ", kit.refs.postcode_set), 0);
}

TEST_F(ValueChecks, LrnidCheckDigit) {
    struct Case { const char* value; int expected; };
    const Case cases[] = {
        {"1234567890128", 1},  // weighted sum 242
        {"1234567890127", 0},
        {"XX12345678907", 1},  // 223
        {"1X12345678906", 1},
        {"0000000000000", 1},
        {"12X4567890129", 0},  // would balance if an X counted here
        {"xX12345678907", 0},
        {"000000000000", 0},
        {"123456789012 ", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        const FieldText text(LRNID, c.value);
        EXPECT_EQ(check_lrnid_digit(text.raw, field_table[LRNID].length), c.expected) << "<" << c.value << ">";
    }
}

// The check read a character at a time, as the coding manual states it.
int lrnid_digit_by_characters(std::string_view raw) {
    constexpr unsigned WEIGHTS[12] = {1, 3, 7, 9, 1, 3, 7, 9, 1, 3, 7, 9};
    unsigned sum = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == 'X' && i < 2) continue;
        if (raw[i] < '0' || raw[i] > '9') return 0;
        if (i < 12) sum += WEIGHTS[i] * static_cast<unsigned>(raw[i] - '0');
    }
    return static_cast<unsigned>(raw[12] - '0') == (10 - sum % 10) % 10 ? 1 : 0;
}

TEST_F(ValueChecks, LrnidCheckDigitAgreesWithTheManualsReading) {
    std::mt19937 random(13);
    const char others[] = "X/:x \x80\xff\x00";
    unsigned passed = 0;
    for (int n = 0; n < 20000; ++n) {
        std::string value(13, '0');
        for (char& c : value) c = static_cast<char>('0' + random() % 10);
        if (n % 2) value[random() % 13] = others[random() % (sizeof others - 1)];
        if (n % 3 == 0) value[random() % 2] = 'X';
        const int expected = lrnid_digit_by_characters(value);
        passed += static_cast<unsigned>(expected);
        ASSERT_EQ(check_lrnid_digit(value, 13), expected) << "<" << value << ">";
    }
    EXPECT_GT(passed, 1000u);  // the values that pass are tried too, not only the ones that fail
}

TEST_F(ValueChecks, ParseDate) {
    struct Case { const char* value; int expected; Date date; };
    const Case cases[] = {
        {"29/02/2000", 1, {2000, 2, 29}},
        {"29-2-2004", 1, {2004, 2, 29}},
        {"1/12/2009", 1, {2009, 12, 1}},
        {"20090102", 1, {2009, 1, 2}},
        {"28/02/1900", 1, {1900, 2, 28}},
        {"99/99/9999", 1, {9999, 99, 99}},
        {"99999999", 1, {9999, 99, 99}},
        {"29/02/1900", 0, {}},
        {"31/04/2009", 0, {}},
        {"31/12/1899", 0, {}},
        {"00/01/2009", 0, {}},
        {"01/13/2009", 0, {}},
        {"99/99/2009", 0, {}},
        {"12/03-2009", 0, {}},
        {"2009-01-02", 0, {}},
        {"1/2/09", 0, {}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        Date date{-1, -1, -1};
        EXPECT_EQ(parse_date(c.value, &date), c.expected) << c.value;
        if (c.expected == 0) continue;
        EXPECT_EQ(date.year, c.date.year) << c.value;
        EXPECT_EQ(date.month, c.date.month) << c.value;
        EXPECT_EQ(date.day, c.date.day) << c.value;
    }
}

TEST_F(ValueChecks, ParseDateClearsTheRecordOnlyForADateShapedValue) {
    Date date{1, 2, 3};
    EXPECT_EQ(parse_date("31/04/2009", &date), 0);
    EXPECT_EQ(date.year + date.month + date.day, 0);

    date = {1, 2, 3};
    EXPECT_EQ(parse_date("someday", &date), 0);
    EXPECT_EQ(date.day, 3);
    EXPECT_EQ(parse_date("someday", nullptr), 0);
    EXPECT_EQ(parse_date("31/04/2009", nullptr), 0);
    EXPECT_EQ(parse_date("29/02/2000", nullptr), 1);
}

TEST_F(ValueChecks, FormatDate) {
    struct Case { const char* value; const char* text; };
    const Case cases[] = {
        {"1-2-2009", "01/02/2009"},
        {"20090102", "02/01/2009"},
        {"99/99/9999", "99/99/9999"},
        {"31/04/2009", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(format_date(c.value).text, c.text) << c.value;
}

TEST_F(ValueChecks, LeapYears) {
    EXPECT_EQ(is_leap_year(2000), 1);
    EXPECT_EQ(is_leap_year(2004), 1);
    EXPECT_EQ(is_leap_year(1900), 0);
    EXPECT_EQ(is_leap_year(2009), 0);
}

}  // namespace
}  // namespace kavlo
