// Reading the data file's lines, checking them and cutting them into fields.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "input/field_table.h"
#include "input/line.h"
#include "input/line_reader.h"
#include "run/driver.h"
#include "run/fatal.h"
#include "unit/support.h"

namespace kavlo {
namespace {

using test::fresh_state;
using test::use_line;
using Values = std::map<unsigned, std::string>;  // field index -> expected value

std::string repeat(const std::string& text, unsigned times) {
    std::string out;
    for (unsigned i = 0; i < times; ++i) out += text;
    return out;
}

// "v0,v1,...": a line with the given number of separators.
std::string numbered_columns(unsigned separators, char separator = ',') {
    std::string line = "v0";
    for (unsigned i = 1; i <= separators; ++i) line += separator + ("v" + std::to_string(i));
    return line;
}

void expect_values(const Values& values, const std::string& context) {
    for (const auto& [index, value] : values)
        EXPECT_EQ(field_view(index), value) << context << " field index " << index;
}

// --- comma-separated ------------------------------------------------------------

struct CsvCase {
    const char* name;
    std::string line;
    int count;
    Values values;
};

TEST(SplitCsv, QuotingRules) {
    const std::string all_quoted = [] {
        std::string line;
        for (unsigned i = 0; i < FIELD_COUNT; ++i) line += (i ? ",\"q" : "\"q") + std::to_string(i) + "\"";
        return line;
    }();
    const CsvCase cases[] = {
        {"every column quoted", all_quoted, 65, {{0, "q0"}, {1, "q1"}, {63, "q63"}, {64, "q64"}}},
        {"comma inside quotes", "a,\"b,c\",d", 3, {{0, "a"}, {1, "b,c"}, {2, "d"}, {3, ""}}},
        {"quote inside an unquoted column", "a,b\"c", 2, {{1, "b\"c"}}},
        {"empty quoted column", "a,\"\",b", 3, {{1, ""}, {2, "b"}}},
        {"leading quote", "\"05046\",x", 2, {{0, "05046"}, {1, "x"}}},
        {"comma first", ",a", 2, {{0, ""}, {1, "a"}}},
        {"short line keeps last closing quote", "a,\"b\"", 2, {{1, "b\""}}},
        {"doubled quote", "a,\"b\"\"c\",d", -1, {{0, "a"}, {2, ""}}},
        {"text after closing quote", "a,\"b\"c,d", -1, {{0, "a"}, {1, "b\"c,d"}, {2, ""}}},
        {"closing quote before CR", "a,\"b\"\r", 2, {{1, "b\"\r"}}},
        {"only quotes", repeat("\"", 4094), -1, {{0, repeat("\"", 1024)}, {1, ""}, {64, ""}}},
        {"only commas", repeat(",", 4094), 65, {{0, ""}, {63, ""}, {64, repeat(",", 1024)}}},
        {"64 commas", numbered_columns(64), 65, {{63, "v63"}, {64, "v64"}}},
        {"63 commas", numbered_columns(63), 64, {{63, "v63"}, {64, ""}}},
        {"70 commas", numbered_columns(70), 65, {{64, "v64,v65,v66,v67,v68,v69,v70"}}},
        {"unquoted 65th column loses a final quote", numbered_columns(63) + ",ab\"", 65, {{64, "ab"}}},
        {"quoted 65th column with commas", numbered_columns(63) + ",\"a,b\"", 65, {{64, "a,b"}}},
    };
    for (const CsvCase& c : cases) {
        fresh_state();
        use_line(c.line);
        EXPECT_EQ(line_state.fields_found, c.count) << c.name;
        expect_values(c.values, c.name);
    }
}

// A column the current line lacks must not read what an earlier line had there.
TEST(SplitCsv, ColumnsTheLineLacksReadBlankAfterALongerLine) {
    struct Case { const char* line; unsigned first_lacking; };
    const Case cases[] = {{"a,b,c", 3}, {"a,\"b\"x,c,d", 2}};
    for (const Case& c : cases) {
        fresh_state();
        use_line(numbered_columns(64));
        use_line(c.line);
        for (unsigned i = c.first_lacking; i < FIELD_COUNT; ++i)
            EXPECT_EQ(field_view(i), "") << c.line << " field index " << i;
    }
}

TEST(SplitCsv, ServesThreeColumnDescriptors) {
    struct Case { const char* line; int count; const char* columns[3]; };
    const Case cases[] = {
        {"METHOD,1,Text", 3, {"METHOD", "1", "Text"}},
        {"METHOD,1,\"Text, more\"", 3, {"METHOD", "1", "Text, more"}},
        {"METHOD,1,a,b", 3, {"METHOD", "1", "a,b"}},
        {"METHOD", 1, {"METHOD", "", ""}},
    };
    for (const Case& c : cases) {
        fresh_state();
        FLD columns[3] = {};
        clear_line_buffer();
        std::strcpy(line_buffer(), c.line);
        EXPECT_EQ(split_csv(columns, 3), c.count) << c.line;
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_STREQ(line_buffer() + columns[i].position, c.columns[i]) << c.line;
    }
}

// --- tab-separated and fixed-length ---------------------------------------------

TEST(SplitTabs, EachTabStartsAFieldUpToThe65th) {
    fresh_state();
    use_line(numbered_columns(64, '\t'), INPUT_TAB);
    EXPECT_EQ(field_view(0), "v0");
    EXPECT_EQ(field_view(64), "v64");

    use_line(numbered_columns(70, '\t'), INPUT_TAB);
    EXPECT_EQ(field_view(64), "v64\tv65\tv66\tv67\tv68\tv69\tv70");

    use_line("a\t\"b\"", INPUT_TAB);
    EXPECT_EQ(field_view(1), "\"b\"");
    for (unsigned i = 2; i < FIELD_COUNT; ++i) EXPECT_EQ(field_view(i), "") << i;
}

TEST(SplitFixed, CountsAndTrimsWhollyPresentFields) {
    fresh_state();
    std::vector<std::uint32_t> table_positions;
    for (const FLD& field : field_table) table_positions.push_back(field.position);
    const std::string record = test::fixed_record({{SIC, "  AB"}, {LOCEMP, "AB"}, {JOBTITLE, ""}});
    ASSERT_EQ(record.size(), 292u);
    struct Case { std::string line; int count; Values values; };
    const Case cases[] = {
        {record, 65, {{SIC, "  AB"}, {LOCEMP, "AB"}, {JOBTITLE, ""}, {SIC2007, "6201"}}},
        {record + "EXTRA", 65, {{SIC2007, "6201"}}},
        {record.substr(0, 291), 64, {{EMPNAME, "Acme Analytics Ltd"}, {SIC2007, "620"}}},
        {"05046123 ab ", 2, {{RECID, "05046"}, {INSTID, "123"}, {LRNID, "ab "}, {METHOD, ""}}},
    };
    for (const Case& c : cases) {
        use_line(c.line, INPUT_FIXED);
        EXPECT_EQ(line_state.fields_found, c.count) << c.line.size();
        expect_values(c.values, std::to_string(c.line.size()) + " characters");
        for (unsigned i = 0; i < FIELD_COUNT; ++i)
            EXPECT_EQ(field_table[i].position, table_positions[i]);
    }
}

// --- accessors ------------------------------------------------------------------

TEST(FieldValue, CutsSeparatedValuesAt1024AndAtWidth) {
    fresh_state();
    const std::string long_name(70, 'N'), huge(1500, 'H');
    use_line(test::csv_record({{MAKEDO, huge}, {EMPNAME, long_name}}));
    EXPECT_EQ(std::strlen(field_value(MAKEDO)), 1024u);
    EXPECT_EQ(field_view(MAKEDO), huge.substr(0, 1024));
    EXPECT_EQ(field_value(EMPNAME), long_name);
    EXPECT_EQ(field_value_at_width(EMPNAME), long_name.substr(0, 60));
    EXPECT_STREQ(field_value_at_width(RECID), "05046");

    fresh_state();
    use_line(test::fixed_record({{EMPNAME, "Name  "}}), INPUT_FIXED);
    EXPECT_STREQ(field_value(EMPNAME), "Name");
    EXPECT_STREQ(field_value_at_width(EMPNAME), "Name");
}

// --- prepare_line ---------------------------------------------------------------

// Reads text as the data file and prepares its first line.
void prepare(const std::string& text, std::uint32_t format = INPUT_COMMA) {
    settings.input_format = format;
    clear_line_buffer();
    std::size_t n = std::min(text.size(), MAX_READ_CHARS);
    std::memcpy(line_buffer(), text.data(), n);
    run_state.line_number = 1;
    prepare_line();
}

// The reports of structure errors go to standard error; they are checked end to end.
class PrepareLine : public ::testing::Test {
protected:
    void SetUp() override { ::testing::internal::CaptureStderr(); }
    void TearDown() override { ::testing::internal::GetCapturedStderr(); }
};

TEST_F(PrepareLine, StripsTheLineEndAndFoldsTheChecksum) {
    struct Case { const char* text; unsigned char checksum; std::size_t length; };
    const Case cases[] = {
        {"abc\n", 0x60, 3},
        {"a b c\r\n", 0x60, 5},
        {"abc\r\r\n\n", 0x60, 3},
        {"a\rbc\n", 0x60, 4},  // with -y, a CR inside the line is an illegal character
    };
    for (const Case& c : cases) {
        fresh_state();
        settings.structure_errors_allowed = true;
        prepare(c.text);
        EXPECT_EQ(line_state.checksum, c.checksum) << c.text;
        EXPECT_EQ(line_state.length, c.length) << c.text;
    }
}

TEST_F(PrepareLine, TakesTheInstitutionFromTheFirstLineOnly) {
    fresh_state();
    prepare(test::csv_record({{INSTID, "98765"}}) + "\r\n");
    EXPECT_STREQ(line_state.institution, "9876");
    EXPECT_EQ(line_state.record_type, '0');
    run_state.line_number = 2;
    clear_line_buffer();
    std::strcpy(line_buffer(), test::csv_record({{INSTID, "1111"}}).c_str());
    prepare_line();
    EXPECT_STREQ(line_state.institution, "9876");
}

// Without -y every structure error ends the run; the field count is checked only
// when RECID's third character is 0.
TEST_F(PrepareLine, EndsTheRunOnStructureErrors) {
    struct Case { const char* name; std::string text; std::uint32_t format; bool ends; };
    fresh_state();  // the records are built from the field table
    const std::string record = test::csv_record();
    const std::string fixed = test::fixed_record();
    const Case cases[] = {
        {"valid", record + "\n", INPUT_COMMA, false},
        {"quoted RECID", "\"05046\"" + record.substr(5), INPUT_COMMA, false},
        {"63 commas", numbered_columns(63).replace(0, 2, "05046"), INPUT_COMMA, true},
        {"63 commas, quoted RECID", "\"05046\"" + numbered_columns(63).substr(2), INPUT_COMMA, true},
        {"63 commas, other record type", numbered_columns(63).replace(0, 2, "ABCDE"), INPUT_COMMA, false},
        {"misplaced quote", "ABCDE,\"a\"b", INPUT_COMMA, true},
        {"zero length", "\r\n", INPUT_COMMA, true},
        {"illegal byte", record + "\x80", INPUT_COMMA, true},
        {"tab", record + "\t", INPUT_COMMA, true},
        {"DEL is legal", record + "\x7f", INPUT_COMMA, false},
        {"fixed 292", fixed, INPUT_FIXED, false},
        {"fixed 291", fixed.substr(0, 291), INPUT_FIXED, true},
        {"fixed 291, other record type", "ABC" + fixed.substr(3, 288), INPUT_FIXED, false},
        {"tabs are illegal", "05046\t1234", INPUT_TAB, true},
    };
    for (const Case& c : cases) {
        fresh_state();
        bool ended = false;
        try {
            prepare(c.text, c.format);
        } catch (const RunExit& exit) {
            ended = true;
            EXPECT_EQ(exit.status, 0) << c.name;
        }
        EXPECT_EQ(ended, c.ends) << c.name;
    }
}

TEST_F(PrepareLine, WithStructureErrorsAllowedTheLineStillSplits) {
    fresh_state();
    settings.structure_errors_allowed = true;
    prepare("05046\t1234\t\x01\x80z", INPUT_TAB);
    EXPECT_EQ(field_view(INSTID), "1234");
    EXPECT_EQ(field_view(LRNID), "\x01\x80z");
    EXPECT_EQ(line_state.checksum, ('0' ^ '5' ^ '0' ^ '4' ^ '6' ^ '1' ^ '2' ^ '3' ^ '4' ^ 0x01 ^ 0x80 ^ 'z'));

    prepare(numbered_columns(64));
    prepare("\n");
    for (unsigned i = 0; i < FIELD_COUNT; ++i) EXPECT_EQ(field_view(i), "") << i;
}

// Lines of junk, heavy in quotes and separators, with a few bytes of any value, in
// every format: every field must stay inside the line buffer.
TEST_F(PrepareLine, KeepsEveryFieldInsideTheBufferWhateverTheBytes) {
    std::mt19937 random(46);
    for (std::uint32_t format : {INPUT_COMMA, INPUT_TAB, INPUT_FIXED}) {
        const char favoured[] = {'"', ',', ' ', 'a', '"', format == INPUT_TAB ? '\t' : ',', ' ', 'a'};
        for (int n = 0; n < 100; ++n) {
            std::string line(random() % (MAX_READ_CHARS + 1), ' ');
            for (char& c : line) {
                unsigned pick = random() % 128;
                c = pick ? favoured[pick % 8] : static_cast<char>(random() % 255 + 1);
            }
            fresh_state();
            settings.structure_errors_allowed = true;
            prepare(line, format);
            for (unsigned i = 0; i < FIELD_COUNT; ++i) {
                std::string_view value = field_view(i);
                ASSERT_GE(value.data(), line_buffer());
                ASSERT_LE(value.data() + value.size(), line_buffer() + LINE_BUFFER_SIZE - 1);
            }
        }
    }
}

// --- LineReader -----------------------------------------------------------------

class LineReaderTest : public ::testing::Test {
protected:
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("kavlo_reader_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void TearDown() override { std::filesystem::remove(path); }

    // Every piece the reader delivers for the file's bytes.
    std::vector<std::string> pieces(const std::string& bytes, std::size_t max_chars = MAX_READ_CHARS) {
        std::ofstream(path, std::ios::binary) << bytes;
        LineReader reader;
        EXPECT_TRUE(reader.open(path.string()));
        std::vector<std::string> out;
        std::vector<char> buffer(max_chars + 1);
        while (reader.read_line(buffer.data(), max_chars)) out.emplace_back(buffer.data());
        return out;
    }
};

TEST_F(LineReaderTest, DeliversTextModeLines) {
    using Pieces = std::vector<std::string>;
    struct Case { const char* name; std::string bytes; Pieces expected; };
    const Case cases[] = {
        {"CR LF and LF", "a\r\nb\n", {"a\n", "b\n"}},
        {"no final line end", "a\nbc", {"a\n", "bc"}},
        {"lone CR", "a\rb\r", {"a\rb\r"}},
        {"CR CR LF", "\r\r\n", {"\r\n"}},
        {"empty file", "", {}},
        {"NUL cuts the text", std::string("ab\0cd\nef\n", 9), {"ab", "ef\n"}},
        {"NUL first", std::string("\0\n", 2), {""}},
        {"nothing after a NUL is kept", std::string("a\0b\rc\r\nd\n", 9), {"a", "d\n"}},
        {"5000 characters", std::string(5000, 'x') + "\n",
         {std::string(4094, 'x'), std::string(906, 'x') + "\n"}},
        {"CR LF counts as one", std::string(4093, 'x') + "\r\n", {std::string(4093, 'x') + "\n"}},
        {"CR LF after a full piece", std::string(4094, 'x') + "\r\n", {std::string(4094, 'x'), "\n"}},
    };
    for (const Case& c : cases) EXPECT_EQ(pieces(c.bytes), c.expected) << c.name;
    EXPECT_EQ(pieces(std::string("ab\0cdef\n", 8), 4), (Pieces{"ab", "def\n"}));
}

TEST_F(LineReaderTest, JoinsACrLfSplitByTheBufferBoundary) {
    const std::size_t boundary = LineReader::BUFFER_SIZE;
    std::string bytes;
    while (bytes.size() + 1001 < boundary - 1) bytes += std::string(1000, 'y') + "\n";
    std::string last(boundary - 1 - bytes.size(), 'z');
    bytes += last + "\r\nnext\r";
    ASSERT_EQ(bytes[boundary - 1], '\r');
    std::vector<std::string> got = pieces(bytes);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2], last + "\n");
    EXPECT_EQ(got.back(), "next\r");
}

TEST_F(LineReaderTest, RewindsToTheStart) {
    std::ofstream(path, std::ios::binary) << "one\ntwo\n";
    LineReader reader;
    ASSERT_TRUE(reader.open(path.string()));
    char buffer[16];
    ASSERT_TRUE(reader.read_line(buffer, 15));
    ASSERT_TRUE(reader.read_line(buffer, 15));
    reader.rewind();
    ASSERT_TRUE(reader.read_line(buffer, 15));
    EXPECT_STREQ(buffer, "one\n");
    EXPECT_FALSE(LineReader().open((path / "missing").string()));
}

}  // namespace
}  // namespace kavlo
