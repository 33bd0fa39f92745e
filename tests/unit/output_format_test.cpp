// The error lines and the record output are built by hand, piece by piece; each must
// be byte for byte what its printf format (named above its writer) would write. The
// lines are written through the real writers into files and compared with
// std::snprintf of those formats over the edge values of every piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "common/platform.h"
#include "common/settings.h"
#include "engine/error_output.h"
#include "input/field_table.h"
#include "unit/scratch_dir.h"
#include "unit/support.h"

namespace kavlo {
namespace {

using test::ScratchDir;

// The attribute has its own declaration because GNU-style attributes are not accepted after the
// parameter list of a definition. Its numbers are the positions of the format and of the first
// argument to check against it.
std::string format(const char* format, ...) KAVLO_PRINTF_FORMAT(1, 2);
// Formats twice: the first pass only measures, the second writes into a string of that size, so
// there is no limit on the length of an expected line.
std::string format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs a copy taken before it.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // The extra byte is for the NUL that vsnprintf writes; the resize below takes it off again.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// What a file written in text mode on the collection's home platform holds.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A '\r' already in front of the '\n' makes no difference: "x\r\n" becomes "x\r\r\n", as
        // text mode would write it.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string printable(const std::string& text) {
    std::string out;
    // The bytes are taken as unsigned so that 0xFF shows as \xff; a negative char would be widened
    // to int and print as \xffffffff.
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else out += format("\\x%02x", c);
    }
    return out;
}

// One expected piece of a file, with what produced it.
struct Piece {
    // The exact bytes expected in the file, with line ends already as "\r\n".
    std::string text;
    std::string what;
};

// The file must be the pieces in order; the first piece that differs is reported.
void expect_pieces(const std::string& file, const std::vector<Piece>& pieces, const char* name) {
    // Offset of the current piece. It moves only past pieces that matched in full, so it cannot
    // pass the end of the file, where compare and substr would throw.
    std::size_t at = 0;
    for (const Piece& piece : pieces) {
        // Near the end of the file compare takes only the bytes that are left, so a file cut short
        // differs from its piece instead of reading beyond the end.
        if (file.compare(at, piece.text.size(), piece.text) != 0) {
            ADD_FAILURE() << name << ": " << piece.what << "\n  expected <" << printable(piece.text)
                          << ">\n  written  <" << printable(file.substr(at, piece.text.size() + 8)) << ">";
            // One wrong length shifts everything after it, so going on would only bury the first
            // difference under thousands of others.
            return;
        }
        at += piece.text.size();
    }
    EXPECT_EQ(at, file.size()) << name << ": more written than expected";
}

// ---- Plain writes and the file's line ends.

TEST(OutputFormat, PlainWritesKeepTheirBytesAndTranslateLineEnds) {
    ScratchDir dir("format");
    OutputFile out;
    ASSERT_TRUE(out.open("helpers.txt"));
    std::vector<Piece> pieces;
    // The texts with % conversions show that put copies its argument and does not use it as a
    // format; the long ones show that length does not matter.
    const std::string texts[] = {"", "a", "%s", "%n%d%%", "%-8s%08lu", "\t\r\x80\xff\"\\", std::string(40, 'x'),
                                 std::string(127, 'v'), std::string(40000, 'w')};
    for (const std::string& text : texts) {
        out.put(text);
        pieces.push_back({format("%s", text.c_str()), "put(<" + printable(text).substr(0, 20) + ">)"});
    }
    // Line ends are tried by three routes: inside a string, by newline() and as a single
    // character. Together they make four, each written as "\r\n".
    out.put("a\nb\n");
    out.newline();
    out.put('\n');
    pieces.push_back({"a\r\nb\r\n\r\n\r\n", "line ends"});
    // The file is closed before failed() is asked and before it is read back, so that the last
    // writes are covered by both checks.
    out.close();
    EXPECT_FALSE(out.failed());
    expect_pieces(ScratchDir::read("helpers.txt"), pieces, "helpers.txt");
}

// The fixed-width conversions built in place by a LineBuilder, in lines short and far
// longer than its room and than the file's buffer, between plain writes.
TEST(OutputFormat, LineBuilderMatchesItsPrintfConversions) {
    ScratchDir dir("format");
    OutputFile out;
    ASSERT_TRUE(out.open("builder.txt"));
    std::vector<Piece> pieces;

    // The values sit on both sides of a change in digit count and of the 32-bit limit, up to the
    // 20 digits of UINT64_MAX.
    const std::uint64_t numbers[] = {0, 1, 9, 10, 999999, 1000000, 99999999, 100000000, 4294967295u,
                                     4294967296u, 10000000000000000000u, UINT64_MAX};
    for (std::uint64_t n : numbers) {
        LineBuilder line(out);
        // A width is a minimum, as in printf: 10 at width 1 is still "10", and at width 4 it is
        // "0010". Widths 21 and 40 are wider than any 64-bit number, so they always need leading
        // zeros.
        for (unsigned width : {0u, 1u, 2u, 3u, 4u, 6u, 7u, 8u, 11u, 19u, 20u, 21u, 40u}) {
            line.number(n, width);
            pieces.push_back({format("%0*llu", static_cast<int>(width), static_cast<unsigned long long>(n)),
                              format("number(%llu, %u)", static_cast<unsigned long long>(n), width)});
        }
        line.end_line();
        pieces.push_back({"\r\n", "end_line"});
    }

    const std::string texts[] = {"", "a", "%s", "%n%d%%", "\t\r\x80\xff\"\\", std::string(40, 'x'),
                                 std::string(1500, 'y')};
    for (const std::string& text : texts) {
        LineBuilder line(out);
        // All widths go into one line, left and right in turn. For the empty text that is twice
        // 48777 columns of spaces, 97554 in all, before the closing '|'. A text longer than its
        // width is not cut: 1500 characters at width 1025 stay 1500.
        for (std::size_t width : {0, 1, 2, 5, 16, 40, 41, 100, 500, 1023, 1024, 1025, 5000, 40000}) {
            line.left(text, width);
            pieces.push_back({format("%-*s", static_cast<int>(width), text.c_str()),
                              format("left(<%.20s>, %llu)", printable(text).c_str(), static_cast<unsigned long long>(width))});
            line.right(text, width);
            pieces.push_back({format("%*s", static_cast<int>(width), text.c_str()),
                              format("right(<%.20s>, %llu)", printable(text).c_str(), static_cast<unsigned long long>(width))});
        }
        line.text(text).character('|');
        pieces.push_back({text + "|", "text(<" + printable(text).substr(0, 20) + ">)"});
    }

    // The counts step over 1024 and 32768 by one on either side, where an error at a boundary
    // would lose or repeat a character.
    for (std::size_t count : {0, 1, 1023, 1024, 1025, 32767, 32768, 32769, 100000}) {
        {
            // The inner block ends the builder's life before the comma is put straight into the
            // file; the expected piece has the comma after the whole run.
            LineBuilder line(out);
            line.character('.').repeated('#', count);
        }
        out.put(",");
        pieces.push_back({std::string(".").append(count, '#').append(","),
                          format("repeated('#', %llu)", static_cast<unsigned long long>(count))});
    }

    {
        // Here the line ends inside the text are translated too. The empty text adds nothing, and
        // the '\r' of "x\r\n" is kept, which gives "x\r\r\n" before the final "\r\n".
        LineBuilder line(out);
        line.translated("a\nb").translated("\n").translated("").translated("x\r\n").end_line();
    }
    pieces.push_back({"a\r\nb\r\nx\r\r\n\r\n", "translated"});
    out.close();
    EXPECT_FALSE(out.failed());
    expect_pieces(ScratchDir::read("builder.txt"), pieces, "builder.txt");

    // A file that is not open takes a line and writes nothing.
    OutputFile closed;
    {
        LineBuilder line(closed);
        line.text("dropped").repeated(' ', 5000).number(7, 3).end_line();
    }
    // Writing to a file that was never opened does not count as a failure, and the dropped line
    // must not turn up once the same object is opened.
    EXPECT_FALSE(closed.failed());
    ASSERT_TRUE(closed.open("later.txt"));
    // The builder is a temporary that ends with this statement, so its line is handed over before
    // close.
    LineBuilder(closed).text("kept").end_line();
    closed.close();
    EXPECT_EQ(ScratchDir::read("later.txt"), "kept\r\n");
}

// ---- The error lines.

const char* const FILLER = "    ";  // each of the two filler columns

// 05046.bin with a few texts: one with printf's specials, one of the full 32 bytes,
// an empty one, one with line ends, rule 0; 33330 and the widest rule number have none.
const std::map<std::uint32_t, std::string> SHORT_TEXTS = {
    {33326, "%s%n%d%% <'\"\\ >"},
    {33327, "Thirty-two characters, no NUL!!!"},
    {33328, ""},
    {33329, "Short\nline\r\n"},
    {0, "Rule zero"},
};

// Most significant byte first, whatever the machine's own order: 33326 is 0x822E and gives the
// bytes 00 00 82 2E.
std::string big_endian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Writes the count, then all rule numbers, then all texts in slots of 32 bytes. Both loops walk
// the same map, so a rule and its text have the same position, and the rules come out in ascending
// order. Five entries make 4 + 20 + 160 = 184 bytes.
void write_short_texts(const char* name) {
    std::string bytes = big_endian(static_cast<std::uint32_t>(SHORT_TEXTS.size()));
    for (const auto& [rule, text] : SHORT_TEXTS) bytes += big_endian(rule);
    // A text must not exceed 32 bytes, or the unsigned subtraction would wrap round. One of
    // exactly 32 gets no NUL at all, so its reader has to stop at the slot's end.
    for (const auto& [rule, text] : SHORT_TEXTS) bytes += text + std::string(32 - text.size(), '\0');
    ScratchDir::write(name, bytes);
}

// The short text an error line shows: none without -x; with it the file's text, or
// (outside automated mode) a fallback naming the rule.
std::string short_text(const Settings& settings, std::uint32_t rule) {
    if (!settings.explain) return "";
    // A rule listed with an empty text, such as 33328, counts as found and shows nothing; only an
    // unlisted one gets the fallback. That names the rule in hexadecimal: 33330 gives "No error
    // for 00008232".
    auto found = SHORT_TEXTS.find(rule);
    if (found != SHORT_TEXTS.end()) return found->second;
    return settings.automated ? "" : format("No error for %08lx", static_cast<unsigned long>(rule));
}

// The edge values of every piece of a line.
const std::uint32_t LINES[] = {0, 1, 7, 99999999, 100000000, 4294967295u};
// The key column is 16 wide: the key of 15 needs one space, the one made of conversions fills it
// exactly, and the one of 17 runs over and pushes the rest of the line along.
const std::vector<std::string> KEYS = {
    "", "1234567890128", std::string(15, 'k'), "%n%s%%%%%d%x%p%l", std::string(17, 'K'), "XX12%s"};
const unsigned FIELDS[] = {RECID, MODSTUDY, PREVCAT1, SIC2007};  // names of 5, 8, 8 and 7 characters
const std::uint32_t RULES[] = {0, 33326, 33327, 33328, 33329, 33330, 4294967295u};
// 9 and 99 lie on either side of 10, where a warning becomes an error; 0 has a case of its own in
// automated mode, and the largest value overruns its four digits.
const std::uint32_t SEVERITIES[] = {0, 9, 99, 4294967295u};
// The lengths from 39 to 42 surround the 40-column padding and the cut after 41 characters; those
// from 99 to 101 surround the 100 columns of the database form.
const std::vector<std::string> VALUES = {
    "", "1", "%s%n%%", "a\tb\\\"'\r\x80\xff,<>", std::string(39, 'a'), std::string(40, 'b'), std::string(41, 'c'),
    std::string(42, 'd'), std::string(99, 'e'), std::string(100, 'f'), std::string(101, 'g'),
    std::string(126, '%'), std::string(127, 'h')};
// 499, 500 and 501 surround the 500-column message of the fixed text form; 600 shows that a longer
// message is not cut.
const std::vector<std::string> MESSAGES = {
    "", "This field must contain a valid code as detailed in the coding manual.", "%s%n%d%%\"",
    std::string(499, 'm'), std::string(500, 'n'), std::string(501, 'o'), std::string(600, 'p')};

struct Edge {
    ReportedOutcome outcome;
    std::string what;
};

// Every line number, key, rule and severity together, each with a value, a field and
// a message in turn.
std::vector<Edge> edge_outcomes() {
    // The loops give 6 lines x 6 keys x 7 rules x 4 severities x 13 values = 13104 outcomes.
    std::vector<Edge> edges;
    std::size_t n = 0;
    for (std::uint32_t line : LINES)
        for (const std::string& key : KEYS)
            for (std::uint32_t rule : RULES)
                for (std::uint32_t severity : SEVERITIES)
                    for (const std::string& value : VALUES) {
                        // n runs on through all the loops. As 13 values share no factor with the 4
                        // fields or the 7 messages, every value comes to meet all 28 pairs of
                        // field and message, without two more loops.
                        const unsigned field = FIELDS[n % std::size(FIELDS)];
                        const std::string& message = MESSAGES[n % MESSAGES.size()];
                        ++n;
                        // The message is passed as a pointer into MESSAGES, which lasts for the
                        // whole run, so it stays valid after this function returns. A pointer into
                        // a local string would not.
                        edges.push_back({{line, key, field, rule, severity, value, message.c_str()},
                                         format("line %lu, key <%s>, field %s, rule %u, severity %u, value of %llu "
                                                "<%s>, message of %llu",
                                                static_cast<unsigned long>(line), key.c_str(),
                                                field_table[field].name, rule, severity,
                                                static_cast<unsigned long long>(value.size()), printable(value).c_str(),
                                                static_cast<unsigned long long>(message.size()))});
                    }
    return edges;
}

// An outcome in the types that the printf formats expect: unsigned long for %lu, and owned,
// NUL-terminated strings for %s.
struct Fields {
    unsigned long line;
    std::string key;
    unsigned number;
    const char* name;
    unsigned rule;
    unsigned severity;
    std::string value;
    const char* message;
};

// field_index is a position in field_table; the number and name that a line prints are both looked
// up there.
Fields fields_of(const ReportedOutcome& o) {
    return {o.line, std::string(o.key), field_table[o.field_index].number, field_table[o.field_index].name,
            o.rule, o.severity, std::string(o.value), o.message};
}

// The short text has no width, so an empty one leaves two spaces before the '<'. Line ends are
// plain '\n' here, and the tests pass the whole line through crlf, which also translates those
// inside a short text.
std::string default_line(const Settings& settings, const Fields& f) {
    return format("%08lu %-16s %03u %-8s %06u %04u %s <%s>        %s        %s\n", f.line, f.key.c_str(), f.number,
                  f.name, f.rule, f.severity, short_text(settings, f.rule).c_str(), f.value.c_str(), FILLER, FILLER);
}

// Differs from the default form only in padding the value on the left inside its brackets: "1"
// follows 99 spaces, and a value of 101 characters overruns.
std::string database_line(const Settings& settings, const Fields& f) {
    return format("%08lu %-16s %03u %-8s %06u %04u %s <%100s>        %s        %s\n", f.line, f.key.c_str(),
                  f.number, f.name, f.rule, f.severity, short_text(settings, f.rule).c_str(), f.value.c_str(), FILLER,
                  FILLER);
}

// Has the constant 46 between key and field number, and single spaces rather than eight around the
// fillers.
std::string raw_line(const Settings& settings, const Fields& f) {
    return format("%08lu %-16s %02u %03u %-8s %06u %04u %s <%s> %s %s\n", f.line, f.key.c_str(), 46u, f.number,
                  f.name, f.rule, f.severity, short_text(settings, f.rule).c_str(), f.value.c_str(), FILLER, FILLER);
}

// The cut is made before the brackets are added: 41 characters are kept whole and give 43, while
// 42 become the first 41 and "...", 46 in all. Both are wider than the 40 columns of the fixed
// text form, which pads but does not cut.
std::string bracketed(const std::string& value) {
    const bool cut = value.size() > 41;
    return format("<%.*s%s>", static_cast<int>(std::min<std::size_t>(value.size(), 41)), value.c_str(),
                  cut ? "..." : "");
}

// The settings are unnamed because this form shows no short text; the parameter remains so that
// the function fits LineFormat.
std::string fixed_text_line(const Settings&, const Fields& f) {
    return format("%08lu %-16s %03u %-8s %06u %04u %-40s %-500s\n", f.line, f.key.c_str(), f.number, f.name, f.rule,
                  f.severity, bracketed(f.value).c_str(), f.message);
}

std::string comma_text_line(const Settings&, const Fields& f) {
    return format("%08lu,\"%-s\",%03u,%-s,%06u,%04u,\"%-s\",\"%-s\"\n", f.line, f.key.c_str(), f.number, f.name,
                  f.rule, f.severity, bracketed(f.value).c_str(), f.message);
}

// No separators stand between the pieces, so a reader depends on the widths: batch 12 is
// "00000000012". The value is neither bracketed nor cut, and there is no short text even with
// explain set.
std::string automated_stream_line(const Settings& settings, const Fields& f) {
    return format("%011lu%011lu%-16s%03u%-8s%06u%04u%-40s\n", static_cast<unsigned long>(settings.batch_number),
                  f.line, f.key.c_str(), f.number, f.name, f.rule, f.severity, f.value.c_str());
}

// The run's error output over a scratch directory, every file of the mode open.
class Writers {
public:
    explicit Writers(const Settings& settings) {
        kit.settings = settings;
        write_short_texts("05046.bin");
        // The texts are loaded only when lines will show them. Whatever opening and loading print
        // to standard output is captured and dropped, to keep it out of the test's own output.
        if (kit.settings.explain) {
            testing::internal::CaptureStdout();
            EXPECT_TRUE(kit.refs.short_texts.open("05046.bin"));
            kit.refs.short_texts.load(kit.settings);
            testing::internal::GetCapturedStdout();
        }
        // The first element spells out std::pair because the list's type is deduced from it; the
        // braced elements after it have none of their own.
        for (auto [file, name] : {std::pair{&out.error_file, "err.txt"}, {&out.errors, "errors.txt"},
                                  {&out.warnings, "warnings.txt"}, {&out.record_output, "record.txt"}})
            EXPECT_TRUE(file->open(name));
    }
    // Closes the file before reading it, so it may be called only after the last line for that
    // file has been written.
    std::string text(OutputFile& file, const char* name) {
        file.close();
        EXPECT_FALSE(file.failed()) << name;
        return ScratchDir::read(name);
    }

    // Members are initialised in the order they are declared, so kit and out must stay above eo,
    // which is built from them.
    test::Kit kit;
    Outputs out;
    ErrorOutput eo{kit.settings, kit.refs, out};
};

using LineFormat = std::string (*)(const Settings&, const Fields&);

// One way of running the program: the settings to make, the function that builds the expected
// line, and the test for whether an outcome gets a line at all.
struct PersonForm {
    const char* name;
    LineFormat line;
    bool database, raw, verbose, explain;
    std::uint32_t output_format;
    // Whether the form writes a line for the outcome (warning level 10).
    bool (*writes)(std::uint32_t rule, std::uint32_t severity);
};

bool always(std::uint32_t, std::uint32_t) { return true; }
// Without verbose, rule 0 and any severity below 10 leave no line: of the severities tried, 0 and
// 9 are dropped and 99 and the largest are kept.
bool reported(std::uint32_t rule, std::uint32_t severity) { return rule != 0 && severity >= 10; }

TEST(OutputFormat, PersonLinesMatchTheirPrintfFormats) {
    const PersonForm forms[] = {
        {"default -v", default_line, false, false, true, false, OUTPUT_DEFAULT, always},
        {"default -v -x", default_line, false, false, true, true, OUTPUT_DEFAULT, always},
        {"default", default_line, false, false, false, false, OUTPUT_DEFAULT, reported},
        {"default -x -ut", default_line, false, false, false, true, OUTPUT_UT, reported},
        {"database -h -v", database_line, true, false, true, false, OUTPUT_DEFAULT, always},
        {"database -h -v -x", database_line, true, false, true, true, OUTPUT_DEFAULT, always},
        {"raw -r -v", raw_line, false, true, true, false, OUTPUT_DEFAULT, always},
        {"raw -r -v -x", raw_line, false, true, true, true, OUTPUT_DEFAULT, always},
        {"fixed text -uf", fixed_text_line, false, false, false, false, OUTPUT_FIXED_TEXT, reported},
        {"comma text -uc", comma_text_line, false, false, false, false, OUTPUT_COMMA_TEXT, reported},
    };
    const std::vector<Edge> edges = edge_outcomes();
    for (const PersonForm& form : forms) {
        SCOPED_TRACE(form.name);
        ScratchDir dir("format");
        Settings settings;
        settings.database_format = form.database;
        settings.raw = form.raw;
        settings.verbose = form.verbose;
        settings.explain = form.explain;
        settings.output_format = form.output_format;
        Writers w(settings);
        std::vector<Piece> pieces;
        for (const Edge& edge : edges) {
            // Every outcome goes to the writer, including those for which no piece is expected; a
            // line written for one of them shows up as a difference in the next piece or as
            // surplus at the end.
            write_error_line(w.eo, edge.outcome, 0);
            if (form.writes(edge.outcome.rule, edge.outcome.severity))
                pieces.push_back({crlf(form.line(settings, fields_of(edge.outcome))), edge.what});
        }
        // Guards against a comparison of next to nothing. A form that writes only reported
        // outcomes should have 6 x 6 x 6 x 2 x 13 = 5616 pieces, a verbose one all 13104.
        ASSERT_GT(pieces.size(), 1000u);
        expect_pieces(w.text(w.out.error_file, "err.txt"), pieces, form.name);
    }
}

// Every outcome with a severity goes to the error stream; an error rule's also to the
// errors file and a warning rule's to the warnings file, each in the default form.
TEST(OutputFormat, AutomatedLinesMatchTheirPrintfFormats) {
    const std::vector<Edge> edges = edge_outcomes();
    for (std::uint32_t batch : {0u, 12u, 4294967295u}) {
        SCOPED_TRACE(batch);
        ScratchDir dir("format");
        Settings settings;
        settings.automated = true;
        settings.batch_number = batch;
        // Raw and the fixed text format are set on purpose although the expected lines use
        // neither: automated mode must take precedence over them. Only explain has an effect,
        // adding the short text in the errors and warnings files.
        settings.raw = settings.explain = settings.quiet = true;
        settings.output_format = OUTPUT_FIXED_TEXT;
        Writers w(settings);
        std::vector<Piece> stream, errors, warnings;
        for (const Edge& edge : edges) {
            const ReportedOutcome& o = edge.outcome;
            write_error_line(w.eo, o, 0);
            // The order of the two exits matters: severity 0 is written nowhere, while rule 0 with
            // a severity still reaches the stream but neither of the other files.
            if (o.severity == 0) continue;
            const Fields f = fields_of(o);
            stream.push_back({crlf(automated_stream_line(settings, f)), edge.what});
            if (o.rule == 0) continue;
            (o.severity >= 10 ? errors : warnings).push_back({crlf(default_line(settings, f)), edge.what});
        }
        // Only severity 9 leads to the warnings file, which should give 6 x 6 x 6 x 13 = 2808
        // lines; the check makes sure that this branch is really tried.
        ASSERT_GT(warnings.size(), 100u);
        expect_pieces(w.text(w.out.error_file, "err.txt"), stream, "error stream");
        expect_pieces(w.text(w.out.errors, "errors.txt"), errors, "errors file");
        expect_pieces(w.text(w.out.warnings, "warnings.txt"), warnings, "warnings file");
    }
}

// ---- The record output: "%07lu" and "%06lu" of the batch and line, then each field
// as "%-<width>s" of its value at its width, or its width of $ when it failed.

TEST(OutputFormat, RecordOutputMatchesItsPrintfFormats) {
    using test::csv_record;
    const std::string long_text(70, 'L');
    const std::string specials = "%s%n%%%d%p%x";
    // Each record is paired with the input format it is written in, since a comma-separated and a
    // fixed-length record have to be read differently.
    const std::vector<std::pair<std::string, std::uint32_t>> records = {
        {csv_record(), INPUT_COMMA},
        {test::fixed_record(), INPUT_FIXED},
        {csv_record({{RECID, "%n%s%"}, {INSTID, "%d"}, {LRNID, specials + "4567890"}, {MAKEDO, ""},
                     {JOBTITLE, std::string(60, 'J')}, {EMPNAME, long_text}, {LOCEMP, "AB1 2CD   EXTRA"},
                     {SALARY, "1234567"}, {SIC2007, "\t\x80"}}),
         INPUT_COMMA},
        {test::fixed_record({{MAKEDO, specials}, {EMPNAME, std::string(60, 'E')}, {LRNID, ""}}), INPUT_FIXED},
        // Illegal characters, as -y lets through; white space that ends a field is
        // trimmed from a fixed-length field whatever the characters around it.
        {test::fixed_record({{JOBTITLE, "Analyst\t"}, {EMPNAME, "Caf\xe9\v"}, {SIC2007, "62\x80"}}), INPUT_FIXED},
        {std::string(100, ','), INPUT_COMMA},
    };
    for (std::uint32_t batch : {0u, 1u, 4294967295u}) {
        SCOPED_TRACE(batch);
        ScratchDir dir("format");
        Settings settings;
        settings.automated = true;
        settings.batch_number = batch;
        Writers w(settings);
        std::vector<Piece> pieces;
        unsigned n = 0;
        for (const auto& [text, input_format] : records) {
            const test::Line line(text, input_format);
            w.kit.settings.input_format = input_format;  // as the run reads the file
            // 999999 is the last number to fit the six digits; 1000000 takes seven and shifts the
            // fields after it by one column.
            for (std::uint32_t number : {0u, 1u, 999999u, 1000000u, 4294967295u}) {
                ++n;
                std::array<bool, FIELD_COUNT> failed{};
                std::string expected;
                // Batch 0 leaves out the line number as well as the batch, so the line starts with
                // the first field.
                if (batch != 0)
                    expected = format("%07lu%06lu", static_cast<unsigned long>(batch), static_cast<unsigned long>(number));
                for (unsigned i = 0; i < FIELD_COUNT; ++i) {
                    // The failed fields move with each line: n = 1 fails fields 6, 13, 20 and so
                    // on, n = 2 fails 5, 12, 19. Over the 30 lines of a batch each field fails
                    // four or five times and is written normally in the others.
                    failed[i] = (i + n) % 7 == 0;
                    const int width = static_cast<int>(field_table[i].length);
                    // A failed field still takes its full width, so the fields after it keep their
                    // columns.
                    expected += failed[i] ? std::string(field_table[i].length, '$')
                                          : format("%-*s", width, std::string(line.value_at_width(i)).c_str());
                }
                write_record_line(w.eo, line.record(), number, failed);
                pieces.push_back({crlf(expected + "\n"), format("record %u, line %u", n, number)});
            }
        }
        // Compared once per batch, after all 30 lines, so a line that is too long or too short is
        // caught at the piece where it starts to differ.
        expect_pieces(w.text(w.out.record_output, "record.txt"), pieces, "record output");
    }
}

}  // namespace
}  // namespace kavlo
