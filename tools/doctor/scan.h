// The one pass over a data file's text: lines as an editor shows them (LF, CR LF or a
// carriage return alone ends one), each split into its columns and looked at once.
#pragma once
#include <array>
#include <cstring>
#include <memory>
#include <vector>
#include <cstdint>
#include <string>
#include <string_view>

#include "decode.h"
#include "key_table.h"
#include "tally.h"

namespace kavlo::doctor {

// How a line ended. A CR LF may have more CRs before its LF (`crs` counts them all):
// the program takes every CR before the LF for part of the line end.
enum class LineEnd { none, lf, crlf, cr };

// Cuts text, given a piece at a time, into lines: at LF, at CRs before a LF (as the
// program reads them) and at a CR alone (as an editor shows it). Each line goes to
// on_line(text, length, end, crs); a line longer than `kept` bytes is given in its
// first `kept` bytes, with its whole length. The next LF is looked for once per
// piece, not once per line, so that a file of CR-only lines is cut in linear time.
class LineSplitter {
public:
    explicit LineSplitter(std::size_t kept) : kept_(kept) {}

    template <class OnLine>
    void feed(std::string_view text, OnLine&& on_line);
    template <class OnLine>
    void finish(OnLine&& on_line);

private:
    template <class OnLine>
    void emit(std::string_view piece, LineEnd end, std::uint64_t crs, OnLine& on_line);
    void keep(std::string_view piece);

    std::size_t kept_;
    std::string carry_;              // a line begun in an earlier piece
    std::uint64_t carry_length_ = 0;
    std::uint64_t pending_crs_ = 0;  // carriage returns that ended the last piece
};

// A line's columns: every one counted, the first 65 placed. Values are read as the
// program reads them: a column in double quotes is the text between them.
struct Columns {
    unsigned count = 0;
    std::array<std::uint32_t, FIELD_COUNT> begin{};  // the raw column, from its first byte
    std::array<std::uint32_t, FIELD_COUNT> end{};    // to the separator after it
    // The first column of each quoting fault, or -1: a doubled quote in a quoted
    // value, a closing quote with more text after it, a quote opening in the middle
    // of a value, a quote that does not close.
    int doubled_quote = -1, misplaced_quote = -1, stray_quote = -1, unclosed_quote = -1;
    bool quoted_values = false;  // a value in double quotes is read without them
    bool unusual = false;        // a byte that is not printable ASCII (a separating tab too)

    std::string_view raw(std::string_view line, unsigned k) const {
        return line.substr(begin[k], end[k] - begin[k]);
    }
    std::string_view value(std::string_view line, unsigned k) const;
};

// Splits a separated line byte by byte, the reading every other one is checked
// against. With quotes (comma- or semicolon-separated) a double quote toggles a quoted
// stretch, in which separators are text, as in the program; a doubled quote inside
// one is read as one quote (as the spreadsheet meant it) and noted, and so are a
// closing quote followed by more text and a quote that never closes.
void split_plain(std::string_view line, char separator, bool quotes, Columns& out);
// The same columns, a block of bytes at a time; for a line without quotes.
void split_unquoted(std::string_view line, char separator, Columns& out);

// The fields of a fixed-length line, each less its trailing white space; a field
// that runs past the line's end is what the line holds of it, untrimmed.
void split_fixed_fields(std::string_view line, Columns& out);

// A line's columns as the scan takes them: by position in fixed-length input, else at
// the separator, with quotes unless the separator is a tab.
void split_line(std::string_view line, Layout layout, char separator, Columns& out);
// A separated line whose every value is blank (",,,," and the like).
bool separators_only(std::string_view line, const Columns& columns);
// A first line that holds field names.
bool looks_like_header(std::string_view line, const Columns& columns);

class Scanner;

// A file's bytes, a piece at a time, through its decoding into a scan.
class FileScan {
public:
    FileScan(const Options& options, Tally& tally);
    ~FileScan();
    void bytes(std::string_view piece);
    void finish();

private:
    std::unique_ptr<Scanner> scanner_;
    Tally& tally_;
    Decoding decoding_;
};

class Scanner {
public:
    Scanner(const Options& options, Tally& tally);
    // Any piece of the text; lines may run from one piece into the next.
    void feed(std::string_view text);
    void finish();

    // One line, its line end taken off; `length` counts bytes past what was kept.
    void line(std::string_view text, std::uint64_t length, LineEnd end, std::uint64_t crs);

    // A line longer than this is looked at in its first part only.
    static constexpr std::size_t KEPT_LINE = 1 << 20;

private:
    void separated_line(std::string_view text, std::uint64_t number);
    void fixed_line(std::string_view text, std::uint64_t number);
    void choose_separator(std::string_view text);
    void other_layouts(std::string_view text);
    void note_quotes(const Columns& columns, std::uint64_t number);
    void quoted_tab_values(std::string_view text, const Columns& columns, std::uint64_t number);
    void characters(std::string_view text, const Columns& columns, std::uint64_t number);
    void record_checks(std::string_view text, const Columns& columns, std::uint64_t number);

    Options options_;
    Tally& tally_;
    LineSplitter splitter_{KEPT_LINE};
    bool chose_separator_ = false;
    bool first_record_ = true;
    std::uint64_t trailing_blank_ = 0, trailing_separators_ = 0;  // since the last record
    KeyTable keys_;                  // LRNID: the line it was first seen on
    std::vector<unsigned> restorable_;  // the fields that may have lost zeros
    Columns columns_;
};

template <class OnLine>
void LineSplitter::emit(std::string_view piece, LineEnd end, std::uint64_t crs, OnLine& on_line) {
    if (carry_length_ == 0) return on_line(piece, piece.size(), end, crs);
    keep(piece);
    on_line(std::string_view(carry_), carry_length_, end, crs);
    carry_.clear();
    carry_length_ = 0;
}

template <class OnLine>
void LineSplitter::feed(std::string_view text, OnLine&& on_line) {
    const char* p = text.data();
    const char* const end = p + text.size();
    if (pending_crs_ != 0) {
        // CRs that ended the last piece, and any that begin this one: before a LF they
        // belong to a CR LF; otherwise each ends a line of its own.
        while (p < end && *p == '\r') ++pending_crs_, ++p;
        if (p == end) return;
        const std::uint64_t crs = pending_crs_;
        pending_crs_ = 0;
        if (*p == '\n') {
            emit({}, LineEnd::crlf, crs, on_line);
            ++p;
        } else {
            for (std::uint64_t i = 0; i < crs; ++i) emit({}, LineEnd::cr, 1, on_line);
        }
    }
    const char* nl = nullptr;
    bool no_more_lf = false;
    while (p < end) {
        if (!no_more_lf && nl < p) {
            nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            no_more_lf = nl == nullptr;
        }
        const char* limit = no_more_lf ? end : nl;
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(limit - p)));
        if (cr == nullptr) {
            if (no_more_lf) return keep({p, static_cast<std::size_t>(end - p)});
            emit({p, static_cast<std::size_t>(nl - p)}, LineEnd::lf, 0, on_line);
            p = nl + 1;
            continue;
        }
        const char* after = cr;
        while (after < end && *after == '\r') ++after;
        if (after == end) {
            keep({p, static_cast<std::size_t>(cr - p)});
            pending_crs_ = static_cast<std::uint64_t>(after - cr);
            return;
        }
        if (*after == '\n') {
            emit({p, static_cast<std::size_t>(cr - p)}, LineEnd::crlf, static_cast<std::uint64_t>(after - cr), on_line);
            p = after + 1;
        } else {
            emit({p, static_cast<std::size_t>(cr - p)}, LineEnd::cr, 1, on_line);
            p = cr + 1;
        }
    }
}

template <class OnLine>
void LineSplitter::finish(OnLine&& on_line) {
    const std::uint64_t crs = pending_crs_;
    pending_crs_ = 0;
    for (std::uint64_t i = 0; i < crs; ++i) emit({}, LineEnd::cr, 1, on_line);
    if (carry_length_ != 0) emit({}, LineEnd::none, 0, on_line);
}

}  // namespace kavlo::doctor
