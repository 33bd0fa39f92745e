// kavlo-report's units: reading each form of error line, the files' structure (headers,
// data structure error blocks, notes, stray lines), the kit's texts, the gathering of
// counts, the run's information file, the verdict, the page's treatment of hostile
// text and its bounds, the spreadsheet files, and how the tools' files are written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../file_text.h"
#include "error_file.h"
#include "first_aid.h"
#include "html_page.h"
#include "kit_texts.h"
#include "report_model.h"
#include "run_info.h"
#include "sha256.h"
#include "text.h"
#include "tool_files.h"

namespace fs = std::filesystem;
using namespace kavlo::report;

namespace {

using test_files::read_file;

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
    // The defaulted comparison takes in each member, so a test that compares one Seen checks the
    // whole line at once, and a member added later is compared without further work.
    bool operator==(const Seen&) const = default;
};

// GoogleTest prints a failed comparison through this operator and finds it by the argument's
// namespace, so it has to stay in the same unnamed namespace as Seen. Without it a mismatch would
// be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.line << " [" << s.key << "] " << s.field << " " << s.name << " " << s.rule << " "
               << s.severity << " [" << s.short_text << "] <" << s.value << ">" << (s.value_cut ? "cut" : "")
               << " [" << s.message << "]";
}

// Keeps what the parser reports in four separate lists, each in the order told. A test can so
// check that a line reached the right callback and also that it reached no other.
struct Recorder : ErrorFileSink {
    std::vector<Seen> outcomes;
    std::vector<StructureError> blocks;
    std::vector<std::pair<Note, std::uint64_t>> notes;
    std::vector<std::uint64_t> unknown;

    // The key, name, texts and value are turned into strings here, because parse() reuses its line
    // buffer for each line and views into it would not outlive the loop.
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
    // Stays true when there is no line to feed, so an empty text counts as an error file, as the
    // first case of FirstLineDecidesWhetherItIsAnErrorFile expects.
    bool ok = true;
    std::size_t start = 0;
    // The loop ends at the first line that feed() refuses; the lines after it are not given to the
    // parser. A text that ends in a line feed yields no extra empty line, since start then equals
    // the size.
    while (ok && start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Only one carriage return is taken off, the one that belongs to the line end; blanks
        // before it stay, as they are part of the padded forms.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ok = parser.feed(line);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    // finish() is called even when a line was refused, and the format is asked for after it, so a
    // block or note at the very end of the text is complete before the results are read.
    parser.finish();
    if (format) *format = parser.format();
    if (error_file) *error_file = ok;
    return recorder;
}

std::string format_line(const char* format, ...) {
    // A longer result would be cut without notice by vsnprintf. The widest form here, that of -uf,
    // takes 92 characters up to its text column and 500 for the text, so 2048 leaves room.
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The program's formats, the same as it writes them.
constexpr const char* FILLER = "    ";
// The cut form keeps 41 characters and adds three dots inside the bracket. A value of 41 is
// written whole as 43 characters, and one of 50 becomes 1 + 41 + 3 + 1 = 46.
std::string bracketed(const std::string& value) {
    return value.size() > 41 ? "<" + value.substr(0, 41) + "...>" : "<" + value + ">";
}

// One form of error line: the text as the program would write it, the format the parser must
// settle on, and the single outcome it must report from it.
struct Case {
    const char* what;
    FileFormat format;
    std::string file;  // a header (where the form has one) and one line
    Seen want;
};

std::vector<Case> line_cases() {
    // The value holds two closing brackets of its own, so a reader that stopped at the first one
    // would return "a <b" and lose the rest.
    const std::string hostile = "a <b> c>d";  // values may hold brackets
    const std::string long_value(50, 'v');
    std::vector<Case> cases;
    // The short text is empty, yet the blanks on both sides of its place are still written, so two
    // blanks stand before the bracket. That double blank is part of this form. The blanks and
    // fillers after the closing bracket must not end up in the value.
    cases.push_back({"default", FileFormat::Default,
                     "\r\n\r\nRecord   ID               Fld Abbrev   Error  Sev.  Data\r\n" +
                         format_line("%08lu %-16s %03u %-8s %06u %04u %s <%s>        %s        %s", 27ul,
                                     "1000000000272", 4u, "METHOD", 33332u, 99u, "", hostile.c_str(), FILLER, FILLER),
                     {27, "1000000000272", 4, "METHOD", 33332, 99, "", hostile, false, ""}});
    // The line number has nine digits and so outgrows its eight-digit column, which moves all that
    // follows one place to the right. The key is empty, leaving sixteen blanks that must read back
    // as an empty string.
    cases.push_back({"-x", FileFormat::Explain,
                     "Record   ID               Fld Abbrev   Error  Sev. Error Text                        Data\n" +
                         format_line("%08lu %-16s %03u %-8s %06u %04u %s <%s>        %s        %s", 123456789ul,
                                     "", 14u, "SALARY", 33286u, 9u, "Not rounded to nearest 001000", "025500",
                                     FILLER, FILLER),
                     {123456789, "", 14, "SALARY", 33286, 9, "Not rounded to nearest 001000", "025500", false, ""}});
    // Rule 0 with severity 0 is a field that passed. The parser hands it on like a breach and
    // leaves the telling apart to the sinks. The blank inside the key must survive while the
    // padding after it goes.
    cases.push_back({"-v pass", FileFormat::Default,
                     "Record   ID               Fld Abbrev   Error  Sev.  Data\n" +
                         format_line("%08lu %-16s %03u %-8s %06u %04u %s <%s>        %s        %s", 1ul,
                                     "AB CD", 1u, "RECID", 0u, 0u, "", "05046", FILLER, FILLER),
                     {1, "AB CD", 1, "RECID", 0, 0, "", "05046", false, ""}});
    // The value is set to the right in 100 characters, so 95 blanks stand between the bracket and
    // 05047. They are padding and must not come back with the value.
    cases.push_back({"-h", FileFormat::Database,
                     format_line("%-8s %-16s %-3s %-8s %-6s %-4s %100s\n", "Record", "ID", "Fld", "Abbrev",
                                 "Error", "Sev.", "Data") +
                         format_line("%08lu %-16s %03u %-8s %06u %04u %s <%100s>        %s        %s", 6ul,
                                     "1000000000065", 1u, "RECID", 33548u, 99u, "", "05047", FILLER, FILLER),
                     {6, "1000000000065", 1, "RECID", 33548, 99, "", "05047", false, ""}});
    // Both difficulties at once: a short text before the bracket, and a right-aligned value that
    // holds brackets itself.
    cases.push_back({"-h -x", FileFormat::DatabaseExplain,
                     format_line("%-8s %-16s %-3s %-8s %-6s %-4s %-32s %100s\n", "Record", "ID", "Fld", "Abbrev",
                                 "Error", "Sev.", "Error Text", "Data") +
                         format_line("%08lu %-16s %03u %-8s %06u %04u %s <%100s>        %s        %s", 6ul,
                                     "1000000000065", 1u, "RECID", 33548u, 99u, "Not 05046", hostile.c_str(),
                                     FILLER, FILLER),
                     {6, "1000000000065", 1, "RECID", 33548, 99, "Not 05046", hostile, false, ""}});
    // Without a header the layout has to be known from the line alone. This one has an extra
    // two-digit column before the field number; it must be skipped, so that the field reads 4 and
    // not 46.
    cases.push_back({"-r", FileFormat::Headerless,
                     format_line("%08lu %-16s %02u %03u %-8s %06u %04u %s <%s> %s %s", 27ul, "1000000000272", 46u,
                                 4u, "METHOD", 33332u, 99u, "", "0", FILLER, FILLER),
                     {27, "1000000000272", 4, "METHOD", 33332, 99, "", "0", false, ""}});
    // The value is itself bracketed, which puts "<<0>>" in the file. The short text ends at the
    // first opening bracket, and only the outer pair is taken off.
    cases.push_back({"-r -x", FileFormat::Headerless,
                     format_line("%08lu %-16s %02u %03u %-8s %06u %04u %s <%s> %s %s", 27ul, "1000000000272", 46u,
                                 4u, "METHOD", 33332u, 99u, "Not a valid code", "<0>", FILLER, FILLER),
                     {27, "1000000000272", 4, "METHOD", 33332, 99, "Not a valid code", "<0>", false, ""}});
    // Headerless as well, but without the two-digit column and with a padded value. The same
    // FileFormat therefore covers more than one line layout, and the parser has to tell them apart
    // line by line.
    cases.push_back({"-h -r", FileFormat::Headerless,
                     format_line("%08lu %-16s %03u %-8s %06u %04u %s <%100s>        %s        %s", 6ul,
                                 "1000000000065", 1u, "RECID", 33548u, 99u, "", "05047", FILLER, FILLER),
                     {6, "1000000000065", 1, "RECID", 33548, 99, "", "05047", false, ""}});
    // The program does not double quotes inside its quoted columns. Here the key holds a quote and
    // a comma, and the value holds a bracket followed by what looks like a column end, so
    // splitting the line by the usual CSV rules would give wrong columns.
    cases.push_back({"-uc", FileFormat::CommaText,
                     "Record,ID,Fld,Abbrev,Error,Sev.,Data,English Text of Rule\r\n" +
                         format_line("%08lu,\"%-s\",%03u,%-s,%06u,%04u,\"%-s\",\"%-s\"", 27ul, "a\",b", 10u,
                                     "JOBTITLE", 33292u, 99u, bracketed("x>\",\"y").c_str(),
                                     "Must be \"XXXX\", or a title."),
                     {27, "a\",b", 10, "JOBTITLE", 33292, 99, "", "x>\",\"y", false, "Must be \"XXXX\", or a title."}});
    // Of the 50 characters 41 are left in the file. The parser must return those without the three
    // dots and report the cut through value_cut instead.
    cases.push_back({"-uc cut", FileFormat::CommaText,
                     "Record,ID,Fld,Abbrev,Error,Sev.,Data,English Text of Rule\n" +
                         format_line("%08lu,\"%-s\",%03u,%-s,%06u,%04u,\"%-s\",\"%-s\"", 27ul, "k", 10u, "JOBTITLE",
                                     33292u, 99u, bracketed(long_value).c_str(), "m"),
                     {27, "k", 10, "JOBTITLE", 33292, 99, "", long_value.substr(0, 41), true, "m"}});
    // The last heading is padded to 500 characters, and the header must still be recognised with
    // that long tail of blanks.
    const std::string uf_header = format_line("%-8s %-16s %-3s %-8s %-6s %-4s %-40s %-500s\n", "Record", "ID", "Fld",
                                              "Abbrev", "Error", "Sev.", "Data", "English Text of Rule");
    // The value holds a closing bracket followed by a blank, which looks like the end of the value
    // column. The text after it is padded to 500 and must come back without its trailing blanks.
    cases.push_back({"-uf", FileFormat::FixedText,
                     uf_header + format_line("%08lu %-16s %03u %-8s %06u %04u %-40s %-500s", 27ul, "1000000000272",
                                             4u, "METHOD", 33332u, 99u, bracketed("a> b").c_str(),
                                             "This field must contain a valid code (1 - 9)."),
                     {27, "1000000000272", 4, "METHOD", 33332, 99, "", "a> b", false,
                      "This field must contain a valid code (1 - 9)."}});
    // The bracketed value is 46 characters long in a column of 40, so the text begins six places
    // later than the header says. The text also holds a closing bracket, so neither a fixed
    // position nor the last bracket on the line finds the value's end.
    cases.push_back({"-uf cut", FileFormat::FixedText,
                     uf_header + format_line("%08lu %-16s %03u %-8s %06u %04u %-40s %-500s", 27ul, "1000000000272",
                                             10u, "JOBTITLE", 33292u, 99u, bracketed(long_value).c_str(), "m > n"),
                     {27, "1000000000272", 10, "JOBTITLE", 33292, 99, "", long_value.substr(0, 41), true, "m > n"}});
    // The header has "Rule" where the other forms have "Error", and that tells an automated file
    // apart. It also announces an error text, although the text in this line is empty.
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
        // Left without a value on purpose of parse(), which writes it whenever a pointer is given.
        FileFormat format;
        Recorder r = parse(c.file, &format);
        EXPECT_EQ(format, c.format);
        EXPECT_TRUE(r.unknown.empty());
        // An assertion rather than an expectation: with no outcome the next line would read past
        // the end of an empty vector.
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
    // Each line is tried in a text of its own, so that one refused line cannot change how the next
    // is read.
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        Recorder r = parse(default_header + line + "\n");
        EXPECT_TRUE(r.outcomes.empty());
        // Line numbers count from 1 and include the header, which makes the tried line number 2. A
        // second header counts as an unknown line too and does not switch the format.
        EXPECT_EQ(r.unknown, std::vector<std::uint64_t>{2});
    }
}

TEST(ErrorFiles, FirstLineDecidesWhetherItIsAnErrorFile) {
    struct {
        const char* what;
        std::string text;
        // What parse() reports here is whether feed() accepted every line it was given.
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
    // Blank lines before the first real one decide nothing, so a file of blank lines is accepted
    // with its format still Unknown. Unknown also goes with the refused files, which is why both
    // results are checked. "No errors in data" as a first line is refused, though it is a valid
    // note after an automated header.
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
    // The first block is a single line, the second sits between blank lines, and the third goes on
    // over two more lines. A count of three shows that they were neither merged nor split.
    ASSERT_EQ(r.blocks.size(), 3u);
    EXPECT_EQ(r.blocks[0].data_line, 2u);
    // The message is what follows "Data Structure Error " on the line. The file name and line
    // number before it go into the block's other fields.
    EXPECT_EQ(r.blocks[0].message, "Zero length line(ln= 00000002) in Data File.");
    // The data file's name holds blanks, so the line number cannot be found by counting words from
    // the left.
    EXPECT_EQ(r.blocks[1].data_line, 3u);
    EXPECT_EQ(r.blocks[2].data_line, 6u);
    // The place in the error file, blank lines included: three lines up to the header, two for the
    // first block, three for the second and one blank put the third block's first line at 10. It
    // is not the place in the data file, which is 6.
    EXPECT_EQ(r.blocks[2].file_line, 10u);
    // Nothing follows the heading on the block's first line, so the message starts with the second
    // one. Its lines are joined by a line feed alone, the carriage returns having been taken off.
    EXPECT_EQ(r.blocks[2].message,
              "Illegal character (\x80) in Data File, Line 6 at position 42.\n"
              "Processing terminated due to illegal character.");
    // The blank line ends the block, and the line after it is read as a breach again instead of
    // being added to the message.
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
    // The message holds two numbers; the data line is the one after "Line", 4, and not the count
    // of fields, 64.
    r = parse(header + "\r\nOnly 64 full field(s) in Line 00000004\r\n\r\n");
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.blocks[0].data_line, 4u);

    // The note is the last thing in the text and has no line end, so it must be recognised all the
    // same.
    r = parse(header + "No errors in data");
    EXPECT_EQ(r.notes, (std::vector<std::pair<Note, std::uint64_t>>{{Note::NoErrors, 0}}));
    r = parse(header + "No Warnings in data");
    EXPECT_EQ(r.notes, (std::vector<std::pair<Note, std::uint64_t>>{{Note::NoWarnings, 0}}));
    // The limit's number comes along with the note, here 1. The last line holds a single blank and
    // must count as blank, not as an unknown line.
    r = parse(header + "00000002 1000000000021    006 MODSTUDY 033497 0009 Short <1>                        \r\n"
                       "\r\nNo of Warnings has reached 1\r\n ");
    EXPECT_EQ(r.notes, (std::vector<std::pair<Note, std::uint64_t>>{{Note::WarningLimit, 1}}));
    EXPECT_EQ(r.outcomes.size(), 1u);
    EXPECT_TRUE(r.unknown.empty());
    // The notes belong to automated files only.
    r = parse("Record   ID               Fld Abbrev   Error  Sev.  Data\nNo errors in data\n");
    EXPECT_EQ(r.unknown.size(), 1u);
}

// The directory is not emptied, but a file of the same name is overwritten. The stream is a
// temporary that closes at the end of its statement, so all bytes are in the file when the path is
// returned.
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
    // Writes some 13,000 lines, enough to pass the end of the first block by about 5000 bytes.
    // Each third line ends in a line feed alone, the others in CR LF, so both ends are mixed
    // within one file.
    for (; text.size() < (1u << 20) + 5000; ++written) text += line + (written % 3 ? "\r\n" : "\n");
    // The long line must cost only itself: it is reported as unknown, and the breach after it,
    // which has no line end, is still read.
    text += std::string(100000, 'x') + "\n" + line;
    Recorder r;
    ReadResult result = read_error_file(scratch_file("blocks.err", text), r);
    EXPECT_EQ(result.status, ReadStatus::Ok);
    EXPECT_EQ(result.format, FileFormat::Default);
    EXPECT_EQ(r.unknown, std::vector<std::uint64_t>{written + 2});
    EXPECT_EQ(r.outcomes.size(), written + 1);
    // A line put together wrongly across the block's end would show here as a damaged value, even
    // if the count were right.
    for (const Seen& seen : r.outcomes) ASSERT_EQ(seen.value, "0");
    EXPECT_EQ(result.lines, written + 3);

    // 200,000 bytes without a line end: the first line is too long for any error line, so the file
    // is refused for what it is and not reported as a read failure.
    Recorder none;
    EXPECT_EQ(read_error_file(scratch_file("long.bin", std::string(200000, '\x01')), none).status,
              ReadStatus::NotErrorFile);
    EXPECT_EQ(read_error_file(fs::path(KAVLO_REPORT_SCRATCH) / "no such file", none).status, ReadStatus::CannotOpen);
}

// ---- The kit's texts.

std::string big_endian(std::uint32_t n) {
    // Most significant byte first, whatever the machine's own order. 33332 is 0x8234, so it
    // becomes the bytes 00 00 82 34.
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

// Gives exactly 32 bytes. "Not a valid code" has 16 characters and gets 16 zero bytes, while a
// text of 32 or more fills the slot and has no terminator.
std::string text32(const std::string& text) { return (text + std::string(32, '\0')).substr(0, 32); }

TEST(KitTexts, ShortTextsAsTheProgramLooksThemUp) {
    // A count, that many rule numbers, then one slot of 32 bytes for each number in the same
    // order. With four rules the texts begin at byte 4 + 16 = 20, and the three full ones end at
    // 116.
    std::string bin = big_endian(4) + big_endian(33332) + big_endian(33286) + big_endian(33332) + big_endian(33285) +
                      text32("Not a valid code") + text32(std::string(32, 'W')) + text32("second of 33332");
    // The fourth text is cut short by the end of the file.
    bin += "Over 0750";
    KitTexts texts;
    std::string problem;
    // A file that ends too soon is still a success. The texts that are whole are kept, and the
    // problem is filled in beside them as a warning, so a caller must look at both.
    ASSERT_TRUE(read_short_texts(scratch_file("05046.bin", bin), texts, problem));
    EXPECT_NE(problem.find("cut short"), std::string::npos);
    // short_text() returns a null pointer for a rule without a text, so the pointer is asserted
    // before it is followed.
    ASSERT_TRUE(texts.short_text(33332));
    EXPECT_EQ(*texts.short_text(33332), "Not a valid code");  // the first of two
    EXPECT_EQ(*texts.short_text(33286), std::string(32, 'W'));  // 32 bytes, no terminator
    // Only 9 of the fourth text's 32 bytes are there, and the rule gets no text at all instead of
    // the beginning of one.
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
    // The first line is skipped whatever it holds, even if it reads like a rule, as this one does.
    EXPECT_EQ(texts.long_text(33999), nullptr);
    ASSERT_TRUE(texts.long_text(33548));
    // The comma inside the text is kept, because columns are split only up to the fourth comma.
    // The first line for a rule wins over a later one with the same number.
    EXPECT_EQ(*texts.long_text(33548), "RECID is not 05046, see the manual.");
    // The outer quotes are removed, but the doubled ones inside stay doubled. The blank before the
    // number does not keep the rule from being found.
    EXPECT_EQ(*texts.long_text(33326), "Blank, \"\"really\"\".");
    // With fewer than four commas a line has no text column and is passed over, without harm to
    // the lines after it.
    EXPECT_EQ(texts.long_text(33327), nullptr);
}

// ---- Gathering.

Outcome outcome(std::uint64_t line, std::uint32_t rule, std::uint32_t severity, unsigned field = 4,
                std::string_view key = "K") {
    // The outcome holds views. Those set here point at literals, but the key points at the
    // caller's text, which must live as long as the outcome is used. No short text is set, so
    // whatever text appears later comes from the kit or from the test.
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
        // Two intakes are open on the same run at once, one for each of its files. The inner scope
        // ends them both before finish() is called, an order that the other tests of this kind
        // keep too.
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
    // 60 breaches of 33332 and one of 33337. Severity 99 counts as an error and 9 as a warning,
    // whichever of the two files the line stands in.
    EXPECT_EQ(r.errors, 61u);
    EXPECT_EQ(r.warnings, 1u);
    EXPECT_EQ(r.passes, 1u);
    // Counted by record, not by breach: record 60 counts once although it was told three times
    // through two intakes.
    EXPECT_EQ(r.records_reported, 60u);
    // The 60 records with breaches and record 100, which only has a passed field.
    EXPECT_EQ(r.records_validated, 61u);

    ASSERT_EQ(report.rules().size(), 3u);
    EXPECT_EQ(report.rules()[0].rule, 33332u);
    EXPECT_EQ(report.rules()[0].count, 60u);
    EXPECT_EQ(report.rules()[0].samples.size(), 60u);  // every line, up to RULE_LINES
    EXPECT_EQ(report.rules()[1].rule, 33286u);  // ties in rule order
    EXPECT_EQ(report.fields().at(4).errors, 60u);
    EXPECT_EQ(report.fields().at(14).warnings, 1u);
    // The pass was on field 1, and a pass leaves no entry in the table of fields.
    EXPECT_EQ(report.fields().count(1), 0u);

    const auto& top = report.top_records();
    // All 60 reported records could stand in the list, so it is cut to TOP_RECORDS. The check
    // holds only while that constant is not above 60.
    ASSERT_EQ(top.size(), TOP_RECORDS);
    EXPECT_EQ(top[0].line, 60u);
    EXPECT_EQ(top[0].count, 3u);
    // In the order the breaches were told, across both files, and not sorted: 33286 has the
    // smallest number but came last.
    EXPECT_EQ(top[0].rules, (std::vector<std::uint32_t>{33332, 33337, 33286}));
    // The other records have one breach each. Place 0 belongs to record 60, so the record at place
    // i must be line i.
    for (std::size_t i = 1; i < top.size(); ++i) EXPECT_EQ(top[i].line, i);  // then in line order
}

// What the error file shows of its data file reaches the doctor's signs as the run
// read it: each breach's value by its field (error lines count fields from 1), not the
// passes of -v; codes by the kit's lists; the layout by the run's switches.
TEST(Gathering, SignsOfTheDataFileInTheErrorFile) {
    const fs::path dir = fs::path(KAVLO_REPORT_SCRATCH) / "unit" / "signs";
    // The directory must hold just what this test puts there, because the kit's list is looked for
    // beside the error file.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "05046va.csv", std::ios::binary) << "INSTID,0107,x\r\n";
    kavlo::doctor::KitLists lists;
    // 05046.err is not written at all. Its path only says which directory to search, and the path
    // that comes back is the list that was found there.
    ASSERT_EQ(load_kit_lists(std::nullopt, {dir / "05046.err"}, lists), dir / "05046va.csv");
    RunInfo info;
    info.path = "05046.INF";
    info.switches = {"-x", "-TF"};
    // The report is given a pointer to the lists. They are declared before it and so are destroyed
    // after it.
    Report report(&lists);
    std::size_t run = report.add_run(info);
    {
        Report::Intake intake = report.intake(run, named("05046.err"));
        for (std::uint64_t line = 1; line <= 3; ++line) {
            // All these outcomes carry the name "NAME", yet the details below say RECID and
            // INSTID. The names thus come from the field number, which is why 1 and 2 matter here.
            Outcome recid = outcome(line, 33548, 99, 1), instid = outcome(line, 33328, 99, 2);
            recid.value = "5046";
            instid.value = "107";
            Outcome pass = outcome(line, 0, 0, 14);  // SALARY, passed
            pass.value = "25500";
            for (const Outcome& o : {recid, instid, pass}) intake.outcome(o);
        }
        intake.structure_error({20, 4, "Only 9 full field(s) in Line 00000004", "data.txt"});
    }
    // Fills in the run's first_aid from what the intake gathered. It is called after the intake is
    // gone and before finish(). Both lists of files are empty, so no data file can be read.
    complete_run(report.run(run).info, {}, {}, &lists, report.run(run).first_aid);
    report.finish();
    const FirstAid& aid = report.runs()[0].first_aid;
    // Two signs are expected, one from the structure error and one from the values. The passed
    // SALARY value adds none, although 25500 has been told on three lines.
    ASSERT_EQ(aid.from_error_file.size(), 2u);
    EXPECT_EQ(aid.from_error_file[0].title, "1 line has fewer than 292 characters");
    EXPECT_EQ(aid.from_error_file[0].details, std::vector<std::string>{"line 4: 9 full fields"});
    EXPECT_EQ(aid.from_error_file[1].details,
              (std::vector<std::string>{"RECID: 3 values, such as 5046 for 05046 (lines 1, 2 and 3)",
                                        "INSTID: 3 values, such as 107 for 0107 (lines 1, 2 and 3)",
                                        "RECID reads 5046 on 3 lines: the mark of a spreadsheet that read it as "
                                        "a number."}));
    EXPECT_FALSE(aid.from_data_file);
    std::string page = make_page(report, KitTexts());
    // Checks the order of the two parts. If the heading were not there, find() would return the
    // largest possible position and the comparison would fail, so its presence is checked as well.
    EXPECT_LT(page.find("<h2>What probably went wrong</h2>"), page.find("id=\"notices\""));
    EXPECT_NE(page.find("Read from the error file alone: the data file was not read, since no information file "
                        "(05046.INF) names it."),
              std::string::npos);
}

// ---- The page.

TEST(Page, HostileTextIsEscaped) {
    // All five characters that can end a text or an attribute in HTML are replaced, the single
    // quote included.
    EXPECT_EQ(html("<script>alert('x')</script> & \"q\""),
              "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;");
    EXPECT_EQ(html("tab\there"), "tab<span class=\"byte\">\\x09</span>here");
    std::string attribute;
    // The last argument asks for the form that fits inside an attribute. Markup cannot stand
    // there, so the byte is written as plain text without the span.
    append_html(attribute, "\x80\"", true);
    EXPECT_EQ(attribute, "\\x80&quot;");
    EXPECT_EQ(html("caf\xC3\xA9"), "caf\xC3\xA9");                      // UTF-8 kept
    EXPECT_EQ(html("\xC3("), "<span class=\"byte\">\\xC3</span>(");      // a lead byte alone
    // These three bytes would encode U+D800, half of a surrogate pair, which UTF-8 does not allow.
    // They must not pass as a character although their bit pattern looks like one.
    EXPECT_EQ(html("\xED\xA0\x80").find("\xED"), std::string::npos);   // no surrogates

    Report report;
    std::size_t run = report.add_run();
    {
        // Each place that can carry text from a file gets markup of its own: the file's name, key,
        // field name, value, short text and block message, and below the kit's long text. A
        // failure so names the place that let it through.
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
    // None of these may appear in the page at all, so the page's own layout cannot use i, b, u,
    // img or iframe elements either without this check failing.
    for (const char* markup : {"<i>", "<b>", "<u>", "<img", "<iframe", "</td><script"})
        EXPECT_EQ(page.find(markup), std::string::npos) << markup;
    EXPECT_EQ(page.find("<script"), page.rfind("<script"));  // only the page's own
    // The value must be shown in its escaped form. Without this check a page that dropped such
    // values altogether would pass too.
    EXPECT_NE(page.find("&lt;/td&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
}

TEST(Page, PolicyAdmitsOnlyThePagesOwnScript) {
    auto hex = [](const std::array<std::uint8_t, 32>& d) {
        std::string out;
        // Two hex digits and the terminator that snprintf adds.
        char b[3];
        for (std::uint8_t x : d) {
            std::snprintf(b, sizeof b, "%02x", x);
            out += b;
        }
        return out;
    };
    // Known digests: a text that fits in one block of 64 bytes, and one of 1000 bytes that runs
    // over many blocks, so the carrying of state from block to block is covered as well.
    EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(sha256(std::string(1000, 'a'))), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
    const std::uint8_t bytes[] = {'f', 'o', 'o', 'b'};
    // Three bytes make "Zm9v"; the single byte left over makes "Yg" and needs two padding signs.
    EXPECT_EQ(base64(bytes, 4), "Zm9vYg==");

    std::string script = page_script();
    auto digest = sha256(script);
    std::string policy = content_security_policy();
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
    // The test computes the hash from the script itself, so a changed script needs no change here,
    // but the policy must follow it. A browser runs an inline script under such a policy only if
    // the hash matches its exact text.
    EXPECT_NE(policy.find("'sha256-" + base64(digest.data(), digest.size()) + "'"), std::string::npos);
    EXPECT_EQ(script.find('\r'), std::string::npos);  // hashed as the browser reads it

    Report report;
    report.add_run();
    report.finish();
    std::string page = make_page(report, KitTexts());
    std::string crlf_script;
    // The page is written with CR LF throughout, while the hash is taken over line feeds alone.
    // Browsers turn CR LF into a line feed before they hash, so the script must differ from the
    // hashed text in its line ends and in nothing else.
    for (char c : script) crlf_script += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_NE(page.find("<script>" + crlf_script + "</script>"), std::string::npos);
    // Looks at each line feed of the page, so that one string with a bare line feed in it is
    // enough to fail.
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
    // The rule with the higher count comes first although it was told later. A rule without a
    // short text keeps its column, left empty, so each row has six.
    EXPECT_EQ(make_csv(report, texts),
              "Rule,Field,Abbrev,Severity,Count,Short text\r\n"
              "33332,4,NAME,99,2,\"Not valid, \"\"really\"\"\"\r\n"
              "33286,14,NAME,9,1,\r\n");
}


// ---- Text that must not act: on the page, and in a spreadsheet.

TEST(Page, InvisibleAndReorderingCharactersAreShownByCodePoint) {
    const std::string mark = "<span class=\"byte\">";
    // The expected form writes the code point with at least four hex digits. The tag character is
    // given as its bytes: F3 A0 81 81 carries the bits 3, 20, 01 and 01, which together make
    // U+E0041. The last row makes sure that ordinary letters outside ASCII, right-to-left ones
    // included, are left as they are.
    struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"right-to-left override", "evil\u202Elive\u202C", "evil" + mark + "U+202E</span>live" + mark + "U+202C</span>"},
        {"isolates", "a\u2066b\u2069", "a" + mark + "U+2066</span>b" + mark + "U+2069</span>"},
        {"zero-width space and joiner", "x\u200By\u200D", "x" + mark + "U+200B</span>y" + mark + "U+200D</span>"},
        {"byte-order mark", "\uFEFF05046", mark + "U+FEFF</span>05046"},
        {"line separator", "a\u2028b", "a" + mark + "U+2028</span>b"},
        {"C1 control", "a\xC2\x85z", "a" + mark + "U+0085</span>z"},
        {"tag character", "a\xF3\xA0\x81\x81", "a" + mark + "U+E0041</span>"},
        {"soft hyphen", "co\u00ADop", "co" + mark + "U+00AD</span>op"},
        {"visible text kept", "Soci\u00E9t\u00E9 \u20AC \u05D0", "Soci\u00E9t\u00E9 \u20AC \u05D0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(html(c.text), c.shown);
    }
    std::string attribute;
    // In an attribute the code point is named as well, but without the span around it.
    append_html(attribute, "a\u202Eb", true);
    EXPECT_EQ(attribute, "aU+202Eb");
}

TEST(Csv, CellsThatWouldBeFormulasAreText) {
    struct {
        std::string value;
        std::string cell;
    } cases[] = {
        {"=1+1", "'=1+1"},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(1+1)", "'@SUM(1+1)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"a=b", "a=b"},
        {"05046", "05046"},
        {"", ""},
        {" =x", "\" =x\""},
    };
    // A first character of =, +, -, @, tab or carriage return gets an apostrophe before it; the
    // same sign further in does not, as in "a=b". The apostrophe goes in before any quoting, so it
    // stands inside the quotes. A leading blank leads to quotes but to no apostrophe.
    for (const auto& c : cases) EXPECT_EQ(csv_column(c.value), c.cell) << c.value;
}

// ---- Bounds: a file of any size makes a page that opens in seconds.

TEST(Page, BoundedWhateverTheFileHolds) {
    Report report;
    std::size_t run = report.add_run();
    {
        Report::Intake intake = report.intake(run, named("05046.err"));
        // Half a million blocks, each with its own line number, so that the page shows by number
        // which of them were kept.
        for (std::uint64_t line = 1; line <= 500000; ++line)
            intake.structure_error({line * 3, line, "Illegal character (\xC3) in Data File, Line " +
                                                        std::to_string(line) + " at position 42.", "utf8.csv"});
        for (std::uint64_t line = 1; line <= 2000; ++line) intake.outcome(outcome(line, 33332, 99));
    }
    report.finish();
    const kavlo::report::Run& r = report.runs()[0];
    // The count goes on beyond what is stored. Only the first STRUCTURE_SHOWN blocks and the
    // latest one are kept, so memory does not grow with the file.
    EXPECT_EQ(r.structure_error_count, 500000u);
    ASSERT_EQ(r.structure_errors.size(), STRUCTURE_SHOWN + 1);
    EXPECT_EQ(r.structure_errors.back().data_line, 500000u);  // the last is kept
    std::string page = make_page(report, KitTexts());
    EXPECT_LT(page.size(), 400u * 1024);
    // 500,000 less the 101 that are shown, the first 100 and the last.
    EXPECT_NE(page.find("499,899 more data structure errors"), std::string::npos);
    EXPECT_NE(page.find("00500000"), std::string::npos);
    // The cell's end is part of the search because the number 00000102 does appear elsewhere: it
    // is among the lines listed under the rule, where the key follows it.
    EXPECT_EQ(page.find("00000102</td>"), std::string::npos);
    // Under the rule: 20 lines shown, the next 480 behind a disclosure, the rest counted.
    EXPECT_NE(page.find("<summary>480 more lines</summary>"), std::string::npos);
    EXPECT_NE(page.find("and 1,500 more, not listed here"), std::string::npos);
    EXPECT_NE(page.find("00000500 K"), std::string::npos);
    EXPECT_EQ(page.find("00000501 K"), std::string::npos);
    // What probably went wrong: the first few places, the rest counted.
    EXPECT_NE(page.find("500,000 characters are not ASCII (UTF-8 text), on 500,000 lines"), std::string::npos);
    // Five places are listed out of 500,000.
    EXPECT_NE(page.find("<li>and 499,995 more</li>"), std::string::npos);
}

// ---- The run's information file.

fs::path scratch_dir(const std::string& name) {
    fs::path dir = fs::path(KAVLO_REPORT_SCRATCH) / "unit" / name;
    // Unlike scratch_file(), this starts from an empty directory. Links, file times and stray
    // names left by an earlier run would change what these tests see.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The stream closes at the end of the statement. That matters to set_age(), since a write still to
// come would set the file's time anew.
void write_bytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The keys in the turned order a run leaves them in, CR LF line ends.
const std::string INF_TEXT =
    "[Args]\r\nArg002=data.csv\r\nArg000=/home/someone/bin/kavlo-validate\r\nArg010=-q\r\nnArgs=11\r\n"
    "Arg001=-x\r\nArg003=-e5\r\nArg004=-j33332\r\nArg005=-Yes\r\n\r\n"
    "[Time]\r\nSecondsElapsed=20\r\n\r\n"
    "[Main]\r\nNumberOfWarnings=3\r\nNumberOfRecords=45\r\nVersion=2.27\r\nRulesVersion=1.4\r\n"
    "NumberOfErrors=25\r\n\r\n";

TEST(RunInfo, TheKeysAndTheArgumentsOfTheRun) {
    fs::path dir = scratch_dir("info_keys");
    write_bytes(dir / "05046.INF", INF_TEXT);
    // The name of the information file is derived from that of the error file beside it, here
    // 05046.err to 05046.INF.
    RunInfo info = read_run_info(info_path_for(dir / "05046.err"));
    EXPECT_EQ(info.standing, InfoStanding::SameRun);
    EXPECT_EQ(info.version, "2.27");
    EXPECT_EQ(info.rules_version, "1.4");
    EXPECT_EQ(info.records, 45u);
    EXPECT_EQ(info.errors, 25u);
    EXPECT_EQ(info.warnings, 3u);
    EXPECT_EQ(info.seconds, 20u);
    EXPECT_EQ(info.data_file, "data.csv");
    // In the order of the arguments' numbers, although Arg010 stands before Arg001 in the text.
    // Arg000, the program's path, and Arg002, the data file, are not switches and are left out.
    EXPECT_EQ(info.switches, (std::vector<std::string>{"-x", "-e5", "-j33332", "-Yes", "-q"}));
    EXPECT_EQ(info.error_limit, 5u);
    // The switch was given as -Yes and still counts as -y.
    EXPECT_TRUE(info.allows_structure_errors);
    EXPECT_EQ(info.leaves_out, std::vector<std::string>{"-j33332"});
    // Neither key is in the text, and an absent key has to read as absent, not as an empty message
    // or as a limit that was reached.
    EXPECT_FALSE(info.structure_error);
    EXPECT_FALSE(info.error_limit_key);

    EXPECT_EQ(info_path_for(dir / "00000046.WARNINGS"), dir / "00000046.INF");
    EXPECT_EQ(info_path_for(dir / "05146.err"), dir / "05046.INF");  // -g6
    EXPECT_EQ(read_run_info(dir / "none.INF").standing, InfoStanding::Absent);
    // The file can be read but holds no section, which is told apart from a file that is not
    // there.
    write_bytes(dir / "garbage.INF", "not\na profile\n");
    EXPECT_EQ(read_run_info(dir / "garbage.INF").standing, InfoStanding::Unreadable);
    fs::create_directories(dir / "dir.INF");
    RunInfo directory = read_run_info(dir / "dir.INF");
    EXPECT_EQ(directory.standing, InfoStanding::Unreadable);
    EXPECT_EQ(directory.problem, "is a directory");
}

void set_age(const fs::path& path, int seconds_ago) {
    // Uses the clock of the file system itself, so no conversion between clocks is needed. Each
    // call takes its own "now", but the ages compared differ by a second or more.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
}

// The error files of a run are written between its start (the information file's
// time less SecondsElapsed) and the information file's last write.
TEST(RunInfo, WhetherTheInformationFileIsOfTheSameRun) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "node's file system under the web build does not take a file's time as set";
#endif
    fs::path dir = scratch_dir("info_standing");
    write_bytes(dir / "05046.INF", INF_TEXT);
    write_bytes(dir / "05046.err", "");
    std::string data;
    // 44 lines with an end and one without make 45, so a last line without its end must be counted
    // too. The number agrees with NumberOfRecords.
    for (int i = 0; i < 44; ++i) data += "05046,line\r\n";
    write_bytes(dir / "data.csv", data + "05046,last line without its end");
    set_age(dir / "data.csv", 200);
    // With 20 seconds elapsed the run lasted from 120 to 100 seconds ago. An error file aged 110
    // or 101 falls within it, one aged 200 is older than the run, and one aged 10 is newer. The
    // data file, aged 200, has not changed since the start.
    set_age(dir / "05046.INF", 100);
    struct {
        const char* what;
        int error_file_age;
        std::vector<std::string> block_files;
        InfoStanding standing;
    } cases[] = {
        {"written during the run", 110, {}, InfoStanding::SameRun},
        {"written before the run started", 200, {}, InfoStanding::LaterRun},
        {"written after the run ended", 10, {}, InfoStanding::EarlierRun},
        {"blocks name the same data file", 101, {"data.csv"}, InfoStanding::SameRun},
        {"blocks name another data file", 101, {"data.csv", "other.csv"}, InfoStanding::OtherData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_age(dir / "05046.err", c.error_file_age);
        // Read afresh for each case, because complete_run_info() changes the standing in place.
        RunInfo info = read_run_info(dir / "05046.INF");
        // The block's file names are weighed as well as the times: one name that is not the run's
        // data file is enough for OtherData, even beside the right one.
        complete_run_info(info, {dir / "05046.err"}, c.block_files);
        EXPECT_EQ(info.standing, c.standing);
        // The data file's lines are counted only when the information file is of the same run.
        // Otherwise the file it names may not be the one the errors came from.
        EXPECT_EQ(info.data_lines.has_value(), c.standing == InfoStanding::SameRun);
        if (info.data_lines) {
            EXPECT_EQ(*info.data_lines, 45u);
        }
    }
    // A data file changed since the run is not counted.
    set_age(dir / "05046.err", 101);
    // The data file is now newer than the run. The standing does not depend on it, but its lines
    // are no longer those that were checked, so no count is given.
    set_age(dir / "data.csv", 0);
    RunInfo info = read_run_info(dir / "05046.INF");
    complete_run_info(info, {dir / "05046.err"}, {});
    EXPECT_EQ(info.standing, InfoStanding::SameRun);
    EXPECT_FALSE(info.data_lines);
}

TEST(RunInfo, NamesWithoutTheirDirectories) {
    // An absolute path loses its directories, with either kind of separator and on any platform,
    // so the page does not show whose machine it was made on. A relative path is kept as given.
    EXPECT_EQ(shown_name("/home/someone/returns/05046.err"), "05046.err");
    EXPECT_EQ(shown_name("C:\\Users\\someone\\05046.err"), "05046.err");
    EXPECT_EQ(shown_name("run1/05046.err"), "run1/05046.err");
    EXPECT_EQ(base_name("returns/data.csv"), "data.csv");
    // The switch's letter stays in front. A path that ends in a separator names a directory, so
    // its last part is kept together with the separator.
    EXPECT_EQ(shown_argument("-p/home/someone/kit/"), "-pkit/");
    EXPECT_EQ(shown_argument("-oC:\\out\\records.txt"), "-orecords.txt");
    EXPECT_EQ(shown_argument("/home/someone/data.csv"), "data.csv");
    EXPECT_EQ(shown_argument("-e5"), "-e5");
    EXPECT_EQ(shown_argument("-p../kit/"), "-p../kit/");
}

// ---- How a run ended, and the verdict.

struct RunFacts {
    // Members are set by name in the tables below, which C++ allows only in the order of their
    // declaration. Those left out keep the defaults given here.
    std::optional<std::uint64_t> records{}, errors{}, data_lines{};
    std::vector<std::uint64_t> block_lines{};
    // With own false the run has no information file, and what happened must be concluded from the
    // error file alone.
    bool own = true, y = false, limit_key = false;
    std::uint64_t limit = DEFAULT_ERROR_LIMIT;
    std::uint64_t file_errors = 0;
};

kavlo::report::Run make_run(const RunFacts& f) {
    kavlo::report::Run run;
    run.info.standing = f.own ? InfoStanding::SameRun : InfoStanding::Absent;
    run.info.records = f.records;
    run.info.errors = f.errors;
    run.info.data_lines = f.data_lines;
    run.info.allows_structure_errors = f.y;
    run.info.error_limit_key = f.limit_key;
    run.info.error_limit = f.limit;
    // The key for a structure error can exist only where there is an information file, so it is
    // set under the same condition as the standing.
    if (f.own && !f.block_lines.empty()) run.info.structure_error = "Zero length line";
    for (std::uint64_t line : f.block_lines) run.structure_errors.push_back({0, line, "Zero length line", ""});
    run.structure_error_count = f.block_lines.size();
    run.errors = f.file_errors;
    // The last data line that the error file names. It serves as the number of checked records
    // where no count is known, as in the case of 1000 errors without an information file, which
    // expects 30.
    run.last_line = 30;
    return run;
}

TEST(Gathering, HowARunEndedBeforeTheEndOfItsFile) {
    using Kind = EarlyEnd::Kind;
    struct {
        const char* what;
        RunFacts facts;
        Kind kind;
        bool certain;
        std::uint64_t checked;
        std::optional<std::uint64_t> unchecked;
    } cases[] = {
        {"structure error", {.data_lines = 45, .block_lines = {7}}, Kind::StructureError, true, 6, 39},
        {"structure errors allowed by -y", {.records = 45, .data_lines = 45, .block_lines = {7, 9}, .y = true},
         Kind::None, true, 0, {}},
        {"one structure error, no information file", {.block_lines = {7}, .own = false}, Kind::StructureError,
         false, 6, {}},
        {"several structure errors, no information file", {.block_lines = {7, 9}, .own = false}, Kind::None, true, 0, {}},
        {"the limit key", {.records = 80, .errors = 80, .data_lines = 300, .limit_key = true}, Kind::ErrorLimit,
         true, 80, 220},
        {"-e5 reached, lines left", {.records = 30, .errors = 5, .data_lines = 45, .limit = 5}, Kind::ErrorLimit,
         true, 30, 15},
        {"-e5 reached at the last line", {.records = 45, .errors = 5, .data_lines = 45, .limit = 5}, Kind::None, true,
         0, {}},
        {"-e5 reached, no data file to count", {.records = 30, .errors = 5, .limit = 5}, Kind::ErrorLimit, false, 30, {}},
        {"-e0: no limit", {.records = 45, .errors = 5000, .data_lines = 45, .limit = 0}, Kind::None, true, 0, {}},
        {"no information file, 1000 errors", {.own = false, .file_errors = 1000}, Kind::ErrorLimit, false, 30, {}},
        {"no information file, 999 errors", {.own = false, .file_errors = 999}, Kind::None, true, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without an information file a single block is taken as an end that is not certain, but
        // two blocks mean that the run went on after the first. In the same way 1000 errors point
        // to the default limit and 999 do not.
        EarlyEnd end = early_end(make_run(c.facts));
        EXPECT_EQ(end.kind, c.kind);
        // The other members mean nothing when the run was not cut short, and the table holds mere
        // fillers for them.
        if (end.kind == Kind::None) continue;
        EXPECT_EQ(end.certain, c.certain);
        EXPECT_EQ(end.checked, c.checked);
        EXPECT_EQ(end.unchecked, c.unchecked);
    }
}

// The verdict's class and sentence, as the page shows them.
std::pair<std::string, std::string> verdict_of(const std::string& page) {
    // Takes the verdict out of the finished page: the rest of the class attribute after "verdict
    // ", then the first paragraph that follows it. A change to this markup in the page has to be
    // made here too.
    const std::string start = "<section class=\"verdict ";
    std::size_t at = page.find(start);
    // A page without the section gives two empty strings, which no case expects.
    if (at == std::string::npos) return {};
    at += start.size();
    std::size_t cls_end = page.find('"', at);
    std::size_t text = page.find("<p>", cls_end) + 3;
    return {page.substr(at, cls_end - at), page.substr(text, page.find("</p>", text) - text)};
}

TEST(Page, TheVerdictInWords) {
    struct {
        const char* what;
        InfoStanding standing;
        std::optional<std::uint64_t> records, errors, warnings;
        std::vector<std::string> leaves_out;
        std::optional<std::string> internal_error;
        // Breaches told to the intake, one on each line from 1 on, so two of them read as 2 errors
        // in 2 records. They are independent of the count in the information file, which the
        // second case uses when the error file holds none.
        std::uint64_t file_errors;
        std::string cls, sentence;
    } cases[] = {
        {"errors", InfoStanding::SameRun, 45, 2, 0, {}, {}, 2, "bad", "Not ready to submit: 2 errors in 2 records."},
        {"the program's count", InfoStanding::SameRun, 45, 25, 0, {}, {}, 0, "bad", "Not ready to submit: 25 errors."},
        {"clean", InfoStanding::SameRun, 45, 0, 0, {}, {}, 0, "good", "No errors found in 45 records."},
        {"clean with warnings", InfoStanding::SameRun, 1, 0, 3, {}, {}, 0, "good",
         "No errors found in 1 record; 3 warnings to look at."},
        {"rules left out", InfoStanding::SameRun, 45, 0, 0, {"-j33332"}, {}, 0, "unsure",
         "No errors found in 45 records, but not every rule was checked (-j33332)."},
        {"no information file", InfoStanding::Absent, {}, {}, {}, {}, {}, 0, "unsure",
         "No errors in this error file, but no information file (05046.INF) beside it says how many records were "
         "checked."},
        {"a later run failed", InfoStanding::LaterRun, {}, {}, {}, {}, "IERR_FINPUT", 1, "bad",
         "Not ready to submit: the latest run failed (IERR_FINPUT), and this error file is of an earlier run (1 "
         "error in 1 record)."},
        {"the run failed", InfoStanding::SameRun, {}, {}, {}, {}, "IERR_FINPUT", 0, "bad",
         "Not ready to submit: the run ended with an internal error (IERR_FINPUT)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Report report;
        std::size_t run = report.add_run();
        {
            Report::Intake intake = report.intake(run, named("05046.err"));
            for (std::uint64_t line = 1; line <= c.file_errors; ++line) intake.outcome(outcome(line, 33332, 99));
        }
        // The information is filled in by hand after the intake, in place of reading a file, and
        // before finish(), so that the totals and the verdict see it.
        RunInfo& info = report.run(run).info;
        info.standing = c.standing;
        info.path = "05046.INF";
        info.records = c.records;
        info.errors = c.errors;
        info.warnings = c.warnings;
        info.leaves_out = c.leaves_out;
        info.internal_error = c.internal_error;
        report.finish();
        EXPECT_EQ(verdict_of(make_page(report, KitTexts())), std::make_pair(c.cls, c.sentence));
    }
}

// ---- The records table.

TEST(RecordsCsv, OneRowABreachAsTheFileHoldsIt) {
    KitTexts texts;
    texts.short_texts[33332] = "Not a valid code";
    std::string written;
    {
        // The table is handed on piece by piece through the callback. The text is compared only
        // after the scope has ended the writer.
        RecordsCsv csv([&](std::string_view bytes) { written.append(bytes); }, texts, true);
        // Runs count from 0 in the code and from 1 in the table, so this one is shown as 2.
        csv.start_run(1);
        csv.outcome(outcome(27, 33332, 99));
        csv.outcome(outcome(28, 0, 0, 1));  // a field that passed (-v)
        Outcome o = outcome(29, 33286, 9, 14, "=cmd");
        // The short text in the error line is used where there is one. The first outcome has none
        // and gets its text from the kit.
        o.short_text = "Not rounded, \"really\"";
        // 41 characters, the length at which the program cuts. The three dots are added again in
        // the table, so that a reader sees the value is not whole.
        o.value = std::string_view("0123456789012345678901234567890123456789X");
        o.value_cut = true;
        csv.outcome(o);
    }
    // The passed field has no row. The key that begins with "=" has its apostrophe, so keys go
    // through the same treatment as csv_column() gives.
    EXPECT_EQ(written,
              "Run,Line,Record key,Field,Field name,Value,Rule,Severity,Short text\r\n"
              "2,27,K,4,NAME,v,33332,Error,Not a valid code\r\n"
              "2,29,'=cmd,14,NAME,0123456789012345678901234567890123456789X...,33286,Warning,"
              "\"Not rounded, \"\"really\"\"\"\r\n");
}

// ---- The tools' files.

TEST(ToolFiles, AnOutputIsWholeOrNotThereAndNeverFollowsALink) {
    fs::path dir = scratch_dir("outputs");
    auto names = [&] {
        std::vector<std::string> list;
        for (const auto& entry : fs::directory_iterator(dir)) list.push_back(entry.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted before they are
        // compared.
        std::sort(list.begin(), list.end());
        return list;
    };
    std::string problem;
    ASSERT_TRUE(kavlo::tools::write_output(dir / "page.html", "whole\r\n", problem)) << problem;
    EXPECT_EQ(read_file(dir / "page.html"), "whole\r\n");
    {
        kavlo::tools::OutputFile out(dir / "page.html");
        ASSERT_TRUE(out.open(problem));
        out.write("half");
        EXPECT_TRUE(fs::exists(out.temporary()));
        // The temporary lies beside the output, so it is on the same file system and can take the
        // output's name by a rename, without copying.
        EXPECT_EQ(out.temporary().parent_path(), dir);
    }  // never committed: the temporary is gone, the old file as it was
    // Nothing but the finished page is left, so the destructor has removed what was not committed.
    EXPECT_EQ(names(), std::vector<std::string>{"page.html"});
    EXPECT_EQ(read_file(dir / "page.html"), "whole\r\n");

    // A link at the output's name is replaced, and what it points to is left alone.
    write_bytes(dir / "precious.txt", "precious");
    std::error_code ec;
    fs::create_symlink(dir / "precious.txt", dir / "link.html", ec);
    // Some systems refuse to make symbolic links without a special right. The check is then passed
    // over and does not fail.
    if (!ec) {
        ASSERT_TRUE(kavlo::tools::write_output(dir / "link.html", "page", problem)) << problem;
        EXPECT_EQ(read_file(dir / "precious.txt"), "precious");
        EXPECT_FALSE(fs::is_symlink(dir / "link.html"));
        EXPECT_EQ(read_file(dir / "link.html"), "page");
    }
    fs::create_directories(dir / "a directory");
    EXPECT_FALSE(kavlo::tools::write_output(dir / "a directory", "x", problem));
    // The reason is given without the path, as elsewhere in these tools, and the caller puts the
    // name before it.
    EXPECT_EQ(problem, "is a directory");
}

TEST(ToolFiles, OutputsAreComparedWithInputsByIdentity) {
    fs::path dir = scratch_dir("identity");
    write_bytes(dir / "05046.err", "e");
    write_bytes(dir / "other.err", "o");
    std::error_code ec;
    fs::create_hard_link(dir / "05046.err", dir / "hard.err", ec);
    // Read at once, since the next call uses the same error code.
    const bool hard = !ec;
    fs::create_symlink(dir / "05046.err", dir / "soft.err", ec);
    const bool soft = !ec;
    using kavlo::tools::same_file;
    // The directory "sub" does not exist, so the system could not resolve this path by walking it;
    // the two dots have to be worked out from the names.
    EXPECT_TRUE(same_file(dir / "05046.err", dir / "sub" / ".." / "05046.err"));
    EXPECT_FALSE(same_file(dir / "05046.err", dir / "other.err"));
    // Where the link could not be made, the check is true without looking at the files.
    EXPECT_TRUE(!hard || same_file(dir / "hard.err", dir / "05046.err"));
    EXPECT_TRUE(!soft || same_file(dir / "soft.err", dir / "05046.err"));
    // Files that do not exist have no identity to ask for, so their cleaned-up paths are compared
    // instead.
    EXPECT_TRUE(same_file(dir / "new.html", dir / "." / "new.html"));  // neither there yet
    EXPECT_FALSE(same_file(dir / "new.html", dir / "new.csv"));

    kavlo::tools::FileRoles roles;
    roles.input(dir / "05046.err", "an error file");
    roles.output(dir / "page.html", "the page");
    roles.output(dir / "page.html", "the rule table (--csv)");
    // The hard link has another name but is the same file as the input, so comparing names would
    // miss it. Without hard links the input's own name is used, and the number of clashes stays
    // the same.
    roles.output(hard ? dir / "hard.err" : dir / "05046.err", "the records table (--records-csv)");
    std::vector<std::string> clashes = roles.clashes();
    // One for the two outputs that share a name and one for the output that is an input. The page
    // itself is not a clash, as it was named first.
    ASSERT_EQ(clashes.size(), 2u);
    EXPECT_EQ(clashes[0], "will not write the rule table (--csv) over " + (dir / "page.html").string() +
                              ": that is also the page");
    EXPECT_NE(clashes[1].find("that is an error file"), std::string::npos) << clashes[1];
}

TEST(ToolFiles, OnlyRegularFilesAreInputs) {
    fs::path dir = scratch_dir("inputs");
    std::uint64_t size = 0;
    EXPECT_EQ(kavlo::tools::input_problem(dir, size), "is a directory");
    EXPECT_EQ(kavlo::tools::input_problem(dir / "none", size), "does not exist");
    write_bytes(dir / "f", "12345");
    // An empty result means that the file can be read, and then the size has been filled in.
    EXPECT_EQ(kavlo::tools::input_problem(dir / "f", size), std::nullopt);
    EXPECT_EQ(size, 5u);
    std::string bytes, problem;
    // The size is checked against the limit before anything is accepted: 5 bytes against 4 refuses
    // the file whole instead of reading its first part.
    EXPECT_FALSE(kavlo::tools::read_input(dir / "f", 4, bytes, problem));
    EXPECT_EQ(problem, "is too big (5 bytes; at most 4 are read)");
    Recorder r;
    ReadResult result = read_error_file(dir, r);
    EXPECT_EQ(result.status, ReadStatus::CannotOpen);
    // When the file cannot be opened, first_line carries the reason and not a line of the file.
    EXPECT_EQ(result.first_line, "is a directory");
}

}  // namespace
