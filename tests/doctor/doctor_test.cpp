// First aid for exported files: each finding of the doctor, each mend of the repair
// and each thing the repair must leave alone, over small files made here.
#include <gtest/gtest.h>
// FIFOs: not on Windows, nor in the file system of the web build under node.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#define KAVLO_TEST_FIFOS 1
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "checks/value_checks.h"
#include "commands.h"
#include "decode.h"
#include "doctor.h"
#include "repair.h"
#include "scan.h"
#include "unit/scratch_dir.h"

namespace kavlo::doctor {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// A record as the sample writes it (its first line).
const std::string SAMPLE_RECORD =
    "05046,0107,1000000000010,2,01,3,Software for freight and logistics firms,XXXX,LS1 4AP,Graduate software "
    "developer,21320,3,1,026000,3,1,1,0,1,X,0,X,X,X,2,4,0,0,0,0,0,0,X,XXXXX,XXXX,XX,X,X,X,X,X,X,X,X,X,X,1,X,X,1,0,X,"
    "X,X,X,X,1,8,0,1,0,0,X,Northgate Logistics Software Ltd,6201";

// The codes the tests' kit lists. TYPEQUAL lists both 3 and 03, so that 3 is valid as
// it stands.
const char* const KIT_LIST =
    "INSTID,0107,x\nEMPCIR,01,x\nEMPCIR,02,x\nEMPCIR,10,x\nTYPEQUAL,03,x\nTYPEQUAL,3,x\nTYPEQUAL,07,x\n"
    "SIC2007,0111,x\nSIC2007,6201,x\nLOCEMP,1002,x\nINSTPROV,4001,x\nSOCTRAK,21320,x\n";

using Values = std::map<unsigned, std::string>;

// Splits on each comma with no regard to quotes, which holds only while SAMPLE_RECORD has no
// quoted values. Callers index the result by field constant and fixed_record reads FIELD_COUNT
// entries of it, so the sample must keep one value for each field.
std::vector<std::string> sample_values() {
    std::vector<std::string> values;
    std::string value;
    for (char c : SAMPLE_RECORD) {
        // The comma operator puts both steps under the one if: the value is stored and then
        // emptied, so two commas in a row would give an empty value rather than repeat the last
        // one.
        if (c == ',') values.push_back(value), value.clear();
        else value += c;
    }
    // The last value has no comma after it, so the loop leaves it unstored; without this push the
    // final field would be missing.
    values.push_back(value);
    return values;
}

// Record `n` (its own LRNID), with some values changed, joined by `separator`.
std::string record(unsigned n, const Values& changes = {}, char separator = ',') {
    std::vector<std::string> values = sample_values();
    // Keeps the identifier at 13 digits: eleven fixed ones, then n in two, so record(1) has
    // 1000000000001 and record(10) has 1000000000010, the sample's own. From 100 on there would be
    // 14 digits. Two records with different n therefore do not count as the same student.
    values[LRNID] = "10000000000" + std::string(n < 10 ? "0" : "") + std::to_string(n);
    // Applied after the LRNID is set, so a test that passes its own LRNID wins over the one made
    // from n.
    for (const auto& [field, value] : changes) values[field] = value;
    std::string line;
    // Values are joined as they are, without quoting. A test can thus put quotes in by hand, and a
    // value such as "Bridges, tunnels" splits in two and gives the 66-column line.
    for (std::size_t i = 0; i < values.size(); ++i) line += (i ? std::string(1, separator) : "") + values[i];
    return line;
}

// The same record laid out in fixed-length columns.
std::string fixed_record(unsigned n, const Values& changes = {}) {
    std::vector<std::string> values = sample_values();
    values[LRNID] = "10000000000" + std::string(n < 10 ? "0" : "") + std::to_string(n);
    for (const auto& [field, value] : changes) values[field] = value;
    std::string line;
    for (unsigned k = 0; k < FIELD_COUNT; ++k) {
        // Cut to the column's length first: the padding below subtracts the value's size from that
        // length in unsigned arithmetic, which would wrap round to a huge count for a longer
        // value.
        std::string v = values[k].substr(0, field_table[k].length);
        line += v + std::string(field_table[k].length - v.size(), ' ');
    }
    return line;
}

// The end goes after the last line too, so the result has no unfinished line. Cases about a
// missing or mixed line end join their records by hand instead.
std::string lines(const std::vector<std::string>& each, const std::string& end = "\n") {
    std::string text;
    for (const std::string& line : each) text += line + end;
    return text;
}

// ASCII text as UTF-16 or UTF-32 code units of either order.
std::string wide(const std::string& text, unsigned width, bool big_endian) {
    // Each char becomes one unit with its other bytes zero, so only ASCII input gives correct
    // text. No byte-order mark is added; a case that needs one puts it in front.
    std::string out;
    for (char c : text) {
        std::string unit(width, '\0');
        // The character's byte comes last in big-endian order and first in little-endian: 'a' with
        // width 2 is 00 61 or 61 00, and with width 4 it is 00 00 00 61 or 61 00 00 00.
        unit[big_endian ? width - 1 : 0] = c;
        out += unit;
    }
    return out;
}

// Gives each test a fresh scratch directory with a small kit in it. The command tests name their
// files by relative path and look for the results under scratch_.root(), so they count on that
// directory being the current one.
class Doctor : public ::testing::Test {
protected:
    void SetUp() override {
        ScratchDir::write(scratch_.root() / "kit" / "05046va.csv", KIT_LIST);
        // A fatal failure in SetUp keeps the test body from running, so no test reports wrong
        // findings merely because the kit did not load.
        ASSERT_TRUE(kit_.load(scratch_.root() / "kit"));
    }
    Options options(Layout layout = Layout::comma) const {
        Options o;
        o.layout = layout;
        // Only a pointer to the fixture's kit is stored, so the options must not outlive the test
        // that asked for them.
        o.kit = &kit_;
        return o;
    }
    // Everything the findings say, unwrapped.
    static std::string words(const Diagnosis& d) {
        // Summary, titles, effects, fixes and details go into one text, so a case can look for its
        // words in any of them. A line end follows each part, which keeps a match from running
        // from one into the next.
        std::string text = summary_line(d, "data.csv") + "\n";
        for (const Finding& f : d.findings) {
            text += f.title + "\n" + f.effect + "\n" + f.fix + "\n";
            for (const std::string& detail : f.details) text += detail + "\n";
        }
        return text;
    }
    // Picks the notes or the problems, not both, and keeps the order of the findings, which the
    // tests compare as well.
    static std::vector<Kind> kinds(const Diagnosis& d, bool notes) {
        std::vector<Kind> out;
        for (const Finding& f : d.findings)
            if (f.note == notes) out.push_back(f.kind);
        return out;
    }

    ScratchDir scratch_{"doctor"};
    KitLists kit_;
};

// ---- The doctor's findings.

struct FindingCase {
    // Shown by SCOPED_TRACE when a check fails, and the only thing that tells which row of the
    // table it was.
    const char* name;
    std::string bytes;
    Layout layout;
    std::vector<Kind> problems;  // exactly these, in this order
    std::string shows;           // in the doctor's text
    std::vector<Kind> notes = {};
};

TEST_F(Doctor, NamesEachFindingWithItsPlace) {
    const std::string two = lines({record(1), record(2)});
    // The expected text takes its character count from this string's own size, so the sample
    // record can change without the case being reworked.
    const std::string long_line = record(1, {{EMPNAME, std::string(5000, 'a')}});
    // Each row is built to raise its own kinds and no others. The header row, for instance, has
    // three commas between its names and 61 after them, 64 in all, so it has 65 columns and no
    // column_count finding. Marks that contain zero bytes are built with an explicit length, as a
    // plain literal would end at the first zero.
    const FindingCase cases[] = {
        {"clean", two, Layout::comma, {}, "nothing found"},
        {"utf-8 mark", "\xEF\xBB\xBF" + two, Layout::comma, {Kind::byte_order_mark}, "A byte-order mark (UTF-8)"},
        {"utf-16 le mark", "\xFF\xFE" + wide(two, 2, false), Layout::comma, {Kind::wide_text},
         "UTF-16 (little-endian) text, with a byte-order mark"},
        {"utf-16 be mark", "\xFE\xFF" + wide(two, 2, true), Layout::comma, {Kind::wide_text}, "UTF-16 (big-endian)"},
        {"utf-32 le mark", std::string("\xFF\xFE\0\0", 4) + wide(two, 4, false), Layout::comma, {Kind::wide_text},
         "UTF-32 (little-endian) text, with a byte-order mark"},
        {"utf-32 be mark", std::string("\0\0\xFE\xFF", 4) + wide(two, 4, true), Layout::comma, {Kind::wide_text},
         "UTF-32 (big-endian)"},
        {"utf-16 le", wide(two, 2, false), Layout::comma, {Kind::wide_text}, "UTF-16 (little-endian) text:"},
        {"utf-16 be", wide(two, 2, true), Layout::comma, {Kind::wide_text}, "UTF-16 (big-endian) text:"},
        {"utf-32 le", wide(two, 4, false), Layout::comma, {Kind::wide_text}, "UTF-32 (little-endian) text:"},
        {"utf-8 letters", lines({record(1), record(2, {{EMPNAME, "Soci\xC3\xA9t\xC3\xA9"}})}), Layout::comma,
         {Kind::utf8_characters}, "line 2, EMPNAME: '\xC3\xA9' (U+00E9) in \"Soci\xC3\xA9t\xC3\xA9\""},
        {"windows-1252", lines({record(1, {{JOBTITLE, "Caf\xE9 \x93owner\x94"}})}), Layout::comma,
         {Kind::single_byte_characters}, "line 1, JOBTITLE: byte 0xE9 ('\xC3\xA9' in Windows-1252) in \"Caf\xC3\xA9"},
        {"a tab in a value", lines({record(1, {{JOBTITLE, "Graduate\tdeveloper"}})}), Layout::comma,
         {Kind::control_characters}, "line 1, JOBTITLE: a tab"},
        {"CR alone", lines({record(1), record(2)}, "\r"), Layout::comma, {Kind::cr_line_ends},
         "illegal character (^M) at position " + std::to_string(record(1).size() + 1)},
        {"CR LF and LF", record(1) + "\r\n" + record(2) + "\n", Layout::comma, {}, "nothing found",
         {Kind::mixed_line_ends}},
        {"no last line end", record(1) + "\n" + record(2), Layout::comma, {}, "The last line (line 2) has no line end",
         {Kind::no_final_line_end}},
        {"blank lines", lines({record(1), "", "   ", record(2)}), Layout::comma, {Kind::blank_lines}, "lines 2 and 3"},
        {"rows of separators", lines({record(1), std::string(64, ','), "\"\"" + std::string(64, ',')}), Layout::comma,
         {Kind::separator_rows}, "kavlo-kit repair removes the 2 after the last record"},
        {"semicolons", lines({record(1, {}, ';'), record(2, {}, ';')}), Layout::comma, {Kind::separator},
         "separated by semicolons, not commas"},
        {"tabs", lines({record(1, {}, '\t'), record(2, {}, '\t')}), Layout::comma, {Kind::separator},
         "separated by tabs, not commas"},
        {"tabs with -tt", lines({record(1, {{EMPNAME, "\"Northgate\""}}, '\t')}), Layout::tab,
         {Kind::separator, Kind::quoted_tab_values}, "line 1, EMPNAME"},
        {"fixed-length without -tf", lines({fixed_record(1), fixed_record(2)}), Layout::comma, {Kind::separator},
         "looks fixed-length"},
        {"comma-separated with -tf", lines({record(1), record(2)}), Layout::fixed, {Kind::separator},
         "Run kavlo-validate (and kavlo-kit doctor) without -tf"},
        {"fixed-length, short", lines({fixed_record(1), fixed_record(2).substr(0, 291)}), Layout::fixed,
         {Kind::column_count}, "line 2: 291 characters"},
        {"64 columns", lines({record(1), record(2).substr(0, record(2).rfind(','))}), Layout::comma,
         {Kind::column_count}, "line 2: 64 columns"},
        {"66 columns", lines({record(1, {{MAKEDO, "Bridges, tunnels"}})}), Layout::comma, {Kind::column_count},
         "line 1: 66 columns"},
        {"a long line", lines({long_line}), Layout::comma, {Kind::long_lines},
         "line 1: " + std::to_string(long_line.size()) + " characters"},
        {"a header row",
         lines({"RECID,INSTID,LRNID,METHOD" + std::string(61, ','), record(1)}), Layout::comma, {Kind::header_row},
         "The first line holds field names"},
        {"a student twice", lines({record(1), record(2), record(1, {{METHOD, "5"}})}), Layout::comma,
         {Kind::duplicate_key}, "line 3, LRNID: 1000000000001 (first on line 1)"},
        {"a doubled quote", lines({record(1, {{EMPNAME, "\"The \"\"Red\"\" Lion\""}})}), Layout::comma,
         {Kind::doubled_quotes}, "line 1, EMPNAME"},
        {"a quote closing early", lines({record(1, {{JOBTITLE, "\"Analyst\" (junior)"}})}), Layout::comma,
         {Kind::misplaced_quotes}, "line 1, JOBTITLE: a closing quote followed by more text"},
        {"a quote that does not close", lines({record(1, {{EMPNAME, "\"Northgate"}})}), Layout::comma,
         {Kind::misplaced_quotes, Kind::column_count}, "line 1, EMPNAME: a quote that does not close"},
        {"lost zeros", lines({record(1, {{RECID, "5046"}, {INSTID, "107"}, {EMPCIR, "1"}, {SALARY, "26000"}}),
                              record(2, {{RECID, "5046"}, {INSTID, "107"}, {TYPEQUAL, "7"}, {SIC2007, "111"}})}),
         Layout::comma, {Kind::lost_zeros}, "INSTID: 2 values, such as 107 for 0107 (lines 1 and 2)"},
        {"short but unmarked", lines({record(1), record(2, {{SALARY, "25500"}})}), Layout::comma, {Kind::lost_zeros},
         "RECID keeps its leading zero, so these may be slips made by hand"},
        {"short, invalid padded", lines({record(1, {{RECID, "5046"}, {EMPCIR, "4"}, {TYPEQUAL, "3"}})}),
         Layout::comma, {Kind::lost_zeros}, "RECID: 1 value"},
        {"lost zeros, fixed-length", lines({fixed_record(1, {{RECID, "5046"}, {SALARY, "26000"}})}), Layout::fixed,
         {Kind::lost_zeros}, "SALARY: 1 value, such as 26000 for 026000"},
        {"empty", "", Layout::comma, {Kind::empty_file}, "The file is empty"},
    };
    for (const FindingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Diagnosis d = diagnose_bytes(c.bytes, options(c.layout));
        // Compares the whole list, so an extra problem fails the case just as a missing one does.
        // Notes are checked apart, on the next line.
        EXPECT_EQ(kinds(d, false), c.problems);
        EXPECT_EQ(kinds(d, true), c.notes);
        EXPECT_NE(words(d).find(c.shows), std::string::npos) << words(d);
        // The same from a caller that reads the file itself, in pieces of a few bytes.
        PieceDiagnosis pieces(options(c.layout));
        // Three bytes divide neither a 2-byte nor a 4-byte unit, so wide characters, CR LF pairs
        // and values get cut across pieces. For the empty file the loop feeds nothing and finish()
        // alone must give the finding.
        for (std::size_t at = 0; at < c.bytes.size(); at += 3) pieces.bytes(std::string_view(c.bytes).substr(at, 3));
        EXPECT_EQ(words(pieces.finish()), words(d));
    }
}

// Only the fields whose zeros a spreadsheet can take are counted, and only values
// that are valid once padded; the "short, invalid padded" case above has RECID alone.
TEST_F(Doctor, CountsOnlyValuesThatPaddingMakesValid) {
    // Each value but RECID fails for its own reason: EMPCIR 4 would become 04, which the kit does
    // not list; TYPEQUAL 3 and LOCEMP 1002 are listed as they stand; SALARY ends in a letter O,
    // not a zero.
    const Values changes = {{RECID, "5046"}, {EMPCIR, "4"}, {TYPEQUAL, "3"}, {LOCEMP, "1002"}, {SALARY, "2600O"}};
    Diagnosis d = diagnose_bytes(lines({record(1, changes)}), options());
    ASSERT_EQ(d.findings.size(), 1u);
    EXPECT_EQ(d.findings[0].details.front(), "RECID: 1 value, such as 5046 for 05046 (line 1)");
    // Without a kit no list is consulted: RECID, LRNID and SALARY by their patterns.
    Options no_kit;
    // INSTID 107 would be mended with the kit, which lists 0107. Here it must be passed over, so
    // the first detail is about SALARY.
    d = diagnose_bytes(lines({record(1, {{INSTID, "107"}, {SALARY, "26000"}})}), no_kit);
    ASSERT_EQ(d.findings.size(), 1u);
    EXPECT_EQ(d.findings[0].details.front(), "SALARY: 1 value, such as 26000 for 026000 (line 1)");
}

// The one-line summary and the status follow the problems; notes do not count.
TEST_F(Doctor, SummarisesOnOneLine) {
    Diagnosis d = diagnose_bytes("\xEF\xBB\xBF" + lines({record(1, {{RECID, "5046"}}), record(1)}), options());
    EXPECT_EQ(summary_line(d, "x.csv"),
              "kavlo-kit doctor: x.csv: 3 problems: a byte-order mark, lost leading zeros, a repeated LRNID");
    // With no line end after the only record there is one note and no problem, so the summary
    // still says that nothing was found.
    d = diagnose_bytes(record(1), options());
    EXPECT_EQ(d.problems(), 0u);
    EXPECT_EQ(summary_line(d, "x.csv"), "kavlo-kit doctor: x.csv: nothing found, 1 note");
}

// The block reading of a line and the byte-by-byte one, its oracle, find the same
// columns; lines are cut alike however the text is split into pieces.
TEST(DoctorScan, FastAndPlainReadingsAgree) {
    // A fixed seed gives the same 500 lines on every run, so a failure can be repeated.
    std::mt19937 random(46);
    // Has all three separators, so that two of them are ordinary text whenever the third one
    // splits. The bytes above ASCII are drawn singly and so also come in broken sequences. Quotes
    // are left out, since split_unquoted is the reading under test.
    const std::string alphabet = ",;\t ab09\xC3\xA9\x7F";
    for (int n = 0; n < 500; ++n) {
        std::string line(random() % 200, ' ');
        for (char& c : line) c = alphabet[random() % alphabet.size()];
        for (char separator : {',', ';', '\t'}) {
            Columns fast, plain;
            split_unquoted(line, separator, fast);
            split_plain(line, separator, false, plain);
            ASSERT_EQ(fast.count, plain.count) << line;
            ASSERT_EQ(fast.unusual, plain.unusual) << line;
            // The counts compared above are of all columns found and can exceed FIELD_COUNT; the
            // contents are compared only up to that number.
            for (unsigned k = 0; k < std::min(fast.count, FIELD_COUNT); ++k)
                ASSERT_EQ(fast.raw(line, k), plain.raw(line, k)) << line;
        }
    }
    const std::string text = "a\r\nb\rc\n\r\r\nd\r\re\n\nf\r";
    // Cuts the text in pieces of the given size and writes each line as its text, the number of
    // its LineEnd and its count of CRs, so that a whole run can be compared as one string.
    auto cut = [&](std::size_t piece) {
        std::string out;
        LineSplitter splitter(1 << 20);
        auto on_line = [&](std::string_view t, std::uint64_t, LineEnd e, std::uint64_t crs) {
            out += "[" + std::string(t) + "|" + std::to_string(static_cast<int>(e)) + std::to_string(crs) + "]";
        };
        for (std::size_t at = 0; at < text.size(); at += piece) splitter.feed(std::string_view(text).substr(at, piece), on_line);
        // A CR at the end of the input may still be the start of a CR LF, so the last line, "f",
        // can only be settled once the splitter is told that nothing follows.
        splitter.finish(on_line);
        return out;
    };
    // CRs that run up to an LF make one line end with it: the empty line before "d" ends in CR CR
    // LF and gives 22. Without an LF each CR ends a line of its own, so the two after "d" give "d"
    // and then an empty line, both 31.
    EXPECT_EQ(cut(text.size()), "[a|21][b|31][c|10][|22][d|31][|31][e|10][|10][f|31]");
    for (std::size_t piece = 1; piece < 5; ++piece) EXPECT_EQ(cut(piece), cut(text.size())) << piece;
}

// Wide text decodes alike however it is cut, a unit or a surrogate pair across pieces
// included; a lone surrogate and a cut last unit are no characters.
TEST(DoctorScan, DecodesWideTextInAnyPieces) {
    // "a", U+1F600 as a surrogate pair, "é", a lone high surrogate, "b", half a unit.
    const std::string utf16le("a\0\x3D\xD8\x00\xDE\xE9\0\x3D\xD8" "b\0\x01", 13);
    // Returns the decoded text and the count of invalid units, so that both must agree for every
    // cut. The input's length of 13 is given by hand because it contains zero bytes, and is odd so
    // that the last unit is half there.
    auto decode = [&](std::size_t piece) {
        WideDecoder decoder(Encoding::utf16le);
        std::string out;
        for (std::size_t at = 0; at < utf16le.size(); at += piece) decoder.decode(std::string_view(utf16le).substr(at, piece), out);
        decoder.finish(out);
        return out + "|" + std::to_string(decoder.invalid());
    };
    // The pair D83D DE00 joins into the one character U+1F600. The lone D83D and the half unit at
    // the end each become U+FFFD and make up the count of 2; the "b" after the lone surrogate must
    // not be lost with it.
    EXPECT_EQ(decode(utf16le.size()), "a\xF0\x9F\x98\x80\xC3\xA9\xEF\xBF\xBD" "b\xEF\xBF\xBD|2");
    for (std::size_t piece = 1; piece < 4; ++piece) EXPECT_EQ(decode(piece), decode(utf16le.size())) << piece;
}

// ---- The signs an error file shows, asked of the same checks.

TEST_F(Doctor, ReadsTheSignsOfAnErrorFile) {
    // Works from single values and messages, without the data file itself.
    ErrorFileSigns signs(options());
    signs.value(1, RECID, "5046");
    signs.value(1, INSTID, "107");
    signs.value(2, RECID, "5046");
    signs.value(2, SALARY, "26000");
    signs.structure_error(3, "Illegal character (\") in Data File\n");
    signs.structure_error(4, "Only 1 fields in Line 00000004\n");
    std::vector<Kind> found;
    for (const Finding& f : signs.findings()) found.push_back(f.kind);
    // The findings do not come in the order the signs were fed: the values came first, yet
    // lost_zeros is last. The parentheses round the vector are needed because the macro would
    // otherwise take the commas in the braces as separating its arguments.
    EXPECT_EQ(found, (std::vector<Kind>{Kind::separator, Kind::doubled_quotes, Kind::lost_zeros}));

    ErrorFileSigns bom(options());
    bom.structure_error(1, "\nIllegal character (\xEF) in Data File, Line 1 at position 1.\nProcessing terminated "
                           "due to illegal character.\n");
    ErrorFileSigns accent(options());
    accent.structure_error(7, "\nIllegal character (\xC3) in Data File, Line 7 at position 311.\n");
    ASSERT_EQ(bom.findings().size(), 1u);
    EXPECT_EQ(bom.findings()[0].kind, Kind::byte_order_mark);
    ASSERT_EQ(accent.findings().size(), 1u);
    EXPECT_EQ(accent.findings()[0].kind, Kind::utf8_characters);
}

// ---- The repair: what it mends, byte for byte, and what it must leave.

struct RepairCase {
    const char* name;
    std::string in;
    std::string out;  // empty: the file must come out as it went in
    // The texts of all changes in the order they are reported. An empty list goes with a file that
    // must stay untouched.
    std::vector<std::string> changes;
    Layout layout = Layout::comma;
};

// Derives from Doctor so that the repair runs against the same kit and scratch directory as the
// findings.
class Repair : public Doctor {
protected:
    Mending run(const std::string& in, Layout layout, std::string& out) {
        Options o = options(layout);
        // The repair takes two passes over the same bytes: the tally judges the file as a whole,
        // and mend then reads it again from the start with that result in hand.
        Tally before = tally_bytes(in, o);
        Mending mending;
        out.clear();
        // Hands over the whole input as one piece, then reports success through the comma
        // operator, whatever the piece function returns.
        auto read = [&](const std::function<void(std::string_view)>& piece) { return piece(in), true; };
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns a Mending.
        EXPECT_TRUE(mend(before, o, read, [&](std::string_view bytes) { out += bytes; }, mending));
        return mending;
    }
};

// Tries the ten digits until "0" + "12345678901" + digit passes the check as 13 digits, then
// returns it without the zero, as 12. Padding it must therefore give a valid identifier. An empty
// result would mean that no digit passed.
std::string valid_short_lrnid() {
    for (char d = '0'; d <= '9'; ++d)
        if (check_lrnid_digit("012345678901" + std::string(1, d), 13)) return "12345678901" + std::string(1, d);
    return "";
}

TEST_F(Repair, MendsWhatCanBeMendedAndNothingElse) {
    // A precondition of the case with LRNID 1234: it shows that a value is left alone when padding
    // does not make it valid, which proves something only if the padded form really fails the
    // check.
    ASSERT_FALSE(check_lrnid_digit("0000000001234", 13));
    const std::string r1 = record(1), r2 = record(2);
    const std::string two = lines({r1, r2});
    // RECID 5046 is the sign that this line has lost its zeros; short values on a line without it
    // are left alone. The expected record below does not name RECID, as the sample already has
    // 05046.
    const std::string marked = record(1, {{RECID, "5046"}, {INSTID, "107"}, {EMPCIR, "1"}, {SALARY, "0"}});
    const std::string padded = record(1, {{INSTID, "0107"}, {EMPCIR, "01"}, {SALARY, "000000"}});
    const std::string lrnid = valid_short_lrnid();
    const RepairCase cases[] = {
        // Mended.
        {"utf-8 mark", "\xEF\xBB\xBF" + two, two, {"the byte-order mark (UTF-8) taken off"}},
        {"utf-16 with a mark", "\xFF\xFE" + wide(two, 2, false), two,
         {"written as plain ASCII text instead of UTF-16 (little-endian)"}},
        {"utf-16 be", wide(two, 2, true), two, {"written as plain ASCII text instead of UTF-16 (big-endian)"}},
        {"utf-32", wide(two, 4, false), two, {"written as plain ASCII text instead of UTF-32 (little-endian)"}},
        {"CR alone", lines({r1, r2}, "\r"), lines({r1, r2}, "\r\n"), {"line ends made CR LF"}},
        {"CR LF and LF", r1 + "\r\n" + r2 + "\n", lines({r1, r2}, "\r\n"), {"line ends made CR LF"}},
        {"rows after the last record", lines({r1, r2, std::string(64, ','), "", ",, ,\"\","}), two,
         {"rows removed after the last record (blank, or separators only)"}},
        {"lost zeros", lines({marked, record(2, {{RECID, "5046"}, {TYPEQUAL, "7"}, {SIC2007, "\"111\""}})}),
         lines({padded, record(2, {{TYPEQUAL, "07"}, {SIC2007, "\"0111\""}})}),
         {"leading zeros put back in RECID", "leading zeros put back in INSTID", "leading zeros put back in EMPCIR",
          "leading zeros put back in SALARY", "leading zeros put back in TYPEQUAL", "leading zeros put back in SIC2007"}},
        {"a student identifier", lines({record(1, {{RECID, "5046"}, {LRNID, lrnid}})}),
         lines({record(1, {{LRNID, "0" + lrnid}})}),
         {"leading zeros put back in RECID", "leading zeros put back in LRNID"}},
        {"lost zeros, fixed-length", lines({fixed_record(1, {{RECID, "5046"}, {SALARY, "26000"}})}),
         lines({fixed_record(1)}), {"leading zeros put back in RECID", "leading zeros put back in SALARY"},
         Layout::fixed},
        // Left as they are.
        {"no mark, no change", two, "", {}},
        {"a mark's bytes inside a value", lines({record(1, {{EMPNAME, "\xEF\xBB\xBFNorthgate"}})}), "", {}},
        {"utf-16 that is not ASCII", "\xFF\xFE" + wide(two, 2, false) + std::string("\xE9\0", 2), "", {}},
        {"LF only", two, "", {}},
        {"CR LF only, with doubled CRs", lines({r1, r2}, "\r\r\n"), "", {}},
        {"rows of separators before a record", lines({r1, std::string(64, ','), "", r2}), "", {}},
        {"short values in a file without the mark", lines({record(1, {{EMPCIR, "1"}, {SALARY, "25500"}})}), "", {}},
        {"short values on a line without the mark",
         lines({record(1, {{RECID, "5046"}}), record(2, {{EMPCIR, "1"}, {SALARY, "25500"}})}),
         lines({r1, record(2, {{EMPCIR, "1"}, {SALARY, "25500"}})}), {"leading zeros put back in RECID"}},
        {"padded values that are not valid",
         lines({record(1, {{RECID, "5046"}, {EMPCIR, "4"}, {SOCTRAK, "2132"}, {LRNID, "1234"}})}),
         lines({record(1, {{EMPCIR, "4"}, {SOCTRAK, "2132"}, {LRNID, "1234"}})}), {"leading zeros put back in RECID"}},
        {"values that are not digits only or valid as they stand",
         lines({record(1, {{RECID, "5046"}, {SALARY, "2600O"}, {EMPCIR, " 1"}, {TYPEQUAL, "3"}, {LOCEMP, "1002"}})}),
         lines({record(1, {{SALARY, "2600O"}, {EMPCIR, " 1"}, {TYPEQUAL, "3"}, {LOCEMP, "1002"}})}),
         {"leading zeros put back in RECID"}},
        {"a line whose fields are shifted", lines({record(1, {{RECID, "5046"}, {MAKEDO, "Bridges, tunnels"}})}), "",
         {}},
        {"accents, semicolons, quotes, a header",
         lines({"RECID,INSTID,LRNID" + std::string(62, ','), record(1, {{EMPNAME, "Soci\xC3\xA9t\xC3\xA9"}}),
                record(2, {{RECID, "5046"}}, ';'), record(3, {{EMPNAME, "\"The \"\"Red\"\" Lion\""}})}),
         "", {}},
    };
    for (const RepairCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        Mending m = run(c.in, c.layout, out);
        // An empty expectation stands for the input itself, so this table cannot describe a case
        // whose output should be an empty file.
        EXPECT_EQ(out, c.out.empty() ? c.in : c.out);
        std::vector<std::string> changes;
        for (const Change& change : m.changes) changes.push_back(change.what);
        EXPECT_EQ(changes, c.changes);
    }
}

// The changes are told with their count and their first lines.
TEST_F(Repair, TellsWhereItChanged) {
    std::vector<std::string> in;
    // Each record has a lost zero and ends in a CR alone, so both kinds of change apply to all
    // eight lines.
    for (unsigned n = 1; n <= 8; ++n) in.push_back(record(n, {{RECID, "5046"}}));
    std::string out;
    Mending m = run(lines(in, "\r"), Layout::comma, out);
    ASSERT_EQ(m.changes.size(), 2u);
    EXPECT_EQ(m.changes[0].where.count, 8u);
    EXPECT_EQ(m.changes[1].where.count, 8u);
    EXPECT_EQ(m.changes[1].where.first.front().text, "5046 to 05046");
    EXPECT_EQ(m.changes[1].where.first.back().line, 5u);
    // The mending carries a tally of what it wrote, and diagnosing that must find no problem left.
    Diagnosis after = diagnosis_of(m.after);
    EXPECT_EQ(after.problems(), 0u) << render_text(after, "out.csv");
}

// The command refuses to write over the file it mends or a file of the kit, whatever
// the path that names it, and a repair that fails leaves no file behind.
TEST_F(Repair, NeverWritesOverItsInputOrTheKit) {
    const fs::path root = scratch_.root();
    // The data has something to mend, so a run that wrongly went ahead would alter the file and be
    // noticed.
    const std::string data = lines({record(1, {{RECID, "5046"}})});
    ScratchDir::write(root / "in.csv", data);
    const std::string kit_list = ScratchDir::read(root / "kit" / "05046va.csv");
    // Covers the input under its own name and by a roundabout path, a kit file, a directory as
    // output, a kit or an input that does not exist, a missing output name and an unknown switch.
    std::vector<std::vector<std::string>> refused = {
        {"in.csv", "in.csv"},
        {"in.csv", "./kit/../in.csv"},
        {"in.csv", "kit/05046va.csv", "--kit", "kit"},
        {"in.csv", "kit"},
        {"in.csv", "out.csv", "--kit", "no-such-dir"},
        {"no-such.csv", "out.csv"},
        {"in.csv"},
        {"in.csv", "out.csv", "-x"},
    };
    // A hard link is the same file under an unrelated name, which comparing paths cannot show. The
    // error code form does not throw, so where links cannot be made the case is just left out.
    std::error_code ec;
    fs::create_hard_link(root / "in.csv", root / "linked.csv", ec);
    if (!ec) refused.push_back({"in.csv", "linked.csv"});
#ifdef KAVLO_TEST_FIFOS
    // Neither read (it would hold the command) nor replaced by a file.
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
    refused.push_back({"in.csv", "fifo"});
    refused.push_back({"fifo", "out.csv"});
#endif
    // Gives the refused runs that name out.csv something to destroy: neither an emptied nor a
    // replaced file would pass the check in the loop.
    ScratchDir::write(root / "out.csv", "what was there");
    for (const auto& args : refused) {
        SCOPED_TRACE(args.back());
        EXPECT_EQ(repair_command(args), 2);
        EXPECT_EQ(ScratchDir::read(root / "in.csv"), data);
        EXPECT_EQ(ScratchDir::read(root / "kit" / "05046va.csv"), kit_list);
        EXPECT_EQ(ScratchDir::read(root / "out.csv"), "what was there");
    }
    // A dry run succeeds but must leave the old content in place; the real run after it may
    // replace it, since out.csv is neither the input nor part of the kit.
    EXPECT_EQ(repair_command({"in.csv", "out.csv", "--dry-run"}), 0);
    EXPECT_EQ(ScratchDir::read(root / "out.csv"), "what was there");
    EXPECT_EQ(repair_command({"in.csv", "out.csv", "--kit", "kit"}), 0);
    EXPECT_EQ(ScratchDir::read(root / "out.csv"), lines({record(1)}));
    // The output's directory does not exist, so this run fails at writing, not at the checks on
    // its arguments. The listing below then shows whether it left anything behind.
    EXPECT_EQ(repair_command({"in.csv", "missing-dir/out.csv"}), 2);
    // No temporary file is left behind.
    std::vector<std::string> left;
    // The link and the FIFO exist only on some platforms, so they are skipped to keep one expected
    // list for all.
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename() != "linked.csv" && entry.path().filename() != "fifo")
            left.push_back(entry.path().filename().string());
    // Directory entries come in no fixed order, so they are sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"in.csv", "kit", "out.csv"}));
#ifdef KAVLO_TEST_FIFOS
    // A file written in its place would have the same name, so the type is checked as well.
    EXPECT_TRUE(fs::is_fifo(root / "fifo"));
#endif
}

// Status 0 means no problem, 1 that at least one was found, and 2 that the command could not do
// its work: a missing file or kit, or a switch it does not take. The same clean file gives 1 with
// -tf, because it is comma-separated and not fixed-length.
TEST_F(Doctor, CommandStatusTellsWhetherAnythingWasFound) {
    const fs::path root = scratch_.root();
    ScratchDir::write(root / "clean.csv", lines({record(1), record(2)}));
    ScratchDir::write(root / "zeros.csv", lines({record(1, {{RECID, "5046"}})}));
    EXPECT_EQ(doctor_command({"clean.csv", "--kit", "kit"}), 0);
    EXPECT_EQ(doctor_command({"zeros.csv", "--kit", "kit"}), 1);
    EXPECT_EQ(doctor_command({"clean.csv", "-tf"}), 1);
    EXPECT_EQ(doctor_command({"no-such.csv"}), 2);
    EXPECT_EQ(doctor_command({"clean.csv", "-q"}), 2);
    EXPECT_EQ(doctor_command({"clean.csv", "--kit", "no-such-dir"}), 2);
}

}  // namespace
}  // namespace kavlo::doctor
