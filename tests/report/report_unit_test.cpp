// kavlo-report's units: reading each form of error line, the files' structure (headers,
// data structure error blocks, notes, stray lines), the kit's texts, the gathering of
// counts and the page's treatment of hostile text.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "error_file.h"
#include "html_page.h"
#include "kit_texts.h"
#include "report_model.h"
#include "sha256.h"
#include "text.h"

namespace fs = std::filesystem;
using namespace kavlo::report;

namespace {

// What a sink was told, with the views copied.
struct Seen {
    std::uint64_t line;
    std::string key;
    unsigned field;
    std::string name;
    std::uint32_t rule;
    std::uint32_t severity;
    std::string short_text;
    std::string value;
    bool value_cut;
    std::string message;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.line << " [" << s.key << "] " << s.field << " " << s.name << " " << s.rule << " "
               << s.severity << " [" << s.short_text << "] <" << s.value << ">" << (s.value_cut ? "cut" : "")
               << " [" << s.message << "]";
}

struct Recorder : ErrorFileSink {
    std::vector<Seen> outcomes;
    std::vector<StructureError> blocks;
    std::vector<std::pair<Note, std::uint64_t>> notes;
    std::vector<std::uint64_t> unknown;

    void outcome(const Outcome& o) override {
        outcomes.push_back({o.line, std::string(o.key), o.field, std::string(o.name), o.rule, o.severity,
                            std::string(o.short_text), std::string(o.value), o.value_cut, std::string(o.message)});
    }
    void structure_error(const StructureError& b) override { blocks.push_back(b); }
    void note(Note n, std::uint64_t v) override { notes.emplace_back(n, v); }
    void unknown_line(std::uint64_t line, std::string_view) override { unknown.push_back(line); }
};

// Feeds the lines of a text (LF or CR LF) as the reader does.
Recorder parse(const std::string& text, FileFormat* format = nullptr, bool* error_file = nullptr) {
    Recorder recorder;
    ErrorFileParser parser(recorder);
    bool ok = true;
    std::size_t start = 0;
    while (ok && start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ok = parser.feed(line);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    parser.finish();
    if (format) *format = parser.format();
    if (error_file) *error_file = ok;
    return recorder;
}

std::string format_line(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The program's formats, the same as it writes them.
constexpr const char* FILLER = "    ";
std::string bracketed(const std::string& value) {
    return value.size() > 41 ? "<" + value.substr(0, 41) + "...>" : "<" + value + ">";
}

struct Case {
    const char* what;
    FileFormat format;
    std::string file;  // a header (where the form has one) and one line
    Seen want;
};

std::vector<Case> line_cases() {
    const std::string hostile = "a <b> c>d";  // values may hold brackets
    const std::string long_value(50, 'v');
    std::vector<Case> cases;
    cases.push_back({"default", FileFormat::Default,
                     "\r\n\r\nRecord   ID               Fld Abbrev   Error  Sev.  Data\r\n" +
                         format_line("%08lu %-16s %03u %-8s %06u %04u %s <%s>        %s        %s", 27ul,
                                     "1000000000272", 4u, "METHOD", 33332u, 99u, "", hostile.c_str(), FILLER, FILLER),
                     {27, "1000000000272", 4, "METHOD", 33332, 99, "", hostile, false, ""}});
    cases.push_back({"-x", FileFormat::Explain,
                     "Record   ID               Fld Abbrev   Error  Sev. Error Text                        Data\n" +
                         format_line("%08lu %-16s %03u %-8s %06u %04u %s <%s>        %s        %s", 123456789ul,
                                     "", 14u, "SALARY", 33286u, 9u, "Not rounded to nearest 001000", "025500",
                                     FILLER, FILLER),
                     {123456789, "", 14, "SALARY", 33286, 9, "Not rounded to nearest 001000", "025500", false, ""}});
    cases.push_back({"-v pass", FileFormat::Default,
                     "Record   ID               Fld Abbrev   Error  Sev.  Data\n" +
                         format_line("%08lu %-16s %03u %-8s %06u %04u %s <%s>        %s        %s", 1ul,
                                     "AB CD", 1u, "RECID", 0u, 0u, "", "05046", FILLER, FILLER),
                     {1, "AB CD", 1, "RECID", 0, 0, "", "05046", false, ""}});
    cases.push_back({"-h", FileFormat::Database,
                     format_line("%-8s %-16s %-3s %-8s %-6s %-4s %100s\n", "Record", "ID", "Fld", "Abbrev",
                                 "Error", "Sev.", "Data") +
                         format_line("%08lu %-16s %03u %-8s %06u %04u %s <%100s>        %s        %s", 6ul,
                                     "1000000000065", 1u, "RECID", 33548u, 99u, "", "05047", FILLER, FILLER),
                     {6, "1000000000065", 1, "RECID", 33548, 99, "", "05047", false, ""}});
    cases.push_back({"-h -x", FileFormat::DatabaseExplain,
                     format_line("%-8s %-16s %-3s %-8s %-6s %-4s %-32s %100s\n", "Record", "ID", "Fld", "Abbrev",
                                 "Error", "Sev.", "Error Text", "Data") +
                         format_line("%08lu %-16s %03u %-8s %06u %04u %s <%100s>        %s        %s", 6ul,
                                     "1000000000065", 1u, "RECID", 33548u, 99u, "Not 05046", hostile.c_str(),
                                     FILLER, FILLER),
                     {6, "1000000000065", 1, "RECID", 33548, 99, "Not 05046", hostile, false, ""}});
    cases.push_back({"-r", FileFormat::Headerless,
                     format_line("%08lu %-16s %02u %03u %-8s %06u %04u %s <%s> %s %s", 27ul, "1000000000272", 46u,
                                 4u, "METHOD", 33332u, 99u, "", "0", FILLER, FILLER),
                     {27, "1000000000272", 4, "METHOD", 33332, 99, "", "0", false, ""}});
    cases.push_back({"-r -x", FileFormat::Headerless,
                     format_line("%08lu %-16s %02u %03u %-8s %06u %04u %s <%s> %s %s", 27ul, "1000000000272", 46u,
                                 4u, "METHOD", 33332u, 99u, "Not a valid code", "<0>", FILLER, FILLER),
                     {27, "1000000000272", 4, "METHOD", 33332, 99, "Not a valid code", "<0>", false, ""}});
    cases.push_back({"-h -r", FileFormat::Headerless,
                     format_line("%08lu %-16s %03u %-8s %06u %04u %s <%100s>        %s        %s", 6ul,
                                 "1000000000065", 1u, "RECID", 33548u, 99u, "", "05047", FILLER, FILLER),
                     {6, "1000000000065", 1, "RECID", 33548, 99, "", "05047", false, ""}});
    cases.push_back({"-uc", FileFormat::CommaText,
                     "Record,ID,Fld,Abbrev,Error,Sev.,Data,English Text of Rule\r\n" +
                         format_line("%08lu,\"%-s\",%03u,%-s,%06u,%04u,\"%-s\",\"%-s\"", 27ul, "a\",b", 10u,
                                     "JOBTITLE", 33292u, 99u, bracketed("x>\",\"y").c_str(),
                                     "Must be \"XXXX\", or a title."),
                     {27, "a\",b", 10, "JOBTITLE", 33292, 99, "", "x>\",\"y", false, "Must be \"XXXX\", or a title."}});
    cases.push_back({"-uc cut", FileFormat::CommaText,
                     "Record,ID,Fld,Abbrev,Error,Sev.,Data,English Text of Rule\n" +
                         format_line("%08lu,\"%-s\",%03u,%-s,%06u,%04u,\"%-s\",\"%-s\"", 27ul, "k", 10u, "JOBTITLE",
                                     33292u, 99u, bracketed(long_value).c_str(), "m"),
                     {27, "k", 10, "JOBTITLE", 33292, 99, "", long_value.substr(0, 41), true, "m"}});
    const std::string uf_header = format_line("%-8s %-16s %-3s %-8s %-6s %-4s %-40s %-500s\n", "Record", "ID", "Fld",
                                              "Abbrev", "Error", "Sev.", "Data", "English Text of Rule");
    cases.push_back({"-uf", FileFormat::FixedText,
                     uf_header + format_line("%08lu %-16s %03u %-8s %06u %04u %-40s %-500s", 27ul, "1000000000272",
                                             4u, "METHOD", 33332u, 99u, bracketed("a> b").c_str(),
                                             "This field must contain a valid code (1 - 9)."),
                     {27, "1000000000272", 4, "METHOD", 33332, 99, "", "a> b", false,
                      "This field must contain a valid code (1 - 9)."}});
    cases.push_back({"-uf cut", FileFormat::FixedText,
                     uf_header + format_line("%08lu %-16s %03u %-8s %06u %04u %-40s %-500s", 27ul, "1000000000272",
                                             10u, "JOBTITLE", 33292u, 99u, bracketed(long_value).c_str(), "m > n"),
                     {27, "1000000000272", 10, "JOBTITLE", 33292, 99, "", long_value.substr(0, 41), true, "m > n"}});
    cases.push_back({"automated", FileFormat::Automated,
                     "\r\n\r\nRecord   ID               Fld Abbrev   Rule   Sev. Error Text                       Data\r\n" +
                         format_line("%08lu %-16s %03u %-8s %06u %04u %s <%s>        %s        %s", 33ul,
                                     "1000000000331", 14u, "SALARY", 33286u, 9u, "", "025500", FILLER, FILLER),
                     {33, "1000000000331", 14, "SALARY", 33286, 9, "", "025500", false, ""}});
    return cases;
}

TEST(ErrorLines, EveryFormReadsBackWhatWasWritten) {
    for (const Case& c : line_cases()) {
        SCOPED_TRACE(c.what);
        FileFormat format;
        Recorder r = parse(c.file, &format);
        EXPECT_EQ(format, c.format);
        EXPECT_TRUE(r.unknown.empty());
        ASSERT_EQ(r.outcomes.size(), 1u);
        EXPECT_EQ(r.outcomes[0], c.want);
    }
}

// A line that does not follow the file's own form is not taken for a breach.
TEST(ErrorLines, LinesOfAnotherFormAreUnknown) {
    const std::string default_header = "Record   ID               Fld Abbrev   Error  Sev.  Data\n";
    const std::string lines[] = {
        // -x line in a file without short texts
        "00000027 1000000000272    004 METHOD   033332 0099 Not a valid code <0>                        ",
        // raw line where the header says default
        "00000027 1000000000272    46 004 METHOD   033332 0099  <0>          ",
        "00000027 1000000000272    004 METHOD   033332 0099  <0",  // no closing bracket
        "0000002 1000000000272    004 METHOD   033332 0099  <0>",   // line number too short
        "00000027 1000000000272    004 METHOD   03333 0099  <0>",   // rule too short
        "Record   ID               Fld Abbrev   Error  Sev.  Data",  // a second header
        "Processing terminated due to illegal character.",          // outside a block
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        Recorder r = parse(default_header + line + "\n");
        EXPECT_TRUE(r.outcomes.empty());
        EXPECT_EQ(r.unknown, std::vector<std::uint64_t>{2});
    }
}

TEST(ErrorFiles, FirstLineDecidesWhetherItIsAnErrorFile) {
    struct {
        const char* what;
        std::string text;
        bool error_file;
        FileFormat format;
    } cases[] = {
        {"empty (-r without breaches)", "", true, FileFormat::Unknown},
        {"blank lines", "\r\n  \r\n", true, FileFormat::Unknown},
        {"header only", "\r\n\r\nRecord   ID               Fld Abbrev   Error  Sev.  Data\r\n", true, FileFormat::Default},
        {"-r, a block first", "\ndata.csv         Line 00000001: Data Structure Error Zero length line(ln= 00000001) in Data File.\n",
         true, FileFormat::Headerless},
        {"data file", "05046,1234,1000000000010,1,01\r\n", false, FileFormat::Unknown},
        {"summary", "\r\n\r\nField : 002 INSTID\r\n====================\r\n", false, FileFormat::Unknown},
        {"summary of a clean run", "No errors in data ", false, FileFormat::Unknown},
        {"information file", "[Main]\r\nVersion=1\r\n", false, FileFormat::Unknown},
        {"header with a letter changed", "Record   ID               Fld Abbrev   Errors Sev.  Data\n", false,
         FileFormat::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileFormat format;
        bool error_file;
        parse(c.text, &format, &error_file);
        EXPECT_EQ(error_file, c.error_file);
        EXPECT_EQ(format, c.format);
    }
}

TEST(ErrorFiles, DataStructureErrorBlocksOfAPersonsRun) {
    // As -y leaves them in 05046.err, an illegal character's message over three lines.
    Recorder r = parse(
        "\r\n\r\nRecord   ID               Fld Abbrev   Error  Sev.  Data\r\n"
        "\r\ndata.csv         Line 00000002: Data Structure Error Zero length line(ln= 00000002) in Data File.\r\n"
        "\r\nmy data file name.csv Line 00000003: Data Structure Error Illegal character (\") in Data File\r\n\r\n"
        "\r\ndata.csv         Line 00000006: Data Structure Error \r\n"
        "Illegal character (\x80) in Data File, Line 6 at position 42.\r\n"
        "Processing terminated due to illegal character.\r\n\r\n"
        "00000006 1000000000065    001 RECID    033548 0099  <05047>                        \r\n");
    ASSERT_EQ(r.blocks.size(), 3u);
    EXPECT_EQ(r.blocks[0].data_line, 2u);
    EXPECT_EQ(r.blocks[0].message, "Zero length line(ln= 00000002) in Data File.");
    EXPECT_EQ(r.blocks[1].data_line, 3u);
    EXPECT_EQ(r.blocks[2].data_line, 6u);
    EXPECT_EQ(r.blocks[2].file_line, 10u);
    EXPECT_EQ(r.blocks[2].message,
              "Illegal character (\x80) in Data File, Line 6 at position 42.\n"
              "Processing terminated due to illegal character.");
    EXPECT_EQ(r.outcomes.size(), 1u);
    EXPECT_TRUE(r.unknown.empty());
}

TEST(ErrorFiles, BlocksAndNotesOfAutomatedFiles) {
    const std::string header = "\r\n\r\nRecord   ID               Fld Abbrev   Rule   Sev. Error Text                       Data\r\n";
    Recorder r = parse(header + "\r\n\r\nIllegal character (\t) in Data File, Line 2 at position 42.\r\n"
                                "Processing terminated due to illegal character.\r\n\r\n");
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.blocks[0].data_line, 2u);
    r = parse(header + "\r\nIllegal character (\") in Data File\r\n\r\n");
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.blocks[0].data_line, 0u);  // the message names no line
    r = parse(header + "\r\nOnly 64 full field(s) in Line 00000004\r\n\r\n");
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.blocks[0].data_line, 4u);

    r = parse(header + "No errors in data");
    EXPECT_EQ(r.notes, (std::vector<std::pair<Note, std::uint64_t>>{{Note::NoErrors, 0}}));
    r = parse(header + "No Warnings in data");
    EXPECT_EQ(r.notes, (std::vector<std::pair<Note, std::uint64_t>>{{Note::NoWarnings, 0}}));
    r = parse(header + "00000002 1000000000021    006 MODSTUDY 033497 0009 Short <1>                        \r\n"
                       "\r\nNo of Warnings has reached 1\r\n ");
    EXPECT_EQ(r.notes, (std::vector<std::pair<Note, std::uint64_t>>{{Note::WarningLimit, 1}}));
    EXPECT_EQ(r.outcomes.size(), 1u);
    EXPECT_TRUE(r.unknown.empty());
    // The notes belong to automated files only.
    r = parse("Record   ID               Fld Abbrev   Error  Sev.  Data\nNo errors in data\n");
    EXPECT_EQ(r.unknown.size(), 1u);
}

fs::path scratch_file(const std::string& name, const std::string& bytes) {
    fs::path dir = fs::path(KAVLO_REPORT_SCRATCH) / "unit";
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
}

// The reader takes the file in blocks of 1 MiB: lines across a block's end, CR LF or
// LF alone, a last line without a line end, and a line too long for any error line.
TEST(ErrorFiles, ReaderTakesLinesWhateverTheirEnds) {
    const std::string header = "Record   ID               Fld Abbrev   Error  Sev.  Data\r\n";
    const std::string line = "00000027 1000000000272    004 METHOD   033332 0099  <0>                        ";
    std::string text = header;
    std::size_t written = 0;
    for (; text.size() < (1u << 20) + 5000; ++written) text += line + (written % 3 ? "\r\n" : "\n");
    text += std::string(100000, 'x') + "\n" + line;
    Recorder r;
    ReadResult result = read_error_file(scratch_file("blocks.err", text), r);
    EXPECT_EQ(result.status, ReadStatus::Ok);
    EXPECT_EQ(result.format, FileFormat::Default);
    EXPECT_EQ(r.unknown, std::vector<std::uint64_t>{written + 2});
    EXPECT_EQ(r.outcomes.size(), written + 1);
    for (const Seen& seen : r.outcomes) ASSERT_EQ(seen.value, "0");
    EXPECT_EQ(result.lines, written + 3);

    Recorder none;
    EXPECT_EQ(read_error_file(scratch_file("long.bin", std::string(200000, '\x01')), none).status,
              ReadStatus::NotErrorFile);
    EXPECT_EQ(read_error_file(fs::path(KAVLO_REPORT_SCRATCH) / "no such file", none).status, ReadStatus::CannotOpen);
}

// ---- The kit's texts.

std::string big_endian(std::uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

std::string text32(const std::string& text) { return (text + std::string(32, '\0')).substr(0, 32); }

TEST(KitTexts, ShortTextsAsTheProgramLooksThemUp) {
    std::string bin = big_endian(4) + big_endian(33332) + big_endian(33286) + big_endian(33332) + big_endian(33285) +
                      text32("Not a valid code") + text32(std::string(32, 'W')) + text32("second of 33332");
    // The fourth text is cut short by the end of the file.
    bin += "Over 0750";
    KitTexts texts;
    std::string problem;
    ASSERT_TRUE(read_short_texts(scratch_file("05046.bin", bin), texts, problem));
    EXPECT_NE(problem.find("cut short"), std::string::npos);
    ASSERT_TRUE(texts.short_text(33332));
    EXPECT_EQ(*texts.short_text(33332), "Not a valid code");  // the first of two
    EXPECT_EQ(*texts.short_text(33286), std::string(32, 'W'));  // 32 bytes, no terminator
    EXPECT_EQ(texts.short_text(33285), nullptr);

    KitTexts none;
    EXPECT_FALSE(read_short_texts(scratch_file("tiny.bin", "\0\0"), none, problem));
}

TEST(KitTexts, LongTextsAfterTheFourthComma) {
    std::string csv =
        "33999,1,RECID,Error,\"The header line, never a rule\"\r\n"
        "33548,1,RECID,Error,\"RECID is not 05046, see the manual.\"\r\n"
        " 33326,1,RECID,Error,\"Blank, \"\"really\"\".\"\r\n"
        "33327,too,few\r\n"
        "33548,1,RECID,Error,\"A second line for 33548\"\n";
    KitTexts texts;
    std::string problem;
    ASSERT_TRUE(read_long_texts(scratch_file("05046rl.csv", csv), texts, problem));
    EXPECT_EQ(texts.long_text(33999), nullptr);
    ASSERT_TRUE(texts.long_text(33548));
    EXPECT_EQ(*texts.long_text(33548), "RECID is not 05046, see the manual.");
    EXPECT_EQ(*texts.long_text(33326), "Blank, \"\"really\"\".");
    EXPECT_EQ(texts.long_text(33327), nullptr);
}

// ---- Gathering.

Outcome outcome(std::uint64_t line, std::uint32_t rule, std::uint32_t severity, unsigned field = 4,
                std::string_view key = "K") {
    Outcome o;
    o.line = line;
    o.key = key;
    o.field = field;
    o.name = "NAME";
    o.rule = rule;
    o.severity = severity;
    o.value = "v";
    return o;
}

InputFile named(const char* path) {
    InputFile file;
    file.path = path;
    return file;
}

TEST(Gathering, CountsPerRuleFieldAndRecord) {
    Report report;
    std::size_t run = report.add_run();
    {
        Report::Intake errors = report.intake(run, named("00000001.ERRORS"));
        Report::Intake warnings = report.intake(run, named("00000001.WARNINGS"));
        // Record 60 breaks three rules, one of them a warning kept in the other file;
        // records 1 to 59 one rule each; record 100 passes (a -v line).
        for (std::uint64_t line = 1; line <= 60; ++line) errors.outcome(outcome(line, 33332, 99));
        errors.outcome(outcome(60, 33337, 99, 5));
        warnings.outcome(outcome(60, 33286, 9, 14));
        errors.outcome(outcome(100, 0, 0, 1));
    }
    report.finish();
    const kavlo::report::Run& r = report.runs()[0];
    EXPECT_EQ(r.errors, 61u);
    EXPECT_EQ(r.warnings, 1u);
    EXPECT_EQ(r.passes, 1u);
    EXPECT_EQ(r.records_reported, 60u);
    EXPECT_EQ(r.records_validated, 61u);

    ASSERT_EQ(report.rules().size(), 3u);
    EXPECT_EQ(report.rules()[0].rule, 33332u);
    EXPECT_EQ(report.rules()[0].count, 60u);
    EXPECT_EQ(report.rules()[0].samples.size(), 60u);  // every line, up to RULE_LINES
    EXPECT_EQ(report.rules()[1].rule, 33286u);  // ties in rule order
    EXPECT_EQ(report.fields().at(4).errors, 60u);
    EXPECT_EQ(report.fields().at(14).warnings, 1u);
    EXPECT_EQ(report.fields().count(1), 0u);

    const auto& top = report.top_records();
    ASSERT_EQ(top.size(), TOP_RECORDS);
    EXPECT_EQ(top[0].line, 60u);
    EXPECT_EQ(top[0].count, 3u);
    EXPECT_EQ(top[0].rules, (std::vector<std::uint32_t>{33332, 33337, 33286}));
    for (std::size_t i = 1; i < top.size(); ++i) EXPECT_EQ(top[i].line, i);  // then in line order
}

// ---- The page.

TEST(Page, HostileTextIsEscaped) {
    EXPECT_EQ(html("<script>alert('x')</script> & \"q\""),
              "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;");
    EXPECT_EQ(html("tab\there"), "tab<span class=\"byte\">\\x09</span>here");
    std::string attribute;
    append_html(attribute, "\x80\"", true);
    EXPECT_EQ(attribute, "\\x80&quot;");
    EXPECT_EQ(html("caf\xC3\xA9"), "caf\xC3\xA9");                      // UTF-8 kept
    EXPECT_EQ(html("\xC3("), "<span class=\"byte\">\\xC3</span>(");      // a lead byte alone
    EXPECT_EQ(html("\xED\xA0\x80").find("\xED"), std::string::npos);   // no surrogates

    Report report;
    std::size_t run = report.add_run();
    {
        Report::Intake intake = report.intake(run, named("<i>name</i>.err"));
        Outcome o = outcome(7, 33332, 99);
        o.key = "<b>k</b>";
        o.name = "<u>N</u>";
        o.value = "</td><script>alert(1)</script>";
        o.short_text = "<img src=x onerror=alert(2)>";
        intake.outcome(o);
        intake.structure_error({3, 7, "Illegal character (<) in Data File, Line 7\n<script>", ""});
    }
    report.finish();
    KitTexts texts;
    texts.long_texts[33332] = "<iframe src=\"x\">";
    std::string page = make_page(report, texts);
    for (const char* markup : {"<i>", "<b>", "<u>", "<img", "<iframe", "</td><script"})
        EXPECT_EQ(page.find(markup), std::string::npos) << markup;
    EXPECT_EQ(page.find("<script"), page.rfind("<script"));  // only the page's own
    EXPECT_NE(page.find("&lt;/td&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
}

TEST(Page, PolicyAdmitsOnlyThePagesOwnScript) {
    auto hex = [](const std::array<std::uint8_t, 32>& d) {
        std::string out;
        char b[3];
        for (std::uint8_t x : d) {
            std::snprintf(b, sizeof b, "%02x", x);
            out += b;
        }
        return out;
    };
    EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(sha256(std::string(1000, 'a'))), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
    const std::uint8_t bytes[] = {'f', 'o', 'o', 'b'};
    EXPECT_EQ(base64(bytes, 4), "Zm9vYg==");

    std::string script = page_script();
    auto digest = sha256(script);
    std::string policy = content_security_policy();
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
    EXPECT_NE(policy.find("'sha256-" + base64(digest.data(), digest.size()) + "'"), std::string::npos);
    EXPECT_EQ(script.find('\r'), std::string::npos);  // hashed as the browser reads it

    Report report;
    report.add_run();
    report.finish();
    std::string page = make_page(report, KitTexts());
    std::string crlf_script;
    for (char c : script) crlf_script += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_NE(page.find("<script>" + crlf_script + "</script>"), std::string::npos);
    for (std::size_t at = page.find('\n'); at != std::string::npos; at = page.find('\n', at + 1))
        ASSERT_EQ(page[at - 1], '\r');
}

TEST(Page, CsvOfTheRuleTable) {
    Report report;
    std::size_t run = report.add_run();
    {
        Report::Intake intake = report.intake(run, named("05046.err"));
        intake.outcome(outcome(1, 33286, 9, 14));
        intake.outcome(outcome(2, 33332, 99));
        intake.outcome(outcome(3, 33332, 99));
    }
    report.finish();
    KitTexts texts;
    texts.short_texts[33332] = "Not valid, \"really\"";
    EXPECT_EQ(make_csv(report, texts),
              "Rule,Field,Abbrev,Severity,Count,Short text\r\n"
              "33332,4,NAME,99,2,\"Not valid, \"\"really\"\"\"\r\n"
              "33286,14,NAME,9,1,\r\n");
}

}  // namespace
