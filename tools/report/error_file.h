// Reading the error files that kavlo-validate writes, in every one of its forms: the
// person's 05046.err (default, -x, -h, -h -x, -uc, -uf, the headerless -r and -h -r,
// each with or without -v) and the automated B.ERRORS and B.WARNINGS.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kavlo::report {

// The form of a file, as its column header (or the lack of one) tells.
enum class FileFormat {
    Unknown,          // no non-blank line seen yet
    Default,          // no switches (and -v, -w)
    Explain,          // -x: the short text column
    Database,         // -h: the value right-aligned in 100 columns
    DatabaseExplain,  // -h -x
    CommaText,        // -uc
    FixedText,        // -uf
    Automated,        // B.ERRORS or B.WARNINGS of -f
    Headerless,       // -r, or -h -r: no header at all
};

const char* format_name(FileFormat format);

// One error line (or, with -v, one passed field) as written. The views point into the
// line handed to the parser and last only while the sink handles it.
struct Outcome {
    std::uint64_t line = 0;  // the data file's line number
    std::string_view key;    // LRNID at its declared width, trailing blanks dropped
    unsigned field = 0;
    std::string_view name;
    std::uint32_t rule = 0;
    std::uint32_t severity = 0;
    std::string_view short_text;
    std::string_view value;
    bool value_cut = false;    // the full-text forms keep 41 characters of a longer value
    std::string_view message;  // the full-text forms only

    // Rule 0 (severity 0) is a field that passed, written only with -v.
    bool breach() const { return rule != 0 && severity != 0; }
    bool error() const { return breach() && severity >= 10; }
};

// A data structure error block. In 05046.err its first line names the data line; in
// automated files only the message does, and one message ("Illegal character (\") in
// Data File") names none.
struct StructureError {
    std::uint64_t file_line = 0;  // where the block starts in the error file
    std::uint64_t data_line = 0;  // 0: not given
    std::string message;          // its lines joined by "\n"
    std::string data_file;        // the data file's name, as 05046.err gives it
};

// The notes of automated files.
enum class Note { NoErrors, NoWarnings, WarningLimit };

class ErrorFileSink {
public:
    virtual ~ErrorFileSink() = default;
    virtual void outcome(const Outcome& outcome) = 0;
    virtual void structure_error(const StructureError& block) = 0;
    virtual void note(Note note, std::uint64_t value) = 0;
    virtual void unknown_line(std::uint64_t file_line, std::string_view text) = 0;
};

// Hands every line to two sinks (the report and the records table).
class TeeSink : public ErrorFileSink {
public:
    TeeSink(ErrorFileSink& first, ErrorFileSink& second) : first_(first), second_(second) {}
    void outcome(const Outcome& o) override { first_.outcome(o), second_.outcome(o); }
    void structure_error(const StructureError& b) override { first_.structure_error(b), second_.structure_error(b); }
    void note(Note n, std::uint64_t v) override { first_.note(n, v), second_.note(n, v); }
    void unknown_line(std::uint64_t line, std::string_view text) override {
        first_.unknown_line(line, text), second_.unknown_line(line, text);
    }

private:
    ErrorFileSink& first_;
    ErrorFileSink& second_;
};

// Takes a file line by line. The first non-blank line decides what the file is: a
// column header names its form; an error line or a data structure error block without
// a header makes it headerless (-r); anything else means it is not an error file.
class ErrorFileParser {
public:
    explicit ErrorFileParser(ErrorFileSink& sink) : sink_(sink) {}

    // One line without its line end. Returns false when the file has turned out not
    // to be an error file; nothing more should be fed then.
    bool feed(std::string_view line);
    // A line too long for any error line, of which only the start was kept.
    bool feed_overlong(std::string_view start);
    void finish();

    FileFormat format() const { return format_; }
    std::uint64_t lines() const { return file_line_; }

private:
    bool take_line(std::string_view line);
    bool take_block_line(std::string_view line);
    bool continues_block(std::string_view line) const;
    void flush_block();

    ErrorFileSink& sink_;
    FileFormat format_ = FileFormat::Unknown;
    std::uint64_t file_line_ = 0;
    bool in_block_ = false;
    StructureError block_;
};

enum class ReadStatus { Ok, CannotOpen, NotErrorFile, ReadFailed };

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    FileFormat format = FileFormat::Unknown;
    std::uint64_t lines = 0;
    std::string first_line;  // of a file that is not an error file, for the message;
                             // why it cannot be read, for the others
};

// Reads the file in large blocks (lines end in CR LF or LF) through a parser. Only a
// regular file is read, and no further than the size it had when it was opened.
ReadResult read_error_file(const std::filesystem::path& path, ErrorFileSink& sink);
// The same over bytes in memory.
ReadResult read_error_bytes(std::string_view bytes, ErrorFileSink& sink);

}  // namespace kavlo::report
