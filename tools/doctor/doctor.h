// First aid for exported data files: what a spreadsheet (or an editor) did to a data
// file, said in the person's terms, with the fix in the words of the spreadsheets
// people use. `kavlo-kit doctor` prints it, `kavlo-kit repair` mends the part that can
// be mended without guessing, and the report can show the same findings.
//
// The diagnosis reads a data file once, a megabyte at a time, in linear time; its
// memory grows only with the number of distinct record keys (a line longer than a
// megabyte is looked at in its first megabyte only). It validates no rule. What it
// looks at:
//   - the encoding: a byte-order mark, UTF-16 or UTF-32 text, characters that are not
//     ASCII (UTF-8 or single-byte), control characters;
//   - the line ends: CR LF, LF, CR alone, mixed, none after the last line; blank lines
//     and rows that hold only separators;
//   - the separator, from the lines' column counts; lines of more or fewer than 65
//     columns (in fixed-length input, lines of another length than 292);
//   - a header row, the same LRNID on several lines, quotes the program cannot read;
//   - lost leading zeros: digits-only values shorter than their field that are valid
//     for the field once padded with zeros (by the kit's lists, or the digit pattern
//     of RECID, LRNID and SALARY).
//
// Using it from another tool (the report, say), which links the CMake target
// kavlo_doctor (it brings kavlo_core, whose field table, splitter and value checks it
// reads, and kavlo_tool_files, through which it reads and writes files):
//
//   kavlo::doctor::KitLists kit;
//   kit.load(kit_dir);                          // optional: without it only RECID,
//   kavlo::doctor::Options options;             // LRNID and SALARY are checked for
//   options.layout = Layout::comma;             // lost zeros
//   options.kit = &kit;
//   std::optional<Diagnosis> d = diagnose_file(path, options);   // nullopt: unreadable
//   // (or PieceDiagnosis, handed the file's bytes by a caller that reads them itself)
//   for (const Finding& f : d->findings) ... f.title, f.details, f.effect, f.fix ...
//   for (Remedy r : remedies_of(d->findings)) ... remedy_steps(r) ...
//
// and, where only an error file is at hand, the same checks asked of what it shows:
//
//   ErrorFileSigns signs(options);
//   signs.value(line, field_index, value);            // each error line's <value>
//   signs.structure_error(line, message);             // each data structure error's
//   std::vector<Finding> findings = signs.findings(); // message, as the file gives it
//
// structure_error reads an "Illegal character (c) ... Line n at position p." message
// itself; illegal_character is there for a caller that has taken one apart already.
//
// Everything here is plain data and functions: no global state, nothing printed.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/settings.h"
#include "input/field_table.h"

namespace kavlo::doctor {

// How the program is told to read the file: -tc (the default), -tt, -tf.
enum class Layout { comma, tab, fixed };
// The layout a switch chooses, in either case as the program takes it; nullopt for
// any other argument.
std::optional<Layout> layout_switch(std::string_view arg);

// The valid-entry lists of a kit's 05046va.csv, read line by line as the program reads
// them (the same splitter, the same field names).
class KitLists {
public:
    // False, leaving the lists empty, when dir/05046va.csv cannot be read.
    bool load(const std::filesystem::path& dir);
    bool loaded() const { return loaded_; }
    // The field's rules look its value up in its own list (the kit has codes for it).
    bool has_list(unsigned field) const { return !codes_[field].empty(); }
    // The code is valid for the field by its list; INSTPROV also takes INSTID's codes.
    bool listed(unsigned field, std::string_view code) const;

private:
    std::array<std::unordered_set<std::string>, FIELD_COUNT> codes_;
    bool loaded_ = false;
};

struct Options {
    Layout layout = Layout::comma;
    const KitLists* kit = nullptr;  // null or not loaded: no list is consulted; it must outlive its users
};

// What a finding is about. Each kind is found, worded and tested once.
enum class Kind {
    empty_file,
    byte_order_mark,      // UTF-8, UTF-16 or UTF-32 mark before the first record
    wide_text,            // UTF-16 or UTF-32 without a mark
    utf8_characters,      // characters that are not ASCII, as UTF-8
    single_byte_characters,  // bytes above 0x7F that are not UTF-8 (Windows-1252, Latin-1)
    control_characters,   // tabs in comma-separated or fixed-length input, NUL and the like
    cr_line_ends,         // lines that end with a carriage return alone
    mixed_line_ends,      // CR LF and LF in one file (a note)
    no_final_line_end,    // the last line has no line end (a note)
    blank_lines,
    separator_rows,       // rows of separators only
    separator,            // semicolons or tabs instead of commas, or another layout
    column_count,         // lines of more or fewer than 65 columns, or not 292 characters
    long_lines,           // longer than the program reads at once
    header_row,
    duplicate_key,        // the same LRNID on several lines
    doubled_quotes,
    misplaced_quotes,     // a closing quote followed by more text, or a quote never closed
    quoted_tab_values,    // tab-separated values in quotes, which the program keeps
    lost_zeros,
};

// A fix spelt out once for LibreOffice Calc and for Excel (remedy_steps).
enum class Remedy { import_as_text, save_as_csv };

struct Finding {
    Kind kind;
    bool note = false;                 // harmless to the program: told, not counted
    std::string title;                 // one line: what was found
    std::vector<std::string> details;  // lines, fields, values, counts
    std::string effect;                // what the program does with it
    std::string fix;                   // what to do, naming `kavlo-kit repair` where it helps
    std::vector<Remedy> remedies;      // the step-by-step fixes the fix refers to
};

struct Diagnosis {
    std::uint64_t lines = 0;           // lines as an editor shows them (CR alone ends one)
    std::string read_as;               // "comma-separated", "separated by semicolons", ...
    std::string line_ends;             // "LF", "CR LF", "CR", "mixed", "none" (one line)
    std::vector<Finding> findings;     // in the order a person should deal with them
    // The findings that are not notes.
    unsigned problems() const;
};

// The diagnosis of a data file's bytes, or of the file at path (nullopt when it cannot
// be opened or read).
Diagnosis diagnose_bytes(std::string_view bytes, const Options& options);
std::optional<Diagnosis> diagnose_file(const std::filesystem::path& path, const Options& options);

class Tally;
class FileScan;

// The same of a file that the caller reads for its own ends too (the report counts its
// lines) and hands over a piece at a time, in order, the pieces of any size.
class PieceDiagnosis {
public:
    explicit PieceDiagnosis(const Options& options);
    ~PieceDiagnosis();
    PieceDiagnosis(const PieceDiagnosis&) = delete;
    PieceDiagnosis& operator=(const PieceDiagnosis&) = delete;

    void bytes(std::string_view piece);
    // After the last piece; once.
    Diagnosis finish();

private:
    std::unique_ptr<Tally> tally_;
    std::unique_ptr<FileScan> scan_;
    std::string head_;  // the first bytes, until there are enough to tell the encoding
    bool started_ = false;
};

// The remedies the findings refer to, each once, in the order first referred to.
std::vector<Remedy> remedies_of(const std::vector<Finding>& findings);

struct RemedySteps {
    std::string title;        // "How to import every column as text"
    std::string calc;         // LibreOffice Calc, in its menus' words
    std::string excel;        // Excel, in its menus' words
};
RemedySteps remedy_steps(Remedy remedy);

// The doctor's console text: a heading and the remarks under it, each finding with
// its fix, the remedies' steps, and the one-line summary last. Lines end with "\n".
std::string render_text(const Diagnosis& diagnosis, std::string_view file_name,
                        const std::vector<std::string>& remarks = {});
// The one-line summary alone (the last line of render_text, without its "\n").
std::string summary_line(const Diagnosis& diagnosis, std::string_view file_name);

// The signs that an error file shows of what happened to its data file, asked of the
// same checks. Feed it what the error file holds, in file order; then ask for the
// findings. Lines are the error file's record numbers, fields 0-based indices.
class ErrorFileSigns {
public:
    explicit ErrorFileSigns(const Options& options);
    ~ErrorFileSigns();
    ErrorFileSigns(const ErrorFileSigns&) = delete;
    ErrorFileSigns& operator=(const ErrorFileSigns&) = delete;

    // A field value an error line shows (between < and >): lost zeros (RECID 5046,
    // INSTID of three digits, ...).
    void value(std::uint64_t line, unsigned field, std::string_view value);
    // "Illegal character (c) in Data File, Line n at position p.": a byte-order mark
    // at line 1 position 1, a UTF-8 lead byte, another byte above 0x7F, a carriage
    // return, a tab.
    void illegal_character(std::uint64_t line, unsigned position, unsigned char byte);
    // The message of a data structure error: a misplaced quote (most often a doubled
    // one), a line of one field (another separator), a zero-length line.
    void structure_error(std::uint64_t line, std::string_view message);

    std::vector<Finding> findings() const;

private:
    Options options_;
    std::unique_ptr<Tally> tally_;
    std::uint64_t last_line_ = 0;
    bool line_marked_ = false;  // the current line's RECID reads 5046
};

}  // namespace kavlo::doctor
