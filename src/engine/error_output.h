// The error output of every mode: column headers, error lines, the record output.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// A number's digits, made once and written at any width of at least their own:
// "%0<width>lu" of the number is its last max(width, digits) characters.
class Digits {
public:
    static constexpr unsigned ROOM = 11;  // "%011lu" of any 32-bit number
    // Two digits at a time, from the last.
    void make(std::uint32_t value) {
        std::memset(text_, '0', ROOM);
        char* q = text_ + ROOM;
        while (value >= 100) {
            q -= 2;
            std::memcpy(q, line_piece::DIGIT_PAIRS + 2 * (value % 100), 2);
            value /= 100;
        }
        if (value >= 10) {
            q -= 2;
            std::memcpy(q, line_piece::DIGIT_PAIRS + 2 * value, 2);
        } else {
            *--q = static_cast<char>('0' + value);
        }
        count_ = static_cast<unsigned>(text_ + ROOM - q);
    }
    // Inline with a constant width: a number that fits the width, as line numbers and
    // the rules' pieces do, is one fixed-size copy.
    char* put(char* to, unsigned width) const {
        if (count_ <= width) {
            std::memcpy(to, text_ + ROOM - width, width);
            return to + width;
        }
        std::memcpy(to, text_ + ROOM - count_, count_);
        return to + count_;
    }

private:
    char text_[ROOM] = {};
    unsigned count_ = 1;  // the digits without leading zeros
};

// A record's pieces of its error lines, made at its first line and kept while its
// lines are written: its line number's digits and its key in its column, "%-16s". The
// record is known by its line number and where its key is.
struct RecordPieces {
    std::uint32_t line = 0;  // 0 for none
    const char* key = nullptr;
    std::size_t key_length = 0;
    Digits line_digits{};
    char key_column[16] = {};  // a key of at most 16 characters, padded; a longer one is its own column

    bool is_of(std::uint32_t of_line, std::string_view of_key) const {
        return line == of_line && key == of_key.data() && key_length == of_key.size();
    }
    char* put_key_column(char* to) const {
        if (key_length <= sizeof key_column) {
            std::memcpy(to, key_column, sizeof key_column);
            return to + sizeof key_column;
        }
        std::memcpy(to, key, key_length);
        return to + key_length;
    }
};

// A rule's pieces, "%06u" of its number and "%04u" of its severity, made at its
// first line and again when it reports another severity.
struct RulePieces {
    bool made = false;
    std::uint32_t severity = 0;
    Digits number{};
    Digits severity_digits{};
};

// What the error writers read and keep: the mode, the files, the rule texts (read
// from their files as they are first asked for, hence the reference data here are
// not const), the pieces kept for the lines still to come, and whether the warnings
// file's note has been written.
struct ErrorOutput {
    const Settings& settings;
    ReferenceData& refs;
    Outputs& out;
    bool warning_note_written = false;
    RecordPieces record{};
    std::array<RulePieces, RULE_NUMBER_SPAN> rules{};  // by rule number of the collection
    RulePieces other_rule{};  // a rule outside the collection's numbers, made at each line
    bool batch_made = false;
    std::uint32_t batch_of = 0;  // the batch number its digits were made for
    Digits batch{};              // the batch number, for automated mode's error stream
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
