#include "error_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "tool_files.h"

namespace kavlo::report {

namespace {

constexpr std::size_t KEY_WIDTH = 16;          // "%-16s" of a key of at most 13 characters
constexpr std::size_t KEY_LIMIT = 13;          // LRNID's declared width
constexpr std::size_t NAME_WIDTH = 8;          // "%-8s"
constexpr std::size_t SHORT_TEXT_LIMIT = 32;   // a text of 05046.bin
constexpr std::size_t DATABASE_WIDTH = 100;    // "<%100s>"
constexpr std::size_t BRACKET_COLUMN = 40;     // "%-40s" of -uf
constexpr std::size_t CUT_VALUE = 41;          // characters of a value kept by -uc and -uf
constexpr std::size_t BRACKETED_LIMIT = 1 + CUT_VALUE + 4;  // "<", the value, "...>"
constexpr std::size_t LINE_LIMIT = 64 * 1024;  // far beyond the longest error line

std::string_view rtrim(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view ltrim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

bool blank(std::string_view s) { return rtrim(s).empty(); }

bool take(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

bool take_text(std::string_view s, std::size_t& pos, std::string_view text) {
    if (s.substr(pos, text.size()) != text) return false;
    pos += text.size();
    return true;
}

// A run of at least min_width digits ("%08lu" and the like print more when they must).
bool take_number(std::string_view s, std::size_t& pos, std::size_t min_width, std::uint64_t& value) {
    std::size_t start = pos;
    value = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        if (pos - start == 19) return false;
        value = value * 10 + static_cast<unsigned>(s[pos] - '0');
        ++pos;
    }
    return pos - start >= min_width;
}

bool take_u32(std::string_view s, std::size_t& pos, std::size_t min_width, std::uint32_t& value) {
    std::uint64_t n;
    if (!take_number(s, pos, min_width, n) || n > UINT32_MAX) return false;
    value = static_cast<std::uint32_t>(n);
    return true;
}

// ---- Column headers, made with the program's own formats.

struct Header {
    FileFormat format;
    std::string text;  // without the trailing blanks of its padded columns
};

// The headers as the program writes them, each through its own format.
std::vector<Header> make_headers() {
    char b[1024];
    std::vector<Header> table;
    auto add = [&](FileFormat format) { table.push_back({format, std::string(rtrim(b))}); };
    std::snprintf(b, sizeof b, "%-8s %-16s %-3s %-8s %-6s %-4s %-32s %s", "Record", "ID", "Fld",
                  "Abbrev", "Rule", "Sev.", "Error Text", "Data");
    add(FileFormat::Automated);
    std::snprintf(b, sizeof b, "%-8s %-16s %-3s %-8s %-6s %-4s %-40s %-500s", "Record", "ID", "Fld",
                  "Abbrev", "Error", "Sev.", "Data", "English Text of Rule");
    add(FileFormat::FixedText);
    std::snprintf(b, sizeof b, "%-s,%-s,%-s,%-s,%-s,%-s,%-s,%-s", "Record", "ID", "Fld", "Abbrev",
                  "Error", "Sev.", "Data", "English Text of Rule");
    add(FileFormat::CommaText);
    std::snprintf(b, sizeof b, "%-8s %-16s %-3s %-8s %-6s %-4s %-32s %100s", "Record", "ID", "Fld",
                  "Abbrev", "Error", "Sev.", "Error Text", "Data");
    add(FileFormat::DatabaseExplain);
    std::snprintf(b, sizeof b, "%-8s %-16s %-3s %-8s %-6s %-4s %100s", "Record", "ID", "Fld",
                  "Abbrev", "Error", "Sev.", "Data");
    add(FileFormat::Database);
    std::snprintf(b, sizeof b, "%-8s %-16s %-3s %-8s %-6s %-4s %-32s  %s", "Record", "ID", "Fld",
                  "Abbrev", "Error", "Sev.", "Error Text", "Data");
    add(FileFormat::Explain);
    std::snprintf(b, sizeof b, "%-8s %-16s %-3s %-8s %-6s %-4s  %s", "Record", "ID", "Fld",
                  "Abbrev", "Error", "Sev.", "Data");
    add(FileFormat::Default);
    return table;
}

std::optional<FileFormat> header_format(std::string_view line) {
    std::string_view text = rtrim(line);
    static const std::vector<Header> headers = make_headers();
    for (const Header& header : headers)
        if (text == header.text) return header.format;
    return std::nullopt;
}

// ---- Error lines.

// "%08lu %-16s [%02u ]%03u %-8s %06u %04u": the columns that every space-separated
// form begins with; raw lines (-r) have the collection number before the field.
bool parse_columns(std::string_view s, bool raw, Outcome& o, std::size_t& pos) {
    pos = 0;
    std::uint64_t n;
    if (!take_number(s, pos, 8, o.line) || !take(s, pos, ' ')) return false;
    if (s.size() < pos + KEY_WIDTH + 1 || s[pos + KEY_WIDTH] != ' ') return false;
    o.key = rtrim(s.substr(pos, KEY_WIDTH));
    pos += KEY_WIDTH + 1;
    if (raw && !(take_number(s, pos, 2, n) && take(s, pos, ' '))) return false;
    if (!take_number(s, pos, 3, n) || n > UINT_MAX || !take(s, pos, ' ')) return false;
    o.field = static_cast<unsigned>(n);
    std::size_t start = pos;
    while (pos < s.size() && s[pos] != ' ') ++pos;
    if (pos == start) return false;
    o.name = s.substr(start, pos - start);
    std::size_t pad = o.name.size() < NAME_WIDTH ? NAME_WIDTH - o.name.size() + 1 : 1;
    for (; pad > 0; --pad)
        if (!take(s, pos, ' ')) return false;
    return take_u32(s, pos, 6, o.rule) && take(s, pos, ' ') && take_u32(s, pos, 4, o.severity);
}

enum class ShortText { Absent, Present };

// "%s <%s>" and filler blanks: the short text (empty unless -x or automated) and the
// value in angle brackets. The value may hold any character, "<" and ">" included, so
// it runs from the first " <" after the short text to the last ">" of the line.
bool parse_bracketed_value(std::string_view s, std::size_t pos, ShortText short_text,
                           bool right_aligned, Outcome& o) {
    if (!take(s, pos, ' ')) return false;
    std::string_view rest = rtrim(s.substr(pos));
    if (rest.size() < 3 || rest.back() != '>') return false;
    std::size_t split = rest.find(" <");
    if (split == std::string_view::npos || split > SHORT_TEXT_LIMIT) return false;
    if (short_text == ShortText::Absent && split != 0) return false;
    o.short_text = rest.substr(0, split);
    o.value = rest.substr(split + 2, rest.size() - split - 3);
    // -h pads the value on the left to 100 columns; a longer value is written whole.
    if (right_aligned && o.value.size() == DATABASE_WIDTH) o.value = ltrim(o.value);
    return true;
}

// A bracketed value of the full-text forms: "<" + value + ">", or "<" + 41 characters
// + "...>" for a longer value.
void take_cut_value(std::string_view bracketed, Outcome& o) {
    std::string_view inside = bracketed.substr(1, bracketed.size() - 2);
    o.value_cut = inside.size() == CUT_VALUE + 3 && inside.substr(CUT_VALUE) == "...";
    o.value = o.value_cut ? inside.substr(0, CUT_VALUE) : inside;
}

// -uf: "%-40s %-500s" with the bracketed value and the message. The bracket ends at
// a ">" followed by blanks up to column 40 when it is short, by one blank when it
// fills the column; of those, the last within its width, since the value may hold
// ">" and the message (the program's own text) does not begin with one.
bool parse_fixed_text(std::string_view s, std::size_t pos, Outcome& o) {
    if (!take(s, pos, ' ')) return false;
    std::string_view rest = s.substr(pos);
    if (rest.empty() || rest[0] != '<') return false;
    for (std::size_t end = std::min(rest.size(), BRACKETED_LIMIT) - 1; end > 0; --end) {
        if (rest[end] != '>') continue;
        std::size_t length = end + 1;
        std::size_t message;
        if (length <= BRACKET_COLUMN) {
            std::size_t pad_end = std::min(rest.size(), BRACKET_COLUMN + 1);
            if (!blank(rest.substr(length, pad_end - length))) continue;
            message = BRACKET_COLUMN + 1;
        } else {
            if (length < rest.size() && rest[length] != ' ') continue;
            message = length + 1;
        }
        take_cut_value(rest.substr(0, length), o);
        o.message = message < rest.size() ? rtrim(rest.substr(message)) : std::string_view();
        return true;
    }
    return false;
}

// -uc after the key: %03u,%-s,%06u,%04u,"<value>","message"; nothing inside the
// quotes is escaped.
bool parse_comma_rest(std::string_view s, std::size_t pos, Outcome& o) {
    std::uint64_t n;
    if (!take_number(s, pos, 3, n) || n > UINT_MAX || !take(s, pos, ',')) return false;
    o.field = static_cast<unsigned>(n);
    std::size_t comma = s.find(',', pos);
    if (comma == std::string_view::npos || comma == pos) return false;
    o.name = s.substr(pos, comma - pos);
    pos = comma + 1;
    if (!take_u32(s, pos, 6, o.rule) || !take(s, pos, ',') || !take_u32(s, pos, 4, o.severity) ||
        !take_text(s, pos, ",\"<"))
        return false;
    // The value may hold '>","' too; the message, the program's own text, does not
    // begin with it, so the bracket closes at the last one within its width.
    std::size_t open = pos - 1;
    std::size_t close = s.rfind(">\",\"", open + BRACKETED_LIMIT - 1);
    if (close == std::string_view::npos || close < pos) return false;
    if (s.size() < close + 5 || s.back() != '"') return false;
    take_cut_value(s.substr(open, close - open + 1), o);
    o.message = s.substr(close + 4, s.size() - close - 5);
    return true;
}

bool parse_comma_text(std::string_view s, Outcome& o) {
    std::size_t pos = 0;
    if (!take_number(s, pos, 8, o.line) || !take_text(s, pos, ",\"")) return false;
    // The key may itself hold '",': try each end the key's width allows.
    for (std::size_t length = 0; length <= KEY_LIMIT && pos + length + 1 < s.size(); ++length) {
        if (s[pos + length] != '"' || s[pos + length + 1] != ',') continue;
        if (parse_comma_rest(s, pos + length + 2, o)) {
            o.key = s.substr(pos, length);
            return true;
        }
    }
    return false;
}

bool parse_space_separated(std::string_view s, bool raw, ShortText short_text, bool right_aligned,
                           Outcome& o) {
    std::size_t pos;
    return parse_columns(s, raw, o, pos) &&
           parse_bracketed_value(s, pos, short_text, right_aligned, o);
}

bool parse_outcome(FileFormat format, std::string_view s, Outcome& o) {
    o = Outcome();
    std::size_t pos;
    switch (format) {
        case FileFormat::Default: return parse_space_separated(s, false, ShortText::Absent, false, o);
        case FileFormat::Explain:
        case FileFormat::Automated: return parse_space_separated(s, false, ShortText::Present, false, o);
        case FileFormat::Database: return parse_space_separated(s, false, ShortText::Absent, true, o);
        case FileFormat::DatabaseExplain:
            return parse_space_separated(s, false, ShortText::Present, true, o);
        case FileFormat::FixedText: return parse_columns(s, false, o, pos) && parse_fixed_text(s, pos, o);
        case FileFormat::CommaText: return parse_comma_text(s, o);
        case FileFormat::Headerless:
            // -r lines, or -h lines when -h and -r were given together.
            return parse_space_separated(s, true, ShortText::Present, false, o) ||
                   parse_space_separated(s, false, ShortText::Present, true, o);
        case FileFormat::Unknown: return false;
    }
    return false;
}

// ---- Data structure errors and notes.

constexpr std::string_view ILLEGAL_CHARACTER = "Illegal character (";
constexpr std::string_view TERMINATED = "Processing terminated due to illegal character.";

// The data line a message names: "(ln= %08lu)", ", Line %lu at", "in Line %08lu".
std::uint64_t message_data_line(std::string_view message) {
    for (std::string_view marker : {"(ln= ", ", Line ", " in Line "}) {
        std::size_t at = message.find(marker);
        if (at == std::string_view::npos) continue;
        std::size_t pos = at + marker.size();
        std::uint64_t line;
        if (take_number(message, pos, 1, line)) return line;
    }
    return 0;
}

// 05046.err: "%-16s Line %08lu: Data Structure Error %s" with the data file's name.
bool parse_person_block(std::string_view s, StructureError& block) {
    constexpr std::string_view marker = ": Data Structure Error";
    std::size_t at = s.find(marker);
    if (at == std::string_view::npos) return false;
    std::size_t digits = at;
    while (digits > 0 && s[digits - 1] >= '0' && s[digits - 1] <= '9') --digits;
    if (at - digits < 8 || digits < 6 || s.substr(digits - 6, 6) != " Line ") return false;
    std::size_t pos = digits;
    take_number(s, pos, 8, block.data_line);
    block.data_file = std::string(rtrim(s.substr(0, digits - 6)));
    std::string_view message = s.substr(at + marker.size());
    if (!message.empty() && message.front() == ' ') message.remove_prefix(1);
    block.message = std::string(message);
    return true;
}

// B.ERRORS: the message alone, one of those that the line checks write.
bool parse_automated_block(std::string_view s, StructureError& block) {
    bool known = s.starts_with("Zero length line(ln= ") || s.starts_with(ILLEGAL_CHARACTER) ||
                 (s.starts_with("Only ") && (s.find(" fields in Line ") != std::string_view::npos ||
                                             s.find(" full field(s) in Line ") != std::string_view::npos));
    if (!known) return false;
    block.message = std::string(s);
    block.data_line = message_data_line(s);
    return true;
}

bool parse_note(std::string_view s, ErrorFileSink& sink) {
    s = rtrim(s);
    if (s == "No errors in data") {
        sink.note(Note::NoErrors, 0);
        return true;
    }
    if (s == "No Warnings in data") {
        sink.note(Note::NoWarnings, 0);
        return true;
    }
    std::size_t pos = 0;
    std::uint64_t count;
    if (take_text(s, pos, "No of Warnings has reached ") && take_number(s, pos, 1, count) &&
        pos == s.size()) {
        sink.note(Note::WarningLimit, count);
        return true;
    }
    return false;
}

}  // namespace

const char* format_name(FileFormat format) {
    switch (format) {
        case FileFormat::Unknown: return "unknown";
        case FileFormat::Default: return "default";
        case FileFormat::Explain: return "-x (short texts)";
        case FileFormat::Database: return "-h (database input)";
        case FileFormat::DatabaseExplain: return "-h -x (database input, short texts)";
        case FileFormat::CommaText: return "-uc (full text, comma-separated)";
        case FileFormat::FixedText: return "-uf (full text, fixed-length)";
        case FileFormat::Automated: return "automated (-f)";
        case FileFormat::Headerless: return "no header (-r, or -h -r)";
    }
    return "unknown";
}

// ---- The parser.

bool ErrorFileParser::continues_block(std::string_view line) const {
    if (!in_block_) return false;
    // The message of an illegal character runs over lines of its own.
    return line.starts_with(ILLEGAL_CHARACTER) || rtrim(line) == TERMINATED;
}

void ErrorFileParser::flush_block() {
    if (!in_block_) return;
    in_block_ = false;
    if (block_.data_line == 0) block_.data_line = message_data_line(block_.message);
    sink_.structure_error(block_);
}

bool ErrorFileParser::take_block_line(std::string_view line) {
    StructureError block;
    block.file_line = file_line_;
    bool found = format_ == FileFormat::Automated ? parse_automated_block(line, block)
                                                 : parse_person_block(line, block);
    if (!found) return false;
    block_ = std::move(block);
    in_block_ = true;
    return true;
}

bool ErrorFileParser::take_line(std::string_view line) {
    Outcome outcome;
    if (parse_outcome(format_, line, outcome)) {
        sink_.outcome(outcome);
        return true;
    }
    if (take_block_line(line)) return true;
    return format_ == FileFormat::Automated && parse_note(line, sink_);
}

bool ErrorFileParser::feed(std::string_view line) {
    ++file_line_;
    if (continues_block(line)) {
        if (!block_.message.empty()) block_.message += '\n';
        block_.message.append(rtrim(line));
        return true;
    }
    flush_block();
    if (blank(line)) return true;
    if (format_ == FileFormat::Unknown) {
        if (std::optional<FileFormat> format = header_format(line)) {
            format_ = *format;
            return true;
        }
        format_ = FileFormat::Headerless;
        if (!take_line(line)) {
            format_ = FileFormat::Unknown;
            return false;
        }
        return true;
    }
    if (!take_line(line)) sink_.unknown_line(file_line_, line);
    return true;
}

bool ErrorFileParser::feed_overlong(std::string_view start) {
    ++file_line_;
    flush_block();
    if (format_ == FileFormat::Unknown) return false;
    sink_.unknown_line(file_line_, start);
    return true;
}

void ErrorFileParser::finish() { flush_block(); }

// ---- Reading a file.

namespace {

// Splits blocks of bytes into lines; a line longer than any error line keeps only
// its start, so that memory stays bounded whatever the file holds.
class LineSplitter {
public:
    LineSplitter(ErrorFileParser& parser) : parser_(parser) {}

    bool add(const char* data, std::size_t size) {
        const char* end = data + size;
        while (data < end) {
            const char* newline = static_cast<const char*>(std::memchr(data, '\n', end - data));
            const char* stop = newline ? newline : end;
            if (pending_.empty() && !overlong_ && newline) {
                if (!line(std::string_view(data, stop - data))) return false;
            } else {
                keep(data, stop);
                // A first line longer than any error line, with no end in sight
                // (/dev/zero, a binary file): not an error file, said at once.
                if (overlong_ && parser_.format() == FileFormat::Unknown) return flush();
                if (newline && !flush()) return false;
            }
            data = newline ? newline + 1 : end;
        }
        return true;
    }

    bool finish() {
        if (pending_.empty() && !overlong_) return true;
        return flush();
    }

    std::string first_line;

private:
    void keep(const char* from, const char* to) {
        std::size_t room = LINE_LIMIT - std::min(LINE_LIMIT, pending_.size());
        std::size_t n = std::min<std::size_t>(room, to - from);
        pending_.append(from, n);
        if (n < static_cast<std::size_t>(to - from)) overlong_ = true;
    }

    bool flush() {
        bool ok = overlong_ ? parser_.feed_overlong(pending_) : line(pending_);
        if (!ok && first_line.empty()) first_line = pending_.substr(0, 200);
        pending_.clear();
        overlong_ = false;
        return ok;
    }

    bool line(std::string_view text) {
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        bool ok = parser_.feed(text);
        if (!ok && first_line.empty()) first_line = std::string(text.substr(0, 200));
        return ok;
    }

    ErrorFileParser& parser_;
    std::string pending_;
    bool overlong_ = false;
};

}  // namespace

namespace {

// Puts blocks of bytes through a parser until `next` has none left (it returns 0) or
// the file turns out not to be an error file.
template <typename NextBlock>
ReadResult read_blocks(ErrorFileSink& sink, NextBlock next) {
    ReadResult result;
    ErrorFileParser parser(sink);
    LineSplitter splitter(parser);
    bool is_error_file = true;
    const char* data;
    while (std::size_t n = next(data)) {
        if (!splitter.add(data, n)) {
            is_error_file = false;
            break;
        }
    }
    if (is_error_file) is_error_file = splitter.finish();
    parser.finish();
    result.format = parser.format();
    result.lines = parser.lines();
    if (!is_error_file) {
        result.status = ReadStatus::NotErrorFile;
        result.first_line = splitter.first_line;
    }
    return result;
}

}  // namespace

ReadResult read_error_file(const std::filesystem::path& path, ErrorFileSink& sink) {
    tools::InputFile file;
    std::string problem;
    if (!file.open(path, problem)) {
        ReadResult result;
        result.status = ReadStatus::CannotOpen;
        result.first_line = problem;
        return result;
    }
    constexpr std::size_t BLOCK = 1 << 20;
    std::unique_ptr<char[]> block(new char[BLOCK]);
    ReadResult result = read_blocks(sink, [&](const char*& data) {
        data = block.get();
        return file.read(block.get(), BLOCK);
    });
    if (result.status == ReadStatus::Ok && file.failed()) {
        result.status = ReadStatus::ReadFailed;
        result.first_line = std::strerror(errno);
    }
    return result;
}

ReadResult read_error_bytes(std::string_view bytes, ErrorFileSink& sink) {
    return read_blocks(sink, [&](const char*& data) {
        data = bytes.data();
        std::size_t n = bytes.size();
        bytes = std::string_view();
        return n;
    });
}

}  // namespace kavlo::report
