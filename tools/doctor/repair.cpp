/*
 * Makes a mended copy of a data file in two passes: repair() tallies the input first, then mend()
 * reads it again and decides from that tally what to change. In the second pass the bytes go
 * through a decoder, a line splitter and LineMender to Output, which hands the same bytes to the
 * writer and to a new scan. The report and the exit status take the problems left from that scan.
 * mend() itself opens no file: mend_into() gives it a writer that drops the bytes for a dry run,
 * or one that fills an output file committed only after mend() succeeds.
 */
#include "repair.h"

#include <cstdio>
#include <limits>
#include <new>

#include "command_line.h"
#include "commands.h"
#include "scan.h"
#include "text.h"
#include "tool_files.h"

namespace kavlo::doctor {

namespace fs = std::filesystem;

namespace {

// A threshold and not a cap: the buffer is flushed once it holds 1,048,576 bytes or more, so a
// piece can exceed this by the length of the last text put in.
constexpr std::size_t WRITE_BYTES = 1 << 20;

// The mended text, gathered into large pieces for the file and for the scan of what
// was written.
class Output {
public:
    // Both arguments are kept by reference and must outlive this object.
    Output(const std::function<void(std::string_view)>& write, FileScan& scan) : write_(write), scan_(scan) {}
    void put(std::string_view text) {
        buffer_.append(text);
        if (buffer_.size() >= WRITE_BYTES) flush();
    }
    // No destructor does this, so the owner must call it after the last put() or the tail of the
    // text reaches neither the file nor the scan.
    void flush() {
        if (buffer_.empty()) return;
        write_(buffer_);
        scan_.bytes(buffer_);
        buffer_.clear();
    }

private:
    const std::function<void(std::string_view)>& write_;
    FileScan& scan_;
    std::string buffer_;
};

// The lines, each mended where it can be and written with its line end.
class LineMender {
public:
    LineMender(const Tally& before, const Options& options, Output& out) : before_(before), options_(options), out_(out) {
        // Line ends are rewritten only if some line ends in a bare CR or if CR LF and LF both
        // occur; a file that uses LF throughout keeps it.
        normalise_ = before.cr != 0 || (before.crlf != 0 && before.lf != 0);
        // The number of the last line to write. With 100 lines, of which the last two are blank
        // and the one before them holds only separators, it is 97. A file without records has no
        // last record to count from, so it keeps all its lines.
        keep_ = before.lines;
        if (before.records != 0) keep_ -= before.trailing_blank_lines + before.trailing_separator_rows;
        for (unsigned f = 0; f < FIELD_COUNT; ++f) {
            // Whether a field can be padded at all depends on the field and the kit alone, so it
            // is asked once here and not again on each line.
            restorable_[f] = may_restore(f, options.kit);
            zeros_[f].what = std::string("leading zeros put back in ") + field_table[f].name;
        }
    }

    void line(std::string_view text, LineEnd end, std::uint64_t crs) {
        // Counted before anything is dropped, so the numbers reported are those of the input's
        // lines.
        const std::uint64_t number = ++number_;
        if (number > keep_) {
            removed_.where.add(number);
            return;
        }
        // mended_ holds this line only when mend_zeros() returns true, and the next line
        // overwrites it; put() copies the text before that can happen.
        out_.put(mend_zeros(text, number) ? std::string_view(mended_) : text);
        // A last line without a line end is left without one, even when the other ends are
        // rewritten.
        if (end == LineEnd::none) return;
        if (normalise_) {
            out_.put("\r\n");
            // CR CR LF also counts as a change: it ends in CR LF, but with two CRs where one is
            // written.
            if (end != LineEnd::crlf || crs != 1) line_ends_.where.add(number);
            return;
        }
        // Repeats the end as it was read: no CR and then LF for a plain LF, one CR and LF for CR
        // LF, and any extra CRs kept.
        for (std::uint64_t i = 0; i < crs; ++i) out_.put("\r");
        if (end != LineEnd::cr) out_.put("\n");
    }

    void changes(std::vector<Change>& out) const {
        if (line_ends_.where.count != 0) out.push_back(line_ends_);
        if (removed_.where.count != 0) out.push_back(removed_);
        for (const Change& c : zeros_)
            if (c.where.count != 0) out.push_back(c);
    }

private:
    // Fills mended_ with the line, its lost zeros put back; false when nothing changes.
    bool mend_zeros(std::string_view text, std::uint64_t number) {
        // Blank lines and separator rows return before first_record_ is cleared, so a header that
        // comes after them is still tested as the first record.
        if (text.find_first_not_of(" \t") == std::string_view::npos) return false;
        split_line(text, options_.layout, before_.separator, columns_);
        if (options_.layout != Layout::fixed && separators_only(text, columns_)) return false;
        if (first_record_) {
            first_record_ = false;
            if (looks_like_header(text, columns_)) return false;
        }
        // Values are where their fields are only on a line of 65 columns (of 292
        // characters or more in fixed-length input).
        if (columns_.count != FIELD_COUNT || !is_spreadsheet_mark(columns_.value(text, RECID))) return false;
        mended_.clear();
        // How far into the line the text has been carried over. Each padded value first brings
        // along what lies between this point and itself, so fields must be visited from left to
        // right.
        std::size_t copied = 0;
        for (unsigned f = 0; f < std::min(columns_.count, FIELD_COUNT); ++f) {
            if (!restorable_[f]) continue;
            const std::string_view value = columns_.value(text, f);
            std::optional<std::string> padded = restorable(f, value, options_.kit);
            if (!padded) continue;
            // The subtraction gives the value's position only because the value is a view into
            // this same text, not a copy.
            std::size_t at = static_cast<std::size_t>(value.data() - text.data()), length = value.size();
            if (options_.layout == Layout::fixed) {
                // The padded value fills the field's columns, where the spaces after it stood.
                if (at + field_table[f].length > text.size()) continue;
                // Replacing the field's whole width keeps later fields in their columns: in a
                // field of five, "5046 " becomes "05046" and the line's length stays the same.
                length = field_table[f].length;
            }
            mended_.append(text.substr(copied, at - copied)).append(*padded);
            copied = at + length;
            zeros_[f].where.note(number, f, [&] { return std::string(value) + " to " + *padded; });
        }
        // Zero means that nothing was padded: a restorable value has at least one digit, so any
        // replacement moves this past the start.
        if (copied == 0) return false;
        mended_.append(text.substr(copied));
        return true;
    }

    const Tally& before_;
    const Options& options_;
    Output& out_;
    bool normalise_ = false;
    std::uint64_t keep_ = 0, number_ = 0;
    bool first_record_ = true;
    bool restorable_[FIELD_COUNT] = {};
    Columns columns_;
    std::string mended_;
    Change line_ends_{"line ends made CR LF", {}};
    Change removed_{"rows removed after the last record (blank, or separators only)", {}};
    Change zeros_[FIELD_COUNT];
};

}  // namespace

bool mend(const Tally& before, const Options& options,
          const std::function<bool(const std::function<void(std::string_view)>&)>& read,
          const std::function<void(std::string_view)>& write, Mending& mending) {
    // Cleared before the scan is given mending.after, so results of an earlier call cannot mix
    // with this one.
    mending = {};
    FileScan after(options, mending.after);
    Output out(write, after);
    const std::uint64_t non_ascii = before.utf8_characters.count + before.single_bytes.count;
    if (is_wide(before.encoding) && (non_ascii != 0 || before.invalid_wide_text)) {
        // It cannot be written as plain text, and nothing else is mended in a text the
        // program cannot read: the file is copied as it is.
        mending.left_alone = true;
        const bool ok = read([&](std::string_view piece) { out.put(piece); });
        out.flush();
        after.finish();
        return ok;
    }
    LineMender mender(before, options, out);
    LineSplitter splitter(std::numeric_limits<std::size_t>::max());
    auto on_line = [&](std::string_view text, std::uint64_t, LineEnd end, std::uint64_t crs) { mender.line(text, end, crs); };
    Decoding decoding;
    const bool ok = read([&](std::string_view piece) {
        decoding.bytes(piece, [&](std::string_view text) { splitter.feed(text, on_line); });
    });
    // The order matters, as each stage may still hold text for the next: the decoder passes its
    // rest to the splitter, the splitter its last line to the mender, and the buffer its bytes to
    // the scan, which is finished last.
    decoding.finish([&](std::string_view text) { splitter.feed(text, on_line); });
    splitter.finish(on_line);
    out.flush();
    after.finish();
    const std::string name(encoding_name(before.encoding));
    if (is_wide(before.encoding)) {
        Change c{"written as plain ASCII text instead of " + name, {}};
        for (std::uint64_t line = 1; line <= before.lines; ++line) {
            // Every line is changed, so once the sample wants no more line numbers the total is
            // set directly instead of adding the remaining lines one by one.
            if (!c.where.wants()) {
                c.where.count = before.lines;
                break;
            }
            c.where.add(line);
        }
        mending.changes.push_back(c);
    } else if (has_mark(before.encoding)) {
        Change c{"the byte-order mark (" + name + ") taken off", {}};
        c.where.add(1);
        mending.changes.push_back(c);
    }
    mender.changes(mending.changes);
    return ok;
}

// ---- The command.

const char* const REPAIR_USAGE = "kavlo-kit repair <in> <out> [-tf|-tt] [--kit <dir>] [--dry-run]";

namespace {

const char* const KIT_FILES[] = {"05046va.csv", "postcode.csv", "subjcode.csv", "05046rl.csv", "05046.bin",
                                 "short_texts.txt"};

// Why OUT may not be written, if it may not: it is IN, or a file of the kit (compared
// by what they are, not by their names), or a directory.
std::optional<std::string> refusal(const fs::path& in, const fs::path& out, const fs::path& kit_dir) {
    // With an error code these calls return false instead of throwing, so an OUT that does not
    // exist yet passes all the checks.
    std::error_code ec;
    if (fs::is_directory(out, ec)) return out.string() + " is a directory";
    if (fs::equivalent(in, out, ec))
        return out.string() + " is the file to mend itself: give another name for the mended copy";
    for (const fs::path& dir : {kit_dir, fs::path(".")})
        for (const char* name : KIT_FILES)
            if (fs::equivalent(dir / name, out, ec))
                return out.string() + " is the kit's " + name + ": give another name for the mended copy";
    return std::nullopt;
}

std::string change_text(const Change& c) {
    std::string text = c.what + ": ";
    // Only changes whose sample carries text are told as values with an example, such as "5046 to
    // 05046"; the others give just their lines.
    if (!c.where.first.empty() && !c.where.first.front().text.empty())
        text += plural(c.where.count, "value", "values") + ", such as " + c.where.first.front().text + " (" +
                lines_text(c.where) + ")";
    else
        text += lines_text(c.where);
    return text;
}

std::string report(const std::string& in, const std::string& out, bool dry_run, const Mending& mending) {
    std::string text = "kavlo-kit repair: " + in + (dry_run ? " (a dry run: nothing is written)\n" : " -> " + out + "\n");
    if (mending.left_alone) {
        wrap(text, "Nothing mended: the file is " + std::string(encoding_name(mending.after.encoding)) +
                       " text with characters that are not ASCII, which cannot be written as plain text.", "", "");
    } else if (mending.changes.empty()) {
        text += "Nothing to mend.\n";
    } else {
        text += dry_run ? "Would mend:\n" : "Mended:\n";
        bool zeros = false;
        for (const Change& c : mending.changes) {
            wrap(text, change_text(c), "- ", "  ");
            // Recognises the change by the opening words set in LineMender's constructor; the two
            // texts must be altered together or this caution is no longer printed.
            zeros = zeros || c.what.rfind("leading zeros", 0) == 0;
        }
        if (zeros)
            wrap(text, "Check the values named: one that was already short before a spreadsheet opened the file "
                       "looks the same, and has its zeros put back too.", "", "");
    }
    unsigned left = 0;
    for (const Finding& f : findings_of(mending.after)) {
        if (f.note) continue;
        // The heading is written with the first problem only, so it does not appear when none is
        // left.
        if (left++ == 0) text += "Left as it is (kavlo-kit doctor tells more):\n";
        wrap(text, f.title, "- ", "  ");
    }
    text += "kavlo-kit repair: " + std::string(dry_run ? "would write " : "wrote ") + out + ": " +
            plural(mending.changes.size(), "kind of change", "kinds of change") + ", " +
            plural(left, "problem", "problems") + " left\n";
    return text;
}

using Reading = std::function<bool(const std::function<void(std::string_view)>&)>;

// Mends IN into OUT, or only tells what it would do; false, with the reason written,
// when nothing was written.
bool mend_into(const CommandLine& line, const Tally& before, const Options& options, const Reading& read,
               Mending& mending) {
    const std::string &in = line.files[0], &out = line.files[1];
    if (line.dry_run) {
        // The writer drops the bytes, but Output still scans them, so a dry run reports the same
        // changes and remaining problems as a real one.
        if (mend(before, options, read, [](std::string_view) {}, mending)) return true;
        std::fprintf(stderr, "kavlo-kit: cannot read %s\n", in.c_str());
        return false;
    }
    // Written to a temporary created beside OUT, which takes OUT's place only once
    // whole and is removed on every other end (a failed read, memory running out, an
    // interrupt), so a repair that fails leaves no half-written file.
    tools::OutputFile file(out);
    std::string problem;
    if (!file.open(problem)) {
        std::fprintf(stderr, "kavlo-kit: cannot write %s: %s\n", out.c_str(), problem.c_str());
        return false;
    }
    if (!mend(before, options, read, [&](std::string_view bytes) { file.write(bytes); }, mending)) {
        std::fprintf(stderr, "kavlo-kit: cannot read %s; %s is not written\n", in.c_str(), out.c_str());
        return false;
    }
    if (file.commit(problem)) return true;
    std::fprintf(stderr, "kavlo-kit: cannot write %s: %s\n", out.c_str(), problem.c_str());
    return false;
}

// Returns 0 when no problem is left in the copy, 1 when some are, and 2 when the repair is refused
// or fails, or the report cannot be flushed.
int repair(const CommandLine& line) {
    const std::string &in = line.files[0], &out = line.files[1];
    if (std::optional<std::string> why = refusal(in, out, line.kit_dir)) {
        std::fprintf(stderr, "kavlo-kit: refused: %s\n", why->c_str());
        return 2;
    }
    KitLists kit;
    const std::optional<Options> chosen = options_of(line, kit);
    if (!chosen) return 2;
    const Options& options = *chosen;
    // A full pass of its own, because whether line ends are mixed and where the last record lies
    // must be known before the first line is written.
    std::optional<Tally> before = tally_file(in, options);
    if (!before) {
        std::fprintf(stderr, "kavlo-kit: cannot read %s\n", in.c_str());
        return 2;
    }
    Mending mending;
    auto read = [&](const std::function<void(std::string_view)>& piece) { return read_file(in, piece); };
    if (!mend_into(line, *before, options, read, mending)) return 2;
    if (options.kit == nullptr)
        std::printf("No 05046va.csv here, so only RECID, LRNID and SALARY can have their zeros put back; give "
                    "--kit <dir>.\n");
    std::fputs(report(in, out, line.dry_run, mending).c_str(), stdout);
    if (std::fflush(stdout) != 0) return 2;
    unsigned left = 0;
    for (const Finding& f : findings_of(mending.after)) left += !f.note;
    return left == 0 ? 0 : 1;
}

}  // namespace

int repair_command(const std::vector<std::string>& args) {
    // Parsed outside the try block so that the handler can still name the output file.
    std::optional<CommandLine> line = parse_command_line(args, 2, true, REPAIR_USAGE);
    if (!line) return 2;
    try {
        return repair(*line);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "kavlo-kit: out of memory; %s is not written\n", line->files[1].c_str());
        return 2;
    }
}

}  // namespace kavlo::doctor
