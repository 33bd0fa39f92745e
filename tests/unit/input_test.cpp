// Reading the data file's lines, checking them and cutting them into fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/line_reader.h"
#include "input/field_table.h"
#include "input/line.h"
#include "run/driver.h"
#include "run/fatal.h"
#include "unit/support.h"

namespace kavlo {
namespace {

using test::Line;
using Values = std::map<unsigned, std::string>;  // field index -> expected value

std::string repeat(const std::string& text, unsigned times) {
    std::string out;
    for (unsigned i = 0; i < times; ++i) out += text;
    return out;
}

// "v0,v1,...": a line with the given number of separators.
std::string numbered_columns(unsigned separators, char separator = ',') {
    std::string line = "v0";
    for (unsigned i = 1; i <= separators; ++i) line.append(1, separator).append("v").append(std::to_string(i));
    return line;
}

void expect_values(const Record& record, const Values& values, const std::string& context) {
    for (const auto& [index, value] : values)
        EXPECT_EQ(record.value(index), value) << context << " field index " << index;
}

// What the line's pass over its blocks must find, read a character at a time: the
// XOR of the characters that are not spaces, and whether every one is legal.
struct CharacterReading {
    unsigned char checksum = 0;
    bool legal = true;
};
CharacterReading read_one_at_a_time(const std::string& text) {
    CharacterReading r;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7F) r.legal = false;
        if (c != ' ') r.checksum ^= u;
    }
    return r;
}

// Each reading marks a byte where the byte is the character or white space, and
// nowhere else: every byte value, at every place of a block.
TEST(Blocks, EachReadingMarksEveryByteValueInPlace) {
    auto white = [](unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); };
    for (unsigned c = 0; c < 256; ++c)
        for (unsigned at = 0; at < 16; ++at) {
            char bytes[16];
            std::memset(bytes, 'a', sizeof bytes);
            bytes[at] = static_cast<char>(c);
            const std::uint64_t here = std::uint64_t{1} << at;
            using Words = blocks::WordBlocks;
            std::uint64_t word_comma = 0, word_white = 0;
            for (unsigned half = 0; half < 2; ++half) {
                const auto w = Words::load(bytes + 8 * half);
                word_comma |= Words::packed(Words::marks(w, ',')) << (8 * half);
                word_white |= Words::packed(Words::white_space(w)) << (8 * half);
            }
            const std::string what = std::to_string(c) + " at " + std::to_string(at);
            ASSERT_EQ(word_comma, c == ',' ? here : 0) << what;
            ASSERT_EQ(word_white, white(static_cast<unsigned char>(c)) ? here : 0) << what;
            using Widest = blocks::WidestBlocks;
            std::uint64_t comma = 0, white_space = 0;
            for (unsigned from = 0; from < 16; from += Widest::SIZE) {
                const auto b = Widest::load(bytes + from);
                comma |= Widest::packed(Widest::marks(b, ',')) << from;
                white_space |= Widest::packed(Widest::white_space(b)) << from;
            }
            ASSERT_EQ(comma, word_comma) << what;
            ASSERT_EQ(white_space, word_white) << what;
        }
}

// Whether the first n spans found are those expected; else which is not, and how.
::testing::AssertionResult same_spans(const FieldSpan* found, const FieldSpan* expected, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
        if (found[i].offset != expected[i].offset || found[i].length != expected[i].length)
            return ::testing::AssertionFailure() << "field index " << i << ": " << found[i].offset << "+"
                                                 << found[i].length << ", expected " << expected[i].offset << "+"
                                                 << expected[i].length;
    return ::testing::AssertionSuccess();
}

// One line buffer and one record used for line after line, as a run uses them: each
// line is copied over what the one before left in the buffer, as the reader does.
// Data structure errors are counted (as with -y), not fatal.
class Lines final : public StructureErrors {
public:
    const Record& prepare(const std::string& text, std::uint32_t format = INPUT_COMMA) {
        settings.input_format = format;
        const std::size_t n = std::min(text.size(), MAX_READ_CHARS);
        std::memcpy(input.buffer, text.data(), n);
        input.buffer[n] = '\0';
        prepare_line(input, n, ++line_number, settings, *this, record);
        return record;
    }
    void structure_error(const char*) override { ++errors; }

    Settings settings;
    LineInput input;
    Record record;
    std::uint32_t line_number = 0;
    unsigned errors = 0;
};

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
    std::vector<CsvCase> all(std::begin(cases), std::end(cases));
    // The last column's quotes, wherever its comma falls in a word of the line.
    for (unsigned pad = 0; pad < 8; ++pad) {
        const std::string first = "v" + std::string(pad, '0');
        all.push_back({"quoted last column", first + numbered_columns(63).substr(2) + ",\"last\"", 65, {{63, "v63"}, {64, "last"}}});
        all.push_back({"last column a quote", first + numbered_columns(63).substr(2) + ",\"", 65, {{63, "v63"}, {64, ""}}});
        all.push_back({"last column two quotes", first + numbered_columns(63).substr(2) + ",\"\"", 65, {{63, "v63"}, {64, ""}}});
    }
    for (const CsvCase& c : all) {
        if (c.line.back() == '\r') {
            // The line preparation takes a final CR for the line end; the splitter
            // itself sees it.
            FieldSpan spans[FIELD_COUNT];
            EXPECT_EQ(split_csv(c.line.data(), c.line.size(), spans, FIELD_COUNT), c.count) << c.name;
            for (const auto& [index, value] : c.values)
                EXPECT_EQ(std::string_view(c.line.data() + spans[index].offset, spans[index].length), value)
                    << c.name << " field index " << index;
            continue;
        }
        const Line line(c.line);
        EXPECT_EQ(line.fields_found(), c.count) << c.name;
        expect_values(line.record(), c.values, c.name);
    }
}

// A column the current line lacks must not read what an earlier line had there.
TEST(SplitCsv, ColumnsTheLineLacksReadBlankAfterALongerLine) {
    struct Case { const char* line; unsigned first_lacking; };
    const Case cases[] = {{"a,b,c", 3}, {"a,\"b\"x,c,d", 2}};
    for (const Case& c : cases) {
        Lines lines;
        lines.prepare(numbered_columns(64));
        const Record& record = lines.prepare(c.line);
        for (unsigned i = c.first_lacking; i < FIELD_COUNT; ++i)
            EXPECT_EQ(record.value(i), "") << c.line << " field index " << i;
    }
}

// The quoting rules read one character at a time, as the splitter once did: what the
// splitter's word-at-a-time reading must agree with.
int split_csv_by_characters(const char* text, std::size_t length, FieldSpan* columns, unsigned n) {
    auto span = [](std::size_t start, std::size_t end) {
        return FieldSpan{static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end - start)};
    };
    auto blank_from = [&](unsigned from) {
        for (unsigned i = from; i < n; ++i) columns[i] = FieldSpan{};
    };
    constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    bool quoted = length > 0 && text[0] == '"';
    std::size_t start = quoted ? 1 : 0;
    std::size_t opening_quote = quoted ? 0 : NONE;
    unsigned count = 1;
    for (std::size_t i = start; i < length && count < n; ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
            if (!quoted && i + 1 < length) {
                const char next = text[i + 1];
                if (next != ',' && next != '\n' && next != '\r') {
                    columns[count - 1] = span(start, length);
                    blank_from(count);
                    return -1;
                }
            }
        } else if (c == ',' && !quoted) {
            const bool closed = i > 0 && text[i - 1] == '"' && i - 1 != opening_quote;
            columns[count - 1] = span(start, closed ? i - 1 : i);
            start = i + 1;
            if (start < length && text[start] == '"') {
                opening_quote = start++;
                quoted = true;
                ++i;
            }
            ++count;
        }
    }
    const bool final_quote = count == n && start < length && text[length - 1] == '"';
    columns[count - 1] = span(start, final_quote ? length - 1 : length);
    blank_from(count);
    return static_cast<int>(count);
}

// However the line preparation goes about a comma-separated line, its columns are
// those of the quoting rules read a character at a time (each cut at 1024
// characters), as are the splitter's, and its checksum the XOR of the line's
// non-blank characters. Lines of every length and density of commas, most of them
// without quotes or illegal characters.
TEST(SplitCsv, PreparedLinesSplitAsTheSplitterDoes) {
    std::mt19937 random(65);
    Lines lines;
    unsigned char checksum = 0;
    for (int n = 0; n < 600; ++n) {
        const unsigned comma_odds = 1 + random() % 40;  // one character in this many
        std::string text(random() % 2 ? random() % 300 : random() % (MAX_READ_CHARS + 1), 'a');
        for (char& c : text) {
            const unsigned pick = random() % comma_odds;
            c = pick == 0 ? ',' : " 0aZ~\x7f"[random() % 6];
        }
        if (n % 5 == 4 && !text.empty()) text[random() % text.size()] = "\"\t\x80"[random() % 3];
        if (n % 3 == 1) {
            // Quoted columns, as most quoted files have them, with a stray quote now and
            // then; from the start of the line or from anywhere in it.
            const unsigned quote_odds = 1 + random() % 200;
            const std::size_t from = random() % 2 || text.empty() ? 0 : random() % text.size();
            for (std::size_t i = from; i < text.size(); ++i) {
                const bool column_edge = text[i] == ',' || (i + 1 < text.size() && text[i + 1] == ',');
                if ((i == from || column_edge) && text[i] != ',') text[i] = '"';
                if (random() % quote_odds == 0) text[i] = '"';
            }
        }
        if (n % 6 == 5) {
            // A spreadsheet's export: some cells quoted whole, commas and doubled quotes
            // inside some of them, and now and then a quote taken out or put in.
            text.clear();
            const unsigned cells = 1 + random() % 70;
            for (unsigned cell = 0; cell < cells && text.size() < MAX_READ_CHARS - 20; ++cell) {
                if (cell) text += ',';
                const bool quoted = random() % 2;
                std::string value(random() % 6, 'a');
                for (char& c : value) c = quoted && random() % 9 == 0 ? ",\""[random() % 2] : "0aZ "[random() % 4];
                text += quoted ? "\"" + value + "\"" : value;
            }
            if (random() % 4 == 0 && !text.empty()) text[random() % text.size()] = '"';
            if (random() % 4 == 0 && !text.empty()) text[random() % text.size()] = 'a';
        }
        if (n % 7 == 6 && text.size() > 2) text[2] = '0';  // a record whose fields are counted
        for (char c : text)
            if (c != ' ' && c != '\t') checksum ^= static_cast<unsigned char>(c);

        FieldSpan spans[FIELD_COUNT], split[FIELD_COUNT];
        const int count = split_csv_by_characters(text.data(), text.size(), spans, FIELD_COUNT);
        ASSERT_EQ(split_csv(text.data(), text.size(), split, FIELD_COUNT), count) << n;
        ASSERT_TRUE(same_spans(split, spans, FIELD_COUNT)) << n;
        const Record& record = lines.prepare(text + "\n");
        const std::string what = std::to_string(n) + ": " + std::to_string(text.size()) + " characters";
        ASSERT_EQ(lines.input.checksum, checksum) << what;
        if (text.empty()) continue;
        // The one pass reads words as it reads the widest blocks: the same columns, the
        // same checksum, and the same lines left to the slow road.
        const bool legal = text.find_first_of("\t\x80") == std::string::npos;
        for (ByteReading reading : {ByteReading::words, ByteReading::widest}) {
            FieldSpan columns[FIELD_COUNT];
            unsigned char sum = 0;
            int found = 0;
            const bool taken = prepare_csv_with(reading, text.data(), text.size(), columns, sum, found);
            const std::string how = what + (reading == ByteReading::words ? ", words" : ", widest");
            ASSERT_EQ(taken, legal && count >= 0) << how;
            if (!taken) continue;
            ASSERT_EQ(found, count) << how;
            ASSERT_EQ(sum, read_one_at_a_time(text).checksum) << how;
            ASSERT_TRUE(same_spans(columns, spans, FIELD_COUNT)) << how;
        }
        ASSERT_EQ(record.fields_found, count) << what;
        EXPECT_EQ(record.printable, text.find_first_of("\t\x80") == std::string::npos) << what;
        for (unsigned i = 0; i < FIELD_COUNT; ++i) {
            ASSERT_EQ(record.fields[i].offset, spans[i].offset) << what << ", field index " << i;
            ASSERT_EQ(record.fields[i].length, std::min<std::size_t>(spans[i].length, SEPARATED_VALUE_LIMIT))
                << what << ", field index " << i;
        }
    }
}

TEST(SplitCsv, QuotedTextSplitsAsReadCharacterByCharacter) {
    std::mt19937 random(34);
    for (int n = 0; n < 3000; ++n) {
        const char* alphabet = n % 2 ? "\",a" : "\",a \r\n\",,";
        const std::size_t letters = std::strlen(alphabet);
        std::string text(n % 10 == 9 ? random() % (MAX_READ_CHARS + 1) : random() % 200, 'a');
        const unsigned plain_odds = 1 + random() % 8;  // plain letters between the others
        for (char& c : text) c = random() % plain_odds ? 'a' : alphabet[random() % letters];
        if (!text.empty() && n % 3 == 0) text[random() % text.size()] = '"';  // at least one quote
        for (unsigned columns : {1u, 3u, FIELD_COUNT}) {
            FieldSpan expected[FIELD_COUNT], found[FIELD_COUNT];
            const int expected_count = split_csv_by_characters(text.data(), text.size(), expected, columns);
            ASSERT_EQ(split_csv(text.data(), text.size(), found, columns), expected_count) << text;
            ASSERT_TRUE(same_spans(found, expected, columns)) << text;
        }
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
        FieldSpan columns[3] = {{9, 9}, {9, 9}, {9, 9}};  // what a line before left
        EXPECT_EQ(split_csv(c.line, std::strlen(c.line), columns, 3), c.count) << c.line;
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(std::string_view(c.line + columns[i].offset, columns[i].length), c.columns[i]) << c.line;
    }
}

// --- tab-separated and fixed-length ---------------------------------------------

TEST(SplitTabs, EachTabStartsAFieldUpToThe65th) {
    Lines lines;
    const Record& record = lines.prepare(numbered_columns(64, '\t'), INPUT_TAB);
    EXPECT_EQ(record.value(0), "v0");
    EXPECT_EQ(record.value(64), "v64");

    lines.prepare(numbered_columns(70, '\t'), INPUT_TAB);
    EXPECT_EQ(record.value(64), "v64\tv65\tv66\tv67\tv68\tv69\tv70");

    lines.prepare("a\t\"b\"", INPUT_TAB);
    EXPECT_EQ(record.value(1), "\"b\"");
    for (unsigned i = 2; i < FIELD_COUNT; ++i) EXPECT_EQ(record.value(i), "") << i;
}

// Fixed positions never change: each wholly present field begins at its place.
TEST(SplitFixed, CountsAndTrimsWhollyPresentFields) {
    const std::string record = test::fixed_record({{SIC, "  AB"}, {LOCEMP, "AB"}, {JOBTITLE, ""}});
    ASSERT_EQ(record.size(), 292u);
    struct Case { std::string line; int count; Values values; };
    const Case cases[] = {
        {record, 65, {{SIC, "  AB"}, {LOCEMP, "AB"}, {JOBTITLE, ""}, {SIC2007, "6201"}}},
        {record + "EXTRA", 65, {{SIC2007, "6201"}}},
        {record.substr(0, 291), 64, {{EMPNAME, "Acme Analytics Ltd"}, {SIC2007, "620"}}},
        {"05046123 ab ", 2, {{RECID, "05046"}, {INSTID, "123"}, {LRNID, "ab "}, {METHOD, ""}}},
    };
    Lines lines;
    for (const Case& c : cases) {
        const Record& prepared = lines.prepare(c.line, INPUT_FIXED);
        EXPECT_EQ(prepared.fields_found, c.count) << c.line.size();
        expect_values(prepared, c.values, std::to_string(c.line.size()) + " characters");
        for (int i = 0; i < c.count; ++i) {
            if (prepared.fields[i].length == 0) continue;
            EXPECT_EQ(prepared.fields[i].offset, field_table[i].position) << field_table[i].name;
        }
    }
}

// --- accessors ------------------------------------------------------------------

// Comma- and tab-separated values alike.
TEST(FieldValue, CutsSeparatedValuesAt1024AndAtWidth) {
    const std::string long_name(70, 'N'), huge(1500, 'H');
    for (std::uint32_t format : {INPUT_COMMA, INPUT_TAB}) {
        SCOPED_TRACE(format);
        const Line separated(test::record_in(format, {{MAKEDO, huge}, {EMPNAME, long_name}}), format);
        EXPECT_EQ(separated.value(MAKEDO).size(), 1024u);
        EXPECT_EQ(separated.value(MAKEDO), huge.substr(0, 1024));
        EXPECT_EQ(separated.value(EMPNAME), long_name);
        EXPECT_EQ(separated.value_at_width(EMPNAME), long_name.substr(0, 60));
        EXPECT_EQ(separated.value_at_width(RECID), "05046");
    }

    const Line fixed(test::fixed_record({{EMPNAME, "Name  "}}), INPUT_FIXED);
    EXPECT_EQ(fixed.value(EMPNAME), "Name");
    EXPECT_EQ(fixed.value_at_width(EMPNAME), "Name");
}

// The fixed-length split read a character at a time: each wholly present field less
// its trailing white space.
int split_fixed_by_characters(const std::string& text, FieldSpan* fields) {
    unsigned count = 0;
    for (; count < FIELD_COUNT && field_places[count].position + field_places[count].width <= text.size(); ++count) {
        const std::size_t start = field_places[count].position;
        std::size_t end = start + field_places[count].width;
        while (end > start && std::strchr(" \t\n\v\f\r", text[end - 1]) != nullptr && text[end - 1] != '\0') --end;
        fields[count] = {static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end - start)};
    }
    return static_cast<int>(count);
}

// However a fixed-length line is split, by the splitter or by the line preparation's
// one pass, its wholly present fields are those read a character at a time, and the
// pass's checksum is the XOR of its non-blank characters: lines around a record's
// length, mostly of spaces where fields are padded, some with other white space or
// illegal characters.
TEST(SplitFixed, LinesSplitAsReadCharacterByCharacter) {
    std::mt19937 random(292);
    const char bytes[] = {' ', ' ', ' ', 'a', 'X', '0', '~', '\x7f', '"', '\t', '\x80', '\x0b', '\r', '\x0e', '\x08'};
    for (int n = 0; n < 1500; ++n) {
        std::string text(FIXED_RECORD_LENGTH - 20 + random() % 120, ' ');
        const unsigned spaces = random() % 4;  // of four characters, this many are spaces
        const bool faulty = n % 4 == 3;
        for (char& c : text) c = random() % 4 < spaces ? ' ' : bytes[3 + random() % (faulty ? 12 : 6)];
        FieldSpan spans[FIELD_COUNT], split[FIELD_COUNT];
        const int count = split_fixed_by_characters(text, spans);
        ASSERT_EQ(split_fixed(text.data(), text.size(), split), count) << n;
        ASSERT_TRUE(same_spans(split, spans, static_cast<unsigned>(count))) << n;
        const auto [expected, legal] = read_one_at_a_time(text);
        for (ByteReading reading : {ByteReading::words, ByteReading::widest}) {
            FieldSpan fields[FIELD_COUNT];
            unsigned char sum = 0;
            const bool taken = prepare_fixed_with(reading, text.data(), text.size(), fields, sum);
            const std::string how = std::to_string(n) + (reading == ByteReading::words ? ", words" : ", widest");
            ASSERT_EQ(taken, legal && count == static_cast<int>(FIELD_COUNT)) << how;
            if (!taken) continue;
            ASSERT_EQ(sum, expected) << how;
            ASSERT_TRUE(same_spans(fields, spans, FIELD_COUNT)) << how;
        }
    }
}

// --- prepare_line ---------------------------------------------------------------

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
        const Line line(c.text, INPUT_COMMA, 1);
        EXPECT_EQ(line.checksum(), c.checksum) << c.text;
        EXPECT_EQ(line.record().length, c.length) << c.text;
    }
}

// The checksum is the XOR of every character of the file that is not white space,
// whatever the line's length and wherever its spaces stand, legal characters or not.
TEST_F(PrepareLine, ChecksumIsTheXorOfTheNonBlankCharacters) {
    std::mt19937 random(5046);
    const char legal[] = {' ', ' ', ' ', 'a', 'Z', '0', '~', '\x7f', '"', ','};
    Lines lines;
    unsigned char expected = 0;
    for (int n = 0; n < 400; ++n) {
        std::string text(random() % 70, ' ');
        for (char& c : text) c = legal[random() % sizeof legal];
        if (n % 4 == 3 && !text.empty()) text[random() % text.size()] = "\t\x01\x80\xff\v"[random() % 5];
        for (char c : text)
            if (c != ' ' && c != '\t' && c != '\v' && c != '\f' && c != '\r' && c != '\n')
                expected ^= static_cast<unsigned char>(c);
        lines.prepare(text + "\r\n");
        ASSERT_EQ(lines.input.checksum, expected) << n << " <" << text << ">";
    }
}

// The check and checksum of a legal line agree for words and the widest blocks, at
// every length of a block's tail, wherever the illegal character stands.
TEST(ChecksumOfLegalLine, WordsAndWidestBlocksAgree) {
    std::mt19937 random(293);
    const char bytes[] = {' ', ' ', 'a', 'Z', '0', '~', '\x7f', '"', ',', '\x1f', '\x80', '\xff', '\t'};
    for (int n = 0; n < 2000; ++n) {
        std::string text(random() % 100, ' ');
        const unsigned odds = 1 + random() % 40;  // illegal characters are rare
        for (char& c : text) c = bytes[random() % (random() % odds ? 9 : sizeof bytes)];
        const auto [expected, legal] = read_one_at_a_time(text);
        for (ByteReading reading : {ByteReading::words, ByteReading::widest}) {
            unsigned char sum = 0x5A;
            ASSERT_EQ(checksum_of_legal_line_with(reading, text.data(), text.size(), sum), legal) << n;
            ASSERT_EQ(sum, legal ? (0x5A ^ expected) : 0x5A) << n;
        }
    }
}

TEST_F(PrepareLine, TakesTheInstitutionFromTheFirstLineOnly) {
    Lines lines;
    const Record& record = lines.prepare(test::csv_record({{INSTID, "98765"}}) + "\r\n");
    EXPECT_STREQ(lines.input.institution, "9876");
    EXPECT_EQ(record.record_type, '0');
    lines.prepare(test::csv_record({{INSTID, "1111"}}));
    EXPECT_STREQ(lines.input.institution, "9876");
}

// Without -y every structure error ends the run; the field count is checked only
// when RECID's third character is 0.
TEST_F(PrepareLine, EndsTheRunOnStructureErrors) {
    struct Case { const char* name; std::string text; std::uint32_t format; bool ends; };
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
        {"tabs that separate fields are legal", "05046\t1234", INPUT_TAB, false},
        {"a tab in the 65th field is not", numbered_columns(65, '\t').replace(0, 2, "05046"), INPUT_TAB, true},
        {"a tab in fixed-length input is not", fixed.substr(0, 100) + "\t" + fixed.substr(101), INPUT_FIXED, true},
        {"a NUL", record.substr(0, 40) + std::string(1, '\0') + record.substr(41), INPUT_COMMA, true},
        {"a NUL in a fixed-length line", fixed.substr(0, 100) + std::string(1, '\0') + fixed.substr(101),
         INPUT_FIXED, true},
    };
    for (const Case& c : cases) {
        auto run = std::make_unique<kavlo::Run>();
        run->settings.input_format = c.format;
        run->line_number = 1;
        StructureErrorReport report(*run);
        const std::size_t n = std::min(c.text.size(), MAX_READ_CHARS);
        std::memcpy(run->line.buffer, c.text.data(), n);
        bool ended = false;
        try {
            prepare_line(run->line, n, 1, run->settings, report, run->record);
        } catch (const RunExit& exit) {
            ended = true;
            EXPECT_EQ(exit.status, 0) << c.name;
        }
        EXPECT_EQ(ended, c.ends) << c.name;
    }
}

TEST_F(PrepareLine, WithStructureErrorsAllowedTheLineStillSplits) {
    Lines lines;
    const Record& record = lines.prepare("05046\t1234\t\x01\x80z", INPUT_TAB);
    EXPECT_EQ(lines.errors, 2u);  // 0x01 and 0x80; the tabs separate fields
    EXPECT_EQ(record.value(INSTID), "1234");
    EXPECT_EQ(record.value(LRNID), "\x01\x80z");
    EXPECT_EQ(lines.input.checksum, ('0' ^ '5' ^ '0' ^ '4' ^ '6' ^ '1' ^ '2' ^ '3' ^ '4' ^ 0x01 ^ 0x80 ^ 'z'));

    // A NUL is an illegal character like any other, and the line goes on after it.
    lines.errors = 0;
    const std::string with_nul = "05046,1234," + std::string(1, '\0') + "x,y";
    const Record& after_nul = lines.prepare(with_nul);
    EXPECT_EQ(lines.errors, 2u);  // the NUL, then too few fields
    EXPECT_EQ(after_nul.value(LRNID), std::string(1, '\0') + "x");
    EXPECT_EQ(after_nul.value(METHOD), "y");

    // Tabs after the 64th are the 65th field's text, and illegal.
    lines.errors = 0;
    const Record& long_line = lines.prepare(numbered_columns(65, '\t'), INPUT_TAB);
    EXPECT_EQ(lines.errors, 1u);
    EXPECT_EQ(long_line.value(FIELD_COUNT - 1), "v64\tv65");

    lines.prepare(numbered_columns(64));
    lines.prepare("\n");
    for (unsigned i = 0; i < FIELD_COUNT; ++i) EXPECT_EQ(record.value(i), "") << i;
}

// Lines of junk, heavy in quotes and separators, with a few bytes of any value (NUL too), in
// every format, one after another in the same buffer: every field must stay inside
// the line it was cut from.
TEST_F(PrepareLine, KeepsEveryFieldInsideTheLineWhateverTheBytes) {
    std::mt19937 random(46);
    Lines lines;
    for (std::uint32_t format : {INPUT_COMMA, INPUT_TAB, INPUT_FIXED}) {
        const char favoured[] = {'"', ',', ' ', 'a', '"', format == INPUT_TAB ? '\t' : ',', ' ', 'a'};
        for (int n = 0; n < 100; ++n) {
            std::string line(random() % (MAX_READ_CHARS + 1), ' ');
            for (char& c : line) {
                unsigned pick = random() % 128;
                c = pick ? favoured[pick % 8] : static_cast<char>(random() % 256);  // NUL too
            }
            const Record& record = lines.prepare(line, format);
            ASSERT_EQ(record.text, lines.input.buffer);
            ASSERT_LE(record.length, MAX_READ_CHARS);
            for (unsigned i = 0; i < FIELD_COUNT; ++i)
                ASSERT_LE(std::size_t{record.fields[i].offset} + record.fields[i].length, record.length)
                    << "format " << format << ", field index " << i;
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

// The data file's reader keeps every byte: a NUL is stored and counted like another.
TEST_F(LineReaderTest, KeepsNulBytesWhenAsked) {
    std::ofstream(path, std::ios::binary) << std::string("ab\0cd\r\n\0\nx", 10);
    LineReader reader;
    reader.keep_nul_bytes();
    ASSERT_TRUE(reader.open(path.string()));
    char buffer[16];
    std::vector<std::string> got;
    while (reader.read_line(buffer, 15)) got.emplace_back(buffer, reader.stored_length());
    EXPECT_EQ(got, (std::vector<std::string>{std::string("ab\0cd\n", 6), std::string("\0\n", 2), "x"}));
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

// The main loop's worker threads read a block of the file in memory, and its reader
// counts the block's pieces without reading them: both must give the pieces that
// reading the file gives, however the bytes fall (line ends, lone CRs, NULs, lines
// longer than a piece) and whether the file then ends, its read fails, or it goes on
// after a cut where the reader cuts (after a line feed, or a whole piece of a stretch
// without one).
TEST_F(LineReaderTest, MemoryAndCountedPiecesAreTheFilesPieces) {
    std::mt19937 random(22);
    using After = LineReader::After;
    for (int n = 0; n < 4000; ++n) {
        const std::size_t max_chars = n % 4 == 0 ? MAX_READ_CHARS : 1 + random() % 9;
        std::string bytes(random() % (n % 4 == 0 ? 12000 : 60), 'a');
        const unsigned odds = 2 + random() % 30;
        for (char& c : bytes)
            if (random() % odds == 0) c = "\n\r\r\0b"[random() % 5];
        if (n % 4 == 0 && !bytes.empty())  // a CR at a piece's last place
            bytes[std::min<std::size_t>(bytes.size() - 1, MAX_READ_CHARS - 1 + random() % 3)] = '\r';
        // Every piece read from memory, with where it ends in the bytes.
        auto read = [&](std::size_t size, bool fails) {
            LineReader reader;
            reader.open_memory(bytes.data(), size, fails);
            std::vector<std::pair<std::string, std::uint64_t>> got;
            std::vector<char> buffer(max_chars + 1);
            while (reader.read_line(buffer.data(), max_chars))
                got.emplace_back(std::string(buffer.data(), reader.stored_length()), reader.offset());
            EXPECT_EQ(reader.failed(), fails) << n;
            return got;
        };
        const auto whole = read(bytes.size(), false);
        std::vector<std::string> texts;
        for (const auto& piece : whole) texts.push_back(piece.first.substr(0, piece.first.find('\0')));
        ASSERT_EQ(texts, pieces(bytes, max_chars)) << n;
        ASSERT_EQ(LineReader::pieces_in(bytes.data(), bytes.size(), max_chars, After::end_of_file), whole.size()) << n;
        // Cut short by a failed read at any place: the pieces before it, less the one it cuts.
        const std::size_t failing = random() % (bytes.size() + 1);
        ASSERT_EQ(LineReader::pieces_in(bytes.data(), failing, max_chars, After::failed_read),
                  read(failing, true).size()) << n << ", failing at " << failing;
        // Cut where the reader cuts: the pieces that end before the cut.
        std::size_t cut = random() % (bytes.size() + 1);
        const std::size_t lf = cut == 0 ? std::string::npos : bytes.rfind('\n', cut - 1);
        cut = lf != std::string::npos ? lf + 1 : cut == 0 ? 0 : (cut - 1) / max_chars * max_chars;
        std::size_t before = 0;
        while (before < whole.size() && whole[before].second <= cut) ++before;
        ASSERT_EQ(LineReader::pieces_in(bytes.data(), cut, max_chars, After::more), before) << n << ", cut at " << cut;
    }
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
