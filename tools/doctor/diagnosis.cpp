// The diagnosis of a file (read once, a megabyte at a time), the signs of an error
// file, and the remedies' steps.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "decode.h"
#include "scan.h"
#include "text.h"

namespace kavlo::doctor {

namespace {

// The separator matters only in the comma layout; the fixed and tab layouts are named whatever
// separator the tally holds.
std::string read_as(const Tally& t) {
    switch (t.layout) {
    case Layout::fixed: return "fixed-length";
    case Layout::tab: return "tab-separated";
    case Layout::comma: break;
    }
    return t.separator == ';' ? "separated by semicolons" : t.separator == '\t' ? "separated by tabs" : "comma-separated";
}

}  // namespace

// Takes either case, so "-TF" is the same as "-tf". The casts keep a byte above 0x7F from reaching
// tolower() as a negative number, which is undefined.
std::optional<Layout> layout_switch(std::string_view arg) {
    if (arg.size() != 3 || arg[0] != '-' || std::tolower(static_cast<unsigned char>(arg[1])) != 't')
        return std::nullopt;
    switch (std::tolower(static_cast<unsigned char>(arg[2]))) {
    case 'c': return Layout::comma;
    case 'f': return Layout::fixed;
    case 't': return Layout::tab;
    default: return std::nullopt;
    }
}

unsigned Diagnosis::problems() const {
    unsigned n = 0;
    // A note adds 0 and any other finding 1; the doctor command's exit status rests on this count.
    for (const Finding& f : findings) n += !f.note;
    return n;
}

std::optional<Tally> tally_file(const std::filesystem::path& path, const Options& options) {
    Tally tally;
    FileScan reader(options, tally);
    // On a failed read the tally of the pieces so far is dropped, so a caller never gets half a
    // file's counts.
    if (!read_file(path, [&](std::string_view piece) { reader.bytes(piece); })) return std::nullopt;
    // The scan writes into tally by reference and must be finished before tally is returned.
    reader.finish();
    return tally;
}

Tally tally_bytes(std::string_view bytes, const Options& options) {
    Tally tally;
    FileScan reader(options, tally);
    // The same pieces as a file is read in, so that both roads are one.
    do {
        reader.bytes(bytes.substr(0, READ_BYTES));
        // remove_prefix() past the end is undefined, hence the min. A megabyte and a half makes
        // two pieces, exactly one megabyte makes one, and empty input makes one empty piece
        // because the test comes last, as in read_file().
        bytes.remove_prefix(std::min(bytes.size(), READ_BYTES));
    } while (!bytes.empty());
    reader.finish();
    return tally;
}

// The common last step for files, byte strings and pieces, so that equal tallies give equal
// diagnoses whichever way the data came.
Diagnosis diagnosis_of(const Tally& tally) {
    Diagnosis d;
    d.lines = tally.lines;
    d.read_as = read_as(tally);
    // Counts the sorts of line end seen, not the lines: 500 LF and a single CR LF make 2, hence
    // "mixed". With one sort the chain below finds the one that is not zero, and with no line end
    // at all it says "none".
    const unsigned kinds = (tally.lf != 0) + (tally.crlf != 0) + (tally.cr != 0);
    d.line_ends = kinds > 1 ? "mixed" : tally.lf ? "LF" : tally.crlf ? "CR LF" : tally.cr ? "CR" : "none";
    d.findings = findings_of(tally);
    return d;
}

Diagnosis diagnose_bytes(std::string_view bytes, const Options& options) {
    return diagnosis_of(tally_bytes(bytes, options));
}

std::optional<Diagnosis> diagnose_file(const std::filesystem::path& path, const Options& options) {
    std::optional<Tally> tally = tally_file(path, options);
    if (!tally) return std::nullopt;
    return diagnosis_of(*tally);
}

// The scan is given a reference to the tally, so tally_ must be declared, and thus built, before
// scan_. On the heap the tally also keeps its address for as long as the scan writes to it.
PieceDiagnosis::PieceDiagnosis(const Options& options)
    : tally_(std::make_unique<Tally>()), scan_(std::make_unique<FileScan>(options, *tally_)) {}

// Defined here because unique_ptr needs the complete types to delete what it holds.
PieceDiagnosis::~PieceDiagnosis() = default;

// The encoding is told by the first piece, so the first DETECT_BYTES are gathered
// into one, as a file's first read gives them.
void PieceDiagnosis::bytes(std::string_view piece) {
    if (started_) return scan_->bytes(piece);
    head_.append(piece);
    // Pieces of 300 and 300 bytes are held back and then scanned as one of 600; a file that never
    // reaches DETECT_BYTES waits for finish().
    if (head_.size() < DETECT_BYTES) return;
    started_ = true;
    scan_->bytes(head_);
    // Assigning a fresh string, unlike clear(), can give the memory back; the later pieces go
    // straight to the scan.
    head_ = std::string();
}

// To be called once, after the last piece: it ends the scan and then draws the findings from the
// tally.
Diagnosis PieceDiagnosis::finish() {
    if (!started_) scan_->bytes(head_);  // a short file, or an empty one as one empty piece
    started_ = true;
    scan_->finish();
    return diagnosis_of(*tally_);
}

// Each remedy is listed once, at the place where a finding first asks for it, so the steps follow
// the order of the findings.
std::vector<Remedy> remedies_of(const std::vector<Finding>& findings) {
    std::vector<Remedy> out;
    for (const Finding& f : findings)
        for (Remedy r : f.remedies)
            if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    return out;
}

// Each entry holds a title, then the steps for LibreOffice Calc, then those for Excel; the braces
// fill the fields by position, so the order must be kept. With no default case, a compiler can
// warn of a remedy added without its steps.
RemedySteps remedy_steps(Remedy remedy) {
    switch (remedy) {
    case Remedy::import_as_text:
        return {"How to import every column as text",
                "Open the file with File > Open. In the Text Import dialog choose Character set \"Unicode "
                "(UTF-8)\", Separated by: Comma (and nothing else), String delimiter \". Click the top-left "
                "corner of the table at the bottom of the dialog to select every column, choose Column type "
                "\"Text\", and press OK.",
                "Do not open the file by double-clicking it. Choose Data > From Text/CSV, pick the file, choose "
                "File Origin \"65001: Unicode (UTF-8)\" and Delimiter \"Comma\", then Transform Data. In the editor "
                "click the first column's heading, press Ctrl+A to select every column, choose Transform > Data "
                "Type > Text and Replace current, then Home > Close & Load. (In the older Text Import Wizard: "
                "Delimited, Comma, select every column in the preview, Column data format \"Text\".)"};
    case Remedy::save_as_csv:
        return {"How to save as plain comma-separated text",
                "Choose File > Save As, File type \"Text CSV (.csv)\", tick Edit filter settings, and Save; answer "
                "Use Text CSV Format!. In the Export Text File dialog choose Character set \"Unicode (UTF-8)\", "
                "Field delimiter \",\" and String delimiter \", and press OK.",
                "Choose File > Save As and the type \"CSV (Comma delimited) (*.csv)\": not \"CSV UTF-8 (Comma "
                "delimited)\", which puts a byte-order mark first, nor \"Unicode Text\", which is UTF-16 "
                "separated by tabs. Where Windows is set to a country that writes a decimal comma, Excel "
                "separates CSV with semicolons: set the list separator to a comma in Windows' region settings "
                "(Region > Additional settings > List separator), or save from LibreOffice Calc."};
    }
    return {};
}

// ---- The signs of an error file.

ErrorFileSigns::ErrorFileSigns(const Options& options) : options_(options), tally_(std::make_unique<Tally>()) {
    // Only a starting point: structure_error() changes it to fixed when a message shows that the
    // lines are of fixed length.
    tally_->layout = options.layout;
    tally_->from_error_file = true;
}

ErrorFileSigns::~ErrorFileSigns() = default;

// Expects the values of one line together and RECID ahead of the rest, because the line's mark is
// remembered only until the line number changes. A value that comes before its RECID is counted as
// unmarked.
void ErrorFileSigns::value(std::uint64_t line, unsigned field, std::string_view value) {
    // The field number indexes zeros below, so one out of range is ignored.
    if (field >= FIELD_COUNT) return;
    if (line != last_line_) {
        last_line_ = line;
        line_marked_ = false;
    }
    if (field == RECID && is_spreadsheet_mark(value) && !line_marked_) {
        // Set so that a RECID reported twice for a line counts that line once in marked_lines.
        line_marked_ = true;
        ++tally_->marked_lines;
    }
    std::optional<std::string> padded = restorable(field, value, options_.kit);
    if (!padded) return;
    ZeroTally& zeros = tally_->zeros[field];
    zeros.values.add(line, field, std::string(value) + " for " + *padded);
    // Adds 1 only on a marked line, so zeros.marked tells how many of the field's values stood on
    // such lines.
    zeros.marked += line_marked_;
}

void ErrorFileSigns::illegal_character(std::uint64_t line, unsigned position, unsigned char byte) {
    Tally& t = *tally_;
    // A byte-order mark shows in an error file as an illegal first character. Only its first byte
    // is known here, so the encoding is told from that alone; elsewhere the same bytes go through
    // the tests below.
    if (line == 1 && position == 1 && (byte == 0xEF || byte == 0xFF || byte == 0xFE)) {
        t.encoding = byte == 0xEF ? Encoding::utf8_bom : byte == 0xFF ? Encoding::utf16le_bom : Encoding::utf16be_bom;
    } else if (byte == '\r') {
        ++t.cr;
        // Positions count from 1, so position - 1 is how many characters stand before the CR: 80
        // for one at position 81.
        t.cr_lines.add(line, NO_FIELD, std::to_string(position - 1));
    } else if (byte < 0x20) {
        t.controls.add(line, NO_FIELD, control_name(byte) + " at position " + std::to_string(position));
    } else if (byte >= 0xC2 && byte <= 0xF4) {
        // C2 to F4 are the bytes that can begin a UTF-8 character of several bytes; the remaining
        // high bytes go to single_bytes below. A byte from 0x20 to 0x7F matches no branch and
        // leaves no sign.
        ++t.non_ascii_lines;
        // Each half of the byte picks a hex digit: 0xC3 gives "C" (12), then "3". The std::string
        // comes first so that + joins characters instead of adding numbers.
        t.utf8_characters.add(line, NO_FIELD, "byte 0x" + std::string(1, "0123456789ABCDEF"[byte >> 4]) +
                                                  "0123456789ABCDEF"[byte & 15] + " at position " +
                                                  std::to_string(position) + ", the first of a UTF-8 character");
    } else if (byte >= 0x80) {
        ++t.non_ascii_lines;
        t.single_bytes.add(line, NO_FIELD, single_byte_text(byte, {}).substr(0, 30) + " at position " +
                                               std::to_string(position));
    }
}

// Works back from the program's own messages to what the data file held. The messages are matched
// by their wording, so a change of wording there must be followed here; one that matches nothing
// is passed over.
void ErrorFileSigns::structure_error(std::uint64_t line, std::string_view message) {
    Tally& t = *tally_;
    unsigned long number = 0, position = 0;
    int fields = 0;
    std::string text(message);
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.erase(0, 1);
    // Must come before the general "Illegal character (" test, which would match a quote as well
    // and pass it to illegal_character(), where it leaves no sign.
    if (text.rfind("Illegal character (\") in Data File", 0) == 0) {
        t.doubled_quotes.add(line, NO_FIELD, "a misplaced quote, most often a doubled one");
    } else if (text.rfind("Illegal character (", 0) == 0 && text.size() > 21) {
        // "Illegal character (" is 19 characters long, so the byte itself is at index 19 and the
        // scan goes on from the bracket at 20. The byte stays out of sscanf()'s reach, where a
        // zero would end the text.
        const auto byte = static_cast<unsigned char>(text[19]);
        // The line comes from the message, not from the argument, and both numbers must be read
        // for the byte to count.
        if (std::sscanf(text.c_str() + 20, ") in Data File, Line %lu at position %lu", &number, &position) == 2)
            illegal_character(number, static_cast<unsigned>(position), byte);
    } else if (std::sscanf(text.c_str(), "Only %d full field(s) in Line %lu", &fields, &number) == 2 &&
               text.find("full field") != std::string::npos) {
        t.layout = Layout::fixed;  // the program says so of fixed-length lines only
        t.fewer_columns.add(line, NO_FIELD, std::to_string(fields));
    } else if (std::sscanf(text.c_str(), "Only %d fields in Line %lu", &fields, &number) == 2) {
        // A line read as a single field is kept apart from one merely short of columns: "Only 1
        // fields" goes to structure_one_field, "Only 12 fields" to fewer_columns with the text
        // "12".
        if (fields == 1) t.structure_one_field.add(line);
        else t.fewer_columns.add(line, NO_FIELD, std::to_string(fields));
    } else if (text.rfind("Zero length line", 0) == 0) {
        t.blank_lines.add(line);
    }
}

// Uses the same findings_of() as a data file's diagnosis, on the tally the three reporting methods
// have filled so far.
std::vector<Finding> ErrorFileSigns::findings() const { return findings_of(*tally_); }

}  // namespace kavlo::doctor
