// The dispatcher: which fields are validated, how outcomes are counted, and what an
// error line carries of the record key and the value.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/dispatch.h"
#include "engine/error_output.h"
#include "engine/rule_table.h"
#include "input/field_table.h"
#include "unit/support.h"

namespace kavlo {
namespace {

// A run's validation state over the fixture lists, without the run: the settings may
// be changed until the first field is validated.
class Engine {
public:
    Engine() { kit.load_fixture_lists(); }

    std::uint32_t validate(const test::Line& line, unsigned index, std::uint32_t line_number = 2) {
        if (!built_) v.build();
        built_ = true;
        const Record& record = line.record();
        return validate_field(v, record, v.active.classify(record), index, line_number, v.passes_written);
    }
    // The whole record, as a run validates it.
    void validate_record(const test::Line& line, std::uint32_t line_number = 2) {
        if (!built_) v.build();
        built_ = true;
        kavlo::validate_record(v, line.record(), line_number);
    }
    const RuleDef& row(std::uint32_t rule) const { return *v.tally.rules.find(rule); }

    test::Kit kit;
    Settings& settings = kit.settings;
    Outputs out;
    Validation v{ErrorOutput{kit.settings, kit.refs, out}, {}, {}};

private:
    bool built_ = false;
};

TEST(Dispatch, CountsAnErrorInTheTableAndTheErrorCount) {
    Engine e;
    const test::Line line(test::csv_record({{METHOD, ""}}));
    EXPECT_EQ(e.validate(line, METHOD), 33331u);
    EXPECT_EQ(e.row(33331).hits, 1u);
    EXPECT_EQ(e.row(33331).severity, 99u);
    EXPECT_EQ(e.v.tally.errors, 1u);
    EXPECT_EQ(e.v.tally.warnings, 0u);

    EXPECT_EQ(e.validate(line, METHOD), 33331u);
    EXPECT_EQ(e.row(33331).hits, 2u);
    EXPECT_EQ(e.v.tally.errors, 2u);
}

TEST(Dispatch, ValidFieldCountsNothing) {
    Engine e;
    const test::Line line(test::csv_record());
    for (unsigned i = RECID; i <= MODSTUDY; ++i) EXPECT_EQ(e.validate(line, i), 0u) << i;
    EXPECT_EQ(e.v.tally.errors, 0u);
    EXPECT_EQ(e.v.tally.warnings, 0u);
}

TEST(Dispatch, IgnoredRuleLetsTheNextBrokenRuleReport) {
    Engine e;
    e.settings.ignore_rule(33326);
    const test::Line line(test::csv_record({{RECID, ""}}));
    EXPECT_EQ(e.validate(line, RECID), 33548u);
    EXPECT_EQ(e.row(33326).hits, 0u);
    EXPECT_EQ(e.row(33548).hits, 1u);
}

// A warning always adds a hit and never returns its number; it is counted in
// automated mode or from the warning level up. Errors count at any level.
TEST(Dispatch, WarningIsCountedByModeAndLevel) {
    struct Case {
        bool automated;
        std::uint32_t level;
        std::uint32_t counted;
    };
    const Case cases[] = {{false, 10, 0}, {false, 9, 1}, {false, 0, 1}, {true, 10, 1}, {true, 100, 1}};
    const test::Line line(test::csv_record({{MODSTUDY, "1"}}));  // 33497: EMPCIR 01 and 1
    for (const Case& c : cases) {
        Engine e;
        e.settings.automated = c.automated;
        e.settings.warning_level = c.level;
        EXPECT_EQ(e.validate(line, MODSTUDY), 0u);
        EXPECT_EQ(e.row(33497).hits, 1u);
        EXPECT_EQ(e.row(33497).severity, 9u);
        EXPECT_EQ(e.v.tally.warnings, c.counted) << c.automated << " -w" << c.level;
        EXPECT_EQ(e.v.tally.errors, 0u);
    }
}

TEST(Dispatch, ErrorsCountWhateverTheWarningLevel) {
    Engine e;
    e.settings.warning_level = 100;
    EXPECT_EQ(e.validate(test::Line(test::csv_record({{METHOD, ""}})), METHOD), 33331u);
    EXPECT_EQ(e.v.tally.errors, 1u);
}

// -i leaves marked fields out; -n turns the marks round. A field left out tries no
// rule and counts nothing.
TEST(Dispatch, SkipMarksSelectTheFields) {
    struct Case {
        bool mark_modstudy;
        bool only_marked;
        bool method_validated;
        bool modstudy_validated;
    };
    const Case cases[] = {
        {false, false, true, true},
        {true, false, true, false},
        {true, true, false, true},
        {false, true, false, false},
    };
    const test::Line line(test::csv_record({{METHOD, ""}, {MODSTUDY, ""}}));
    for (const Case& c : cases) {
        Engine e;
        e.settings.marked[MODSTUDY] = c.mark_modstudy;
        e.settings.only_marked = c.only_marked;
        e.validate_record(line);
        EXPECT_EQ(e.row(33331).hits, c.method_validated ? 1u : 0u);
        EXPECT_EQ(e.row(33338).hits, c.modstudy_validated ? 1u : 0u);
        EXPECT_EQ(e.v.tally.errors, unsigned{c.method_validated} + unsigned{c.modstudy_validated});
    }
}

// An output file of the run opened on a file of its own in the temporary directory,
// read back and removed.
class Capture {
public:
    explicit Capture(OutputFile& file) : file_(file) {
        path_ = std::filesystem::temp_directory_path() /
                ("kavlo_engine_test_" + std::to_string(std::random_device{}()));
        opened_ = file_.open(path_.string());
    }
    ~Capture() {
        file_.close();
        std::filesystem::remove(path_);
    }
    bool opened() const { return opened_; }
    std::string text() {
        file_.close();
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    OutputFile& file_;
    std::filesystem::path path_;
    bool opened_ = false;
};

// The key is LRNID at its 13 declared characters and the value text at most 127.
TEST(Dispatch, ErrorLineCarriesTheKeyAtWidthAndTheValueCut) {
    Engine e;
    Capture error_file(e.out.error_file);
    ASSERT_TRUE(error_file.opened());
    const test::Line line(test::csv_record({{INSTID, std::string(200, 'A')}, {LRNID, "1234567890128EXTRA"}}));
    EXPECT_EQ(e.validate(line, INSTID, 7), 33328u);
    EXPECT_EQ(error_file.text(), "00000007 1234567890128    002 INSTID   033328 0099  <" +
                                   std::string(127, 'A') + ">" + std::string(24, ' ') + "\r\n");
}

// The full-text forms show at most 41 characters of the value, marking a cut with "...".
TEST(Dispatch, FullTextFormsBracketAtMost41Characters) {
    const std::pair<std::size_t, std::string> cases[] = {
        {40, std::string("<").append(40, 'A').append(">")},
        {41, std::string("<").append(41, 'A').append(">")},
        {42, std::string("<").append(41, 'A').append("...>")},
        {50, std::string("<").append(41, 'A').append("...>")},
    };
    for (const auto& [length, bracketed] : cases) {
        Engine e;
        e.settings.output_format = OUTPUT_COMMA_TEXT;
        Capture error_file(e.out.error_file);
        ASSERT_TRUE(error_file.opened());
        e.validate(test::Line(test::csv_record({{INSTID, std::string(length, 'A')}})), INSTID, 1);
        EXPECT_EQ(error_file.text(),
                  "00000001,\"1234567890128\",002,INSTID,033328,0099,\"" + bracketed +
                      "\",\"This field must contain a valid code as detailed in the coding manual.\"\r\n")
            << length;
    }
}

// The record output writes a field that failed with an error as $, any other as its
// value at its width, padded to the width; the fields follow one another at their
// fixed-length places, after the batch and line numbers when there is a batch.
TEST(RecordOutput, MasksOrPadsEachField) {
    struct Case {
        const char* what;
        std::string line;
        std::uint32_t format;
        unsigned field;
        bool failed;
        bool country5;
        std::string written;
    };
    const std::string padded = "Analysing data" + std::string(46, ' ');
    const std::string long_name(70, 'N');
    const std::string other_type = "05546" + test::csv_record().substr(5);
    const Case cases[] = {
        {"plain", test::csv_record(), INPUT_COMMA, MAKEDO, false, false, padded},
        {"error", test::csv_record(), INPUT_COMMA, MAKEDO, true, false, std::string(60, '$')},
        {"-g5", test::csv_record(), INPUT_COMMA, MAKEDO, false, true, padded},
        {"record type other than 0", other_type, INPUT_COMMA, MAKEDO, false, true, padded},
        {"error with another record type and -g5", other_type, INPUT_COMMA, MAKEDO, true, true,
         std::string(60, '$')},
        {"longer than the width", test::csv_record({{EMPNAME, long_name}}), INPUT_COMMA, EMPNAME, false,
         false, long_name.substr(0, 60)},
        {"blank", test::csv_record({{JOBTITLE, ""}}), INPUT_COMMA, JOBTITLE, false, false,
         std::string(60, ' ')},
        {"fixed-length, trimmed and padded again", test::fixed_record(), INPUT_FIXED, EMPNAME, false,
         false, "Acme Analytics Ltd" + std::string(42, ' ')},
        {"a field of type 0", test::csv_record(), INPUT_COMMA, LRNID, false, false, "1234567890128"},
        {"a field of type 0, failed", test::csv_record(), INPUT_COMMA, APRJAN, true, false, "$"},
        {"the first field", test::csv_record(), INPUT_COMMA, RECID, true, false, "$$$$$"},
        {"the last field", test::csv_record(), INPUT_COMMA, SIC2007, false, false, "6201"},
    };
    for (std::uint32_t batch : {0u, 12u}) {
        const std::size_t prefix = batch == 0 ? 0 : 13;
        for (const Case& c : cases) {
            Engine e;
            e.settings.automated = true;
            e.settings.batch_number = batch;
            e.settings.country[5] = c.country5;
            const test::Line line(c.line, c.format);
            Capture record_output(e.out.record_output);
            ASSERT_TRUE(record_output.opened());
            std::array<bool, FIELD_COUNT> failed{};
            failed[c.field] = c.failed;
            write_record_line(e.v.output, line.record(), 7, failed);
            const std::string written = record_output.text();
            ASSERT_EQ(written.size(), prefix + FIXED_RECORD_LENGTH + 2) << c.what;
            EXPECT_EQ(written.substr(0, prefix), batch == 0 ? "" : "0000012000007") << c.what;
            EXPECT_EQ(written.substr(prefix + field_table[c.field].position, field_table[c.field].length), c.written)
                << c.what;
            EXPECT_EQ(written.substr(written.size() - 2), "\r\n") << c.what;
        }
    }
}

}  // namespace
}  // namespace kavlo
