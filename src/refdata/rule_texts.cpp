#include "refdata/rule_texts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/faults.h"
#include "common/platform.h"

namespace kavlo {

namespace {

// 05046.bin: a big-endian count N, N rule numbers, then N texts of 32 bytes.
constexpr std::uint64_t HEADER_BYTES = 4;
constexpr std::uint64_t RULE_BYTES = 4;
constexpr std::uint64_t TEXT_BYTES = 32;

// How many of the n announced texts lie wholly inside a file of this size. Text i
// ends after the rule number i, so a text inside the file implies its number is too,
// and the entries that fit are always the first ones.
std::uint32_t texts_inside(std::uint32_t n, std::uint64_t size) {
    std::uint64_t texts_start = HEADER_BYTES + RULE_BYTES * n;
    if (size < texts_start + TEXT_BYTES) return 0;
    std::uint64_t fitting = (size - texts_start - TEXT_BYTES) / TEXT_BYTES + 1;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, fitting));
}

bool in_collection(std::uint32_t rule) { return rule >= FIRST_RULE_NUMBER && rule <= LAST_RULE_NUMBER; }

// Where a rule's short text is kept in the index: the collection's numbers in order,
// then rule 0; RULE_NUMBER_SPAN + 1 for a number that has no place.
std::uint32_t index_place(std::uint32_t rule) {
    if (in_collection(rule)) return rule - FIRST_RULE_NUMBER;
    return rule == 0 ? RULE_NUMBER_SPAN : RULE_NUMBER_SPAN + 1;
}

// 05046rl.csv lines hold at most this many characters.
constexpr std::size_t LONG_LINE_CHARS = 1023;

// A piece of LONG_LINE_CHARS characters without a line feed is cut from a longer
// line, and the pieces after it, up to the one ending that line, are not lines of
// their own: only the first piece of each line is offered.
class LineStarts {
public:
    explicit LineStarts(LineReader& file) : file_(file) {}
    // The next line's first piece, and where in the file it starts.
    bool next(char* piece, std::uint64_t& offset) {
        for (std::uint64_t at = file_.offset(); file_.read_line(piece, LONG_LINE_CHARS); at = file_.offset()) {
            bool starts_line = !inside_line_;
            std::size_t n = std::strlen(piece);
            inside_line_ = n == LONG_LINE_CHARS && piece[n - 1] != '\n';
            if (starts_line) {
                offset = at;
                return true;
            }
        }
        return false;
    }

private:
    LineReader& file_;
    bool inside_line_ = false;
};

// The fifth column: everything after the fourth comma, less the line end and one
// enclosing quote at either end. Null when the line has fewer than four commas.
char* fifth_column(char* line) {
    char* text = line;
    for (int commas = 0; commas < 4; ++commas) {
        text = std::strchr(text, ',');
        if (text == nullptr) return nullptr;
        ++text;
    }
    std::size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = '\0';
    if (text[0] == '"') {
        ++text;
        --n;
    }
    if (n > 0 && text[n - 1] == '"') text[n - 1] = '\0';
    return text;
}

}  // namespace

// A read the fault-injection hook refuses fails as a read error would.
std::size_t ShortTexts::read_bytes(void* into, std::size_t n) {
    if (!read_allowed(name_)) {
        read_refused_ = true;
        return 0;
    }
    return std::fread(into, 1, n, file_);
}

bool ShortTexts::read_big_endian(std::uint32_t& value) {
    unsigned char bytes[4];
    if (read_bytes(bytes, 4) != 4) return false;
    value = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
    return true;
}

// A file that cannot be read (a directory, which some systems open all the same)
// counts as one that cannot be opened.
bool ShortTexts::open(const char* name) {
    release();
    name_ = name;
    file_ = std::fopen(name, "rb");
    if (file_ == nullptr) return false;
    unsigned char probe[4];
    if (read_bytes(probe, sizeof probe) == 0 && (read_refused_ || std::ferror(file_))) {
        release();
        return false;
    }
    return true;
}

// A read that fails part-way is never taken for the end of the file: the run ends
// as for a file that cannot be opened, in every mode.
void ShortTexts::check_read() const {
    if (!read_refused_ && !std::ferror(file_)) return;
    raise_file_error(IERR_FINPUT, name_, "Can't open: " + name_);
}

// A count the file cannot hold (texts that would run past its end) is a kit file that
// cannot be read, however the rest of it looks. Only the numbers that a run looks up
// are indexed (index_place), the first text of each, so that the index keeps its size
// whatever count a file announces; the numbers are read a block at a time.
void ShortTexts::load(const Settings& settings) {
    if (file_ == nullptr) return;
    std::uint64_t size = 0;
    std::uint32_t n = 0;
    if (!size_of_file(file_, size) || !seek_in_file(file_, 0) || !read_big_endian(n)) check_read();
    if (n == 0) return;
    if (!settings.automated) std::printf("Loading %u Error Strings...", static_cast<unsigned>(n));
    const std::uint32_t held = texts_inside(n, size);
    if (held < n)
        raise_internal_error(IERR_FINPUT, "Can't read: " + name_ + " announces " + std::to_string(n) +
                                              " texts but holds only " + std::to_string(held));
    read_rule_numbers(n);
    if (!settings.automated) std::printf("Done reading %lu strings.\n\n", static_cast<unsigned long>(count_));
}

void ShortTexts::read_rule_numbers(std::uint32_t n) {
    const std::uint64_t texts_start = HEADER_BYTES + RULE_BYTES * n;
    unsigned char block[4096];
    constexpr std::uint32_t PER_BLOCK = sizeof block / RULE_BYTES;
    while (count_ < n) {
        const std::uint32_t numbers = std::min(PER_BLOCK, n - count_);
        if (read_bytes(block, numbers * RULE_BYTES) != numbers * RULE_BYTES) {
            check_read();
            return;
        }
        for (std::uint32_t k = 0; k < numbers; ++k, ++count_) {
            const unsigned char* b = block + RULE_BYTES * k;
            const std::uint32_t rule = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 |
                                       std::uint32_t{b[2]} << 8 | b[3];
            const std::uint32_t place = index_place(rule);
            if (place >= entries_.size() || entries_[place].present) continue;
            Entry& entry = entries_[place];
            entry.present = true;
            entry.read.store(false, std::memory_order_relaxed);
            entry.length = 0;
            entry.offset = texts_start + TEXT_BYTES * count_;
        }
    }
}

void ShortTexts::release() {
    count_ = 0;
    for (Entry& entry : entries_) entry.present = false;
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    read_refused_ = false;
}

// The first text of the number, as a scan of the file's numbers would find it; a rule
// that neither is the collection's nor 0 has none.
ShortTexts::Entry* ShortTexts::find(std::uint32_t rule) {
    const std::uint32_t place = index_place(rule);
    if (place >= entries_.size()) return nullptr;
    Entry& entry = entries_[place];
    return entry.present ? &entry : nullptr;
}

std::string_view ShortTexts::explained(std::uint32_t rule, const Settings& settings, Fallback& fallback) {
    Entry* entry = find(rule);
    if (entry == nullptr) {
        if (settings.automated) return "";
        std::snprintf(fallback.text, sizeof fallback.text, "No error for %08lx", static_cast<unsigned long>(rule));
        return fallback.text;
    }
    std::atomic<bool>& read = entry->read;
    if (!read.load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> lock(reading_);
        if (!read.load(std::memory_order_relaxed)) {
            std::size_t got = 0;
            if (seek_in_file(file_, entry->offset)) got = read_bytes(entry->text, TEXT_BYTES);
            if (got < TEXT_BYTES) check_read();
            entry->text[got] = '\0';
            entry->length = static_cast<std::uint8_t>(std::strlen(entry->text));
            read.store(true, std::memory_order_release);
        }
    }
    return {entry->text, entry->length};
}

// Each line's number is read as the rule it describes; the first line of a number
// that has a fifth column gives that rule's text. Only where that line starts is
// kept: its text is read again when it is asked for, once per rule.
void LongTexts::build_index() {
    indexed_ = true;
    line_of_.assign(RULE_NUMBER_SPAN, 0);
    if (!file_.is_open()) return;
    file_.rewind();
    LineStarts lines(file_);
    char line[LONG_LINE_CHARS + 1];
    std::uint64_t offset = 0;
    if (!lines.next(line, offset)) {  // the header
        check_read();
        return;
    }
    while (lines.next(line, offset)) {
        // Read into 64 bits on every platform: a number beyond 32 bits names no rule.
        const std::uint64_t number = std::strtoull(line, nullptr, 10);
        if (number < FIRST_RULE_NUMBER || number > LAST_RULE_NUMBER) continue;
        const std::size_t at = number - FIRST_RULE_NUMBER;
        if (line_of_[at] != 0) continue;
        if (fifth_column(line) != nullptr) line_of_[at] = offset + 1;
    }
    check_read();
}

// As for 05046.bin: a failed read ends the run as a file that cannot be opened.
void LongTexts::check_read() const {
    if (!file_.failed()) return;
    raise_file_error(IERR_FINPUT, name_, "Can't open: " + name_);
}

std::string_view LongTexts::text(std::uint32_t rule) {
    if (!indexed_) build_index();
    if (in_collection(rule) && line_of_[rule - FIRST_RULE_NUMBER] != 0) {
        file_.seek(line_of_[rule - FIRST_RULE_NUMBER] - 1);
        const bool read = file_.read_line(line_, LONG_LINE_CHARS);
        check_read();
        if (read)
            if (const char* text = fifth_column(line_)) return text;
    }
    char fallback[64];
    std::snprintf(fallback, sizeof fallback, "Long Error Message not found for Rule %u", static_cast<unsigned>(rule));
    fallback_ = fallback;
    return fallback_;
}

}  // namespace kavlo
