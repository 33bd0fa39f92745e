// The dispatcher: which fields are validated, how outcomes are counted, and what an
// error line carries of the record key and the value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/dispatch.h"
#include "engine/rule_protocol.h"
#include "engine/error_output.h"
#include "engine/rule_table.h"
#include "input/line.h"
#include "run/driver.h"
#include "run/setup.h"
#include "unit/support.h"

namespace kavlo {
namespace {

class Dispatch : public testing::Test {
protected:
    void SetUp() override {
        test::fresh_state();
        test::load_fixture_lists();
    }

    static std::uint32_t validate(unsigned index) {
        current_field_index = index;
        return validate_field();
    }
    static const RuleDef& row(std::uint32_t rule) { return *find_rule(rule); }
};

TEST_F(Dispatch, CountsAnErrorInTheTableAndTheErrorCount) {
    test::use_line(test::csv_record({{METHOD, ""}}));
    EXPECT_EQ(validate(METHOD), 33331u);
    EXPECT_EQ(row(33331).hits, 1u);
    EXPECT_EQ(row(33331).severity, 99u);
    EXPECT_EQ(run_counts.errors, 1u);
    EXPECT_EQ(run_counts.warnings, 0u);

    EXPECT_EQ(validate(METHOD), 33331u);
    EXPECT_EQ(row(33331).hits, 2u);
    EXPECT_EQ(run_counts.errors, 2u);
}

TEST_F(Dispatch, ValidFieldCountsNothing) {
    test::use_line(test::csv_record());
    for (unsigned i = RECID; i <= MODSTUDY; ++i) EXPECT_EQ(validate(i), 0u) << i;
    EXPECT_EQ(run_counts.errors, 0u);
    EXPECT_EQ(run_counts.warnings, 0u);
}

TEST_F(Dispatch, IgnoredRuleLetsTheNextBrokenRuleReport) {
    ignore_rule(33326);
    test::use_line(test::csv_record({{RECID, ""}}));
    EXPECT_EQ(validate(RECID), 33548u);
    EXPECT_EQ(row(33326).hits, 0u);
    EXPECT_EQ(row(33548).hits, 1u);
}

// A warning always adds a hit and never returns its number; it is counted in
// automated mode or from the warning level up. Errors count at any level.
TEST_F(Dispatch, WarningIsCountedByModeAndLevel) {
    struct Case {
        bool automated;
        std::uint32_t level;
        std::uint32_t counted;
    };
    const Case cases[] = {{false, 10, 0}, {false, 9, 1}, {false, 0, 1}, {true, 10, 1}, {true, 100, 1}};
    for (const Case& c : cases) {
        test::fresh_state();
        test::load_fixture_lists();
        settings.automated = c.automated;
        settings.warning_level = c.level;
        test::use_line(test::csv_record({{MODSTUDY, "1"}}));  // 33497: EMPCIR 01 and 1
        EXPECT_EQ(validate(MODSTUDY), 0u);
        EXPECT_EQ(row(33497).hits, 1u);
        EXPECT_EQ(row(33497).severity, 9u);
        EXPECT_EQ(run_counts.warnings, c.counted) << c.automated << " -w" << c.level;
        EXPECT_EQ(run_counts.errors, 0u);
    }
}

TEST_F(Dispatch, ErrorsCountWhateverTheWarningLevel) {
    settings.warning_level = 100;
    test::use_line(test::csv_record({{METHOD, ""}}));
    EXPECT_EQ(validate(METHOD), 33331u);
    EXPECT_EQ(run_counts.errors, 1u);
}

// -i leaves marked fields out; -n turns the marks round. A field left out calls no
// handler and counts nothing.
TEST_F(Dispatch, SkipMarksSelectTheFields) {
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
    for (const Case& c : cases) {
        test::fresh_state();
        test::load_fixture_lists();
        field_table[MODSTUDY].skip = c.mark_modstudy;
        settings.only_marked = c.only_marked;
        test::use_line(test::csv_record({{METHOD, ""}, {MODSTUDY, ""}}));
        EXPECT_EQ(validate(METHOD), c.method_validated ? 33331u : 0u);
        EXPECT_EQ(validate(MODSTUDY), c.modstudy_validated ? 33338u : 0u);
        EXPECT_EQ(row(33331).hits, c.method_validated ? 1u : 0u);
        EXPECT_EQ(row(33338).hits, c.modstudy_validated ? 1u : 0u);
        EXPECT_EQ(run_counts.errors, unsigned{c.method_validated} + unsigned{c.modstudy_validated});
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
TEST_F(Dispatch, ErrorLineCarriesTheKeyAtWidthAndTheValueCut) {
    Capture error_file(run_files.error_file);
    ASSERT_TRUE(error_file.opened());
    run_state.line_number = 7;
    test::use_line(test::csv_record({{INSTID, std::string(200, 'A')}, {LRNID, "1234567890128EXTRA"}}));
    EXPECT_EQ(validate(INSTID), 33328u);
    EXPECT_EQ(error_file.text(), "00000007 1234567890128    002 INSTID   033328 0099  <" +
                                   std::string(127, 'A') + ">" + std::string(24, ' ') + "\r\n");
}

// The full-text forms show at most 41 characters of the value, marking a cut with "...".
TEST_F(Dispatch, FullTextFormsBracketAtMost41Characters) {
    const std::pair<std::size_t, std::string> cases[] = {
        {40, "<" + std::string(40, 'A') + ">"},
        {41, "<" + std::string(41, 'A') + ">"},
        {42, "<" + std::string(41, 'A') + "...>"},
        {50, "<" + std::string(41, 'A') + "...>"},
    };
    for (const auto& [length, bracketed] : cases) {
        test::fresh_state();
        test::load_fixture_lists();
        settings.output_format = OUTPUT_COMMA_TEXT;
        Capture error_file(run_files.error_file);
        ASSERT_TRUE(error_file.opened());
        run_state.line_number = 1;
        test::use_line(test::csv_record({{INSTID, std::string(length, 'A')}}));
        validate(INSTID);
        EXPECT_EQ(error_file.text(),
                  "00000001,\"1234567890128\",002,INSTID,033328,0099,\"" + bracketed +
                      "\",\"This field must contain a valid code as detailed in the coding manual.\"\r\n")
            << length;
    }
}

// The record output writes a field that failed with an error as $, one hidden by its
// record type or (with -g5) by its report flag as #, and any other padded to its width.
TEST_F(Dispatch, RecordOutputMasksOrPadsEachField) {
    struct Case {
        const char* what;
        std::uint32_t field_result;
        char record_type;
        bool country5;
        std::uint32_t report_flag;
        bool applies;
        std::string written;
    };
    const std::string value = "Analysing data" + std::string(46, ' ');
    const Case cases[] = {
        {"plain", 0, '0', false, 1, true, value},
        {"error", 33342, '0', false, 1, true, std::string(60, '$')},
        {"-g5, report flag 0", 0, '0', true, 0, true, std::string(60, '#')},
        {"report flag 0 without -g5", 0, '0', false, 0, true, value},
        {"record type other than 0, not applicable", 0, '5', false, 1, false, std::string(60, '#')},
        {"record type 0, not applicable", 0, '0', false, 1, false, value},
        {"error before #", 33342, '5', true, 0, false, std::string(60, '$')},
    };
    for (const Case& c : cases) {
        test::fresh_state();
        settings.automated = true;
        settings.country[5] = c.country5;
        field_table[MAKEDO].report_flag = c.report_flag;
        if (!c.applies) field_table[MAKEDO].applies = [](int) { return 0; };
        test::use_line(test::csv_record());
        line_state.record_type = c.record_type;
        Capture record_output(run_files.record_output);
        ASSERT_TRUE(record_output.opened());
        current_field_index = MAKEDO;
        run_state.field_result = c.field_result;
        write_field_record();
        EXPECT_EQ(record_output.text(), c.written) << c.what;
    }
}

}  // namespace
}  // namespace kavlo
