// What the report shows, gathered from the error files: per run, per field, per rule
// and per record. A run is one error file, or the B.ERRORS and B.WARNINGS of one
// automated batch read together.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "doctor.h"
#include "error_file.h"
#include "first_aid.h"
#include "run_info.h"

namespace kavlo::report {

// What the page lists is bounded, so that a file of any size makes a page that opens
// in seconds; every breach is in the records table of --records-csv.
constexpr std::size_t RULE_SAMPLES = 20;        // lines shown under each rule
constexpr std::size_t RULE_LINES = 500;         // lines listed, the rest of them behind a disclosure
constexpr std::size_t TOP_RECORDS = 50;         // records with the most breaches
constexpr std::size_t UNKNOWN_SAMPLES = 20;     // line numbers of lines that fit no form
constexpr std::size_t STRUCTURE_SHOWN = 100;    // data structure errors listed (and the last)
constexpr std::size_t BLOCK_DATA_FILES = 4;     // data file names kept from the blocks

struct InputFile {
    std::string path;
    FileFormat format = FileFormat::Unknown;
    std::uint64_t lines = 0;
    std::uint64_t unknown_lines = 0;
    std::vector<std::uint64_t> unknown_first;  // the first few of them
};

struct Run {
    std::vector<InputFile> files;
    std::uint64_t errors = 0;
    std::uint64_t warnings = 0;
    std::uint64_t passes = 0;              // -v lines of fields without a breach
    std::uint64_t records_reported = 0;    // records with at least one breach
    std::uint64_t records_with_errors = 0;  // records with at least one error
    std::uint64_t records_validated = 0;   // records on any line, passes included (-v)
    std::uint64_t last_line = 0;           // the highest data line named
    // The first STRUCTURE_SHOWN blocks and, after them, the last one; every one counted.
    std::vector<StructureError> structure_errors;
    std::uint64_t structure_error_count = 0;
    std::vector<std::string> block_data_files;  // the distinct data file names blocks give
    bool no_errors_note = false;
    bool no_warnings_note = false;
    std::optional<std::uint64_t> warning_limit;  // "No of Warnings has reached %u"
    RunInfo info;                                // the run's information file
    FirstAid first_aid;                          // what probably went wrong
};

// How the run ended before the end of its data file, if it did: from the information
// file when it is of this run, else only as likely from what the error file holds.
EarlyEnd early_end(const Run& run);
// Whether the information file may be trusted for this run's counts.
bool info_of_this_run(const Run& run);

struct Sample {
    std::size_t run;
    std::uint64_t line;
    std::string key;
    std::string value;
    bool value_cut;
};

struct RuleRow {
    std::uint32_t rule = 0;
    unsigned field = 0;
    std::string name;
    std::uint32_t severity = 0;  // the last one written, as the program keeps it
    std::uint64_t count = 0;
    std::uint64_t errors = 0;
    std::string short_text;      // from the lines (-x, automated), when they carry one
    std::string message;         // from the lines of -uc and -uf
    std::vector<Sample> samples;
};

struct FieldRow {
    unsigned field = 0;
    std::string name;
    std::uint64_t errors = 0;
    std::uint64_t warnings = 0;
};

struct RecordRow {
    std::size_t run;
    std::uint64_t line;
    std::string key;
    std::uint64_t count;
    std::vector<std::uint32_t> rules;  // in the order written
};

class Report {
public:
    // The kit's valid-entry lists, which the error files' signs of lost zeros are
    // checked against (without them, only RECID's, LRNID's and SALARY's); they must
    // outlive the report.
    explicit Report(const doctor::KitLists* kit_lists = nullptr) : kit_lists_(kit_lists) {}

    // Starts a run (of which info is the information file, as read before its error
    // files); its error files are then taken in through intake().
    std::size_t add_run(RunInfo info = {});
    Run& run(std::size_t index) { return runs_[index]; }
    // The sink that takes one file's lines into run `run`.
    class Intake;
    Intake intake(std::size_t run, InputFile file);

    // Ranks rules and records, and words the error files' signs, once every file has
    // been read.
    void finish();

    const std::vector<Run>& runs() const { return runs_; }
    const std::vector<RuleRow>& rules() const { return rules_; }  // most frequent first
    const std::map<unsigned, FieldRow>& fields() const { return fields_; }
    const std::vector<RecordRow>& top_records() const { return top_records_; }
    const RuleRow* find_rule(std::uint32_t rule) const;

    std::uint64_t total_errors() const;
    std::uint64_t total_warnings() const;
    std::uint64_t total_records() const;
    std::uint64_t total_structure_errors() const;
    bool verbose() const;

private:
    // One breach, small so that a million of them cost little.
    struct Hit {
        std::uint64_t line;
        std::uint32_t rule;
        std::uint32_t key : 31;  // into the run's keys
        std::uint32_t error : 1;
    };
    struct RunState {
        std::vector<Hit> hits;
        std::vector<std::string> keys;
        std::vector<std::uint64_t> lines_seen;  // every line number, once per stretch
        std::unique_ptr<doctor::ErrorFileSigns> signs;  // of what happened to the data file
    };

    void take_outcome(std::size_t run, const Outcome& outcome);
    RuleRow& rule_row(const Outcome& outcome);
    void rank_records(std::size_t run);

    const doctor::KitLists* kit_lists_;
    std::vector<Run> runs_;
    std::vector<RunState> states_;
    std::vector<RuleRow> rules_;
    std::unordered_map<std::uint32_t, std::size_t> rule_index_;
    std::map<unsigned, FieldRow> fields_;
    std::vector<RecordRow> top_records_;
};

class Report::Intake : public ErrorFileSink {
public:
    Intake(Report& report, std::size_t run, std::size_t file) : report_(report), run_(run), file_(file) {}

    void outcome(const Outcome& outcome) override;
    void structure_error(const StructureError& block) override;
    void note(Note note, std::uint64_t value) override;
    void unknown_line(std::uint64_t file_line, std::string_view text) override;

    InputFile& file() { return report_.runs_[run_].files[file_]; }

private:
    Report& report_;
    std::size_t run_;
    std::size_t file_;
};

}  // namespace kavlo::report
