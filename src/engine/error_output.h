// The error output of every mode: column headers, error lines, the record output.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "common/output_file.h"
#include "common/settings.h"
#include "input/field_table.h"
#include "input/record.h"
#include "refdata/reference_lists.h"
#include "refdata/rule_texts.h"

namespace kavlo {

struct Outputs {
    OutputFile error_file;     // 05046.err, or standard error in automated mode
    OutputFile record_output;  // automated mode: -o
    OutputFile summary;        // automated mode: B.SUMMARY
    OutputFile errors;         // automated mode: B.ERRORS
    OutputFile warnings;       // automated mode: B.WARNINGS
};

// One validated field's outcome, as the error lines print it.
struct ReportedOutcome {
    std::uint32_t line;
    std::string_view key;      // LRNID at its width
    unsigned field_index;
    std::uint32_t rule;
    std::uint32_t severity;
    std::string_view value;    // at most 127 characters
    const char* message;       // the rule's message
};

// What the error writers read and keep: the mode, the texts, the files, and whether
// the warnings file's note has been written.
// A record's part of the start of its lines, made at its first line and kept while
// its lines are written: the record is known by its line number and where its key is.
struct RecordPart {
    std::uint32_t line = 0;      // 0 for none
    const char* key = nullptr;
    std::size_t key_length = 0;
    char text[64] = {};
    std::size_t length = 0;

    bool is_of(std::uint32_t of_line, std::string_view of_key) const {
        return line == of_line && key == of_key.data() && key_length == of_key.size();
    }
    void made(std::uint32_t of_line, std::string_view of_key, const char* end) {
        line = of_line;
        key = of_key.data();
        key_length = of_key.size();
        length = static_cast<std::size_t>(end - text);
    }
};

// The start of a line, "%08lu %-16s %03u %-8s %06u %04u ", is the same for every
// line of a record up to the field, and the same for every line of a rule after
// it.
struct LineStartCache {
    RecordPart record;           // "%08lu %-16s "
    // "%06u %04u " of each rule of the collection, made at its first line, with the
    // severity it was made for.
    struct RulePart {
        std::uint32_t severity = 0;
        bool made = false;
        char text[12] = {};
    };
    std::array<RulePart, RULE_NUMBER_SPAN> rules{};
};

struct ErrorOutput {
    const Settings& settings;
    ReferenceData& refs;
    Outputs& out;
    bool warning_note_written = false;
    LineStartCache line_start{};
    RecordPart stream_record{};  // automated mode's error stream: "%011lu%011lu%-16s"
    RecordPart comma_record{};   // -uc's lines: "%08lu,\"%-s\","
};

void write_column_header(ErrorOutput& eo);
// Called for every validated field; writes what the mode calls for, possibly nothing.
// `warnings` is the warning count before this outcome is counted.
void write_error_line(ErrorOutput& eo, const ReportedOutcome& o, std::uint32_t warnings);

// Automated mode: the record's line of the record output, each field that failed
// with an error masked.
void write_record_line(ErrorOutput& eo, const Record& record, std::uint32_t line,
                       const std::array<bool, FIELD_COUNT>& failed);

}  // namespace kavlo
