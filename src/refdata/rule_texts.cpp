#include "refdata/rule_texts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "input/line_reader.h"
#include "run/fatal.h"
#include "run/settings.h"
#include "run/setup.h"

namespace kavlo {

namespace {

// 05046.bin: a big-endian count N, N rule numbers, then N texts of 32 bytes.
constexpr std::uint64_t HEADER_BYTES = 4;
constexpr std::uint64_t RULE_BYTES = 4;
constexpr std::uint64_t TEXT_BYTES = 32;

// A text is read from the file the first time an error line needs it and kept with
// its entry: reading it again for every line would cost a seek per error line.
struct ShortTextEntry {
    std::uint32_t rule;
    long offset;
    bool read;
    char text[TEXT_BYTES + 1];
};

std::FILE* short_text_file = nullptr;
ShortTextEntry* short_text_index = nullptr;
std::uint32_t short_text_count = 0;
char short_text[TEXT_BYTES + 1];

// 05046rl.csv lines hold at most this many characters.
constexpr std::size_t LONG_LINE_CHARS = 1023;
char long_line[LONG_LINE_CHARS + 1];
char long_fallback[64];

bool read_big_endian(std::uint32_t& value) {
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, short_text_file) != 4) return false;
    value = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
    return true;
}

std::uint64_t short_text_file_size() {
    if (std::fseek(short_text_file, 0, SEEK_END) != 0) return 0;
    long size = std::ftell(short_text_file);
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

// How many of the n announced texts lie wholly inside a file of this size. Text i
// ends after the rule number i, so a text inside the file implies its number is too,
// and the entries that fit are always the first ones.
std::uint32_t texts_inside(std::uint32_t n, std::uint64_t size) {
    std::uint64_t texts_start = HEADER_BYTES + RULE_BYTES * n;
    if (size < texts_start + TEXT_BYTES) return 0;
    std::uint64_t fitting = (size - texts_start - TEXT_BYTES) / TEXT_BYTES + 1;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, fitting));
}

// Reads the rule numbers of the first `kept` texts into a fresh index.
std::uint32_t build_index(std::uint32_t n, std::uint32_t kept) {
    if (kept == 0) return 0;
    short_text_index = static_cast<ShortTextEntry*>(std::calloc(kept, sizeof(ShortTextEntry)));
    if (short_text_index == nullptr) internal_error(IERR_MEMORY);
    std::uint64_t texts_start = HEADER_BYTES + RULE_BYTES * n;
    std::uint32_t i = 0;
    for (; i < kept; ++i) {
        std::uint32_t rule;
        if (!read_big_endian(rule)) break;
        short_text_index[i] = {rule, static_cast<long>(texts_start + TEXT_BYTES * i), false, {}};
    }
    return i;
}

ShortTextEntry* find_short_text(std::uint32_t rule) {
    for (std::uint32_t i = 0; i < short_text_count; ++i)
        if (short_text_index[i].rule == rule) return &short_text_index[i];
    return nullptr;
}

// A piece of LONG_LINE_CHARS characters without a line feed is cut from a longer
// line, and the pieces after it, up to the one ending that line, are not lines of
// their own: only the first piece of each line is offered.
class LineStarts {
public:
    explicit LineStarts(LineReader& file) : file_(file) {}
    bool next(char* piece) {
        while (file_.read_line(piece, LONG_LINE_CHARS)) {
            bool starts_line = !inside_line_;
            std::size_t n = std::strlen(piece);
            inside_line_ = n == LONG_LINE_CHARS && piece[n - 1] != '\n';
            if (starts_line) return true;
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

char* find_long_text(LineReader& file, std::uint32_t rule) {
    file.rewind();
    LineStarts lines(file);
    if (!lines.next(long_line)) return nullptr;  // the header
    while (lines.next(long_line)) {
        // Read into 64 bits on every platform: a number beyond 32 bits names no rule.
        if (std::strtoull(long_line, nullptr, 10) != std::uint64_t{rule}) continue;
        if (char* text = fifth_column(long_line)) return text;
    }
    return nullptr;
}

}  // namespace

bool open_rule_text_file(const char* name) {
    release_rule_texts();
    short_text_file = std::fopen(name, "rb");
    return short_text_file != nullptr;
}

// Only the entries whose number and text lie wholly inside the file are indexed, and
// the index is sized by the file, not by what its header claims; the rest of the
// rules get the fallback text.
void load_rule_texts() {
    if (short_text_file == nullptr) return;
    std::uint64_t size = short_text_file_size();
    std::uint32_t n = 0;
    if (std::fseek(short_text_file, 0, SEEK_SET) != 0 || !read_big_endian(n) || n == 0) return;
    if (!settings.automated) std::printf("Loading %u Error Strings...", static_cast<unsigned>(n));
    short_text_count = build_index(n, texts_inside(n, size));
    if (!settings.automated) std::printf("Done reading %lu strings.\n\n", static_cast<unsigned long>(short_text_count));
}

bool rule_texts_loaded() { return short_text_file != nullptr; }

void release_rule_texts() {
    std::free(short_text_index);
    short_text_index = nullptr;
    short_text_count = 0;
    if (short_text_file != nullptr) std::fclose(short_text_file);
    short_text_file = nullptr;
}

const char* rule_short_text(std::uint32_t rule) {
    std::memset(short_text, 0, sizeof short_text);
    if (!settings.explain) return short_text;
    ShortTextEntry* entry = find_short_text(rule);
    if (entry == nullptr) {
        if (!settings.automated)
            std::snprintf(short_text, sizeof short_text, "No error for %08lx", static_cast<unsigned long>(rule));
        return short_text;
    }
    if (!entry->read) {
        std::size_t got = 0;
        if (std::fseek(short_text_file, entry->offset, SEEK_SET) == 0)
            got = std::fread(entry->text, 1, TEXT_BYTES, short_text_file);
        entry->text[got] = '\0';
        entry->read = true;
    }
    std::memcpy(short_text, entry->text, sizeof short_text);
    return short_text;
}

const char* rule_long_text(std::uint32_t rule) {
    if (run_files.long_texts.is_open())
        if (const char* text = find_long_text(run_files.long_texts, rule)) return text;
    std::snprintf(long_fallback, sizeof long_fallback, "Long Error Message not found for Rule %u",
                  static_cast<unsigned>(rule));
    return long_fallback;
}

void reset_rule_texts() { release_rule_texts(); }

}  // namespace kavlo
