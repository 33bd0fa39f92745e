// The kit tool: builds 05046.bin from its readable source, checks a kit directory,
// and prints the field and rule references.
//
//   kavlo-kit build-bin <source> <out.bin>
//   kavlo-kit check <dir>
//   kavlo-kit fields
//   kavlo-kit rules [dir]
//   kavlo-kit explain <rule> [dir]
//   kavlo-kit --help | --version
//   kavlo-kit doctor, kavlo-kit repair: first aid for exported data files (doctor/commands.h)
//
// build-bin and check report every problem they find, one line each on standard
// error, and exit 1 when there is any (build-bin then writes nothing); 2 for a bad
// command line; 3 when the tool runs out of memory or fails in a way it did not
// foresee. fields writes the 65 fields as Markdown (docs/fields.md) to standard
// output, rules the 300 rules with a kit's texts (docs/rules.md), explain one rule.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_reader.h"
#include "engine/rule_table.h"
#include "input/field_table.h"
#include "input/line.h"
#include "common/line_reader.h"
#include "doctor/commands.h"
#include "rules/rule_sets.h"
#include "run/version.h"
#include "tool_files.h"

namespace fs = std::filesystem;
using namespace kavlo;

namespace {

constexpr std::size_t SHORT_TEXT_BYTES = 32;
constexpr std::size_t LONG_LINE_CHARS = 1023;  // what one read of 05046rl.csv takes
// Far beyond any kit's short texts (300 rules take 11 KB): a bigger file is no
// 05046.bin or source of one, and is not read.
constexpr std::uint64_t SHORT_TEXTS_LIMIT = 64 << 20;

// The fields whose rules look their value up in their own valid-entry list.
constexpr unsigned list_fields[] = {
    INSTID,   METHOD,   EMPCIR,   MODSTUDY, LOCEMP,   SOCTRAK,  EMPSIZE,  DURATION, QUALREQ,
    EMPIMP,   CAREER1,  CAREER2,  CAREER3,  CAREER5,  JOBFND,   PREVEMP,  PREVCAT1, PREVCAT2,
    PREVCAT3, PREVCAT4, PREVCAT5, PREVCAT6, NATSTUDY, PROFSOCT, INSTPROV, TYPEQUAL, SECINT1,
    SECINT2,  SECINT3,  SECINT4,  SECINT5,  SECINT6,  SECINT7,  FUNDSTDY, TCHEMP,   TEACHSCT,
    TEACHPHS, INTENT,   EMPCRSE,  EMSPNS1,  EMSPNS2,  EMSPNS3,  EMSPNS4,  EMSPNS5,  APRJAN,
    NHSORG,   CAREER9,  CAREER10, CAREER11, CAREER12, SECINT9,  SIC2007,
};

// Problems are collected, not printed at once, so that a caller can tell whether
// there were any before it acts. The checks make several passes over a file, so a
// file's problems are printed in line order, those of the file as a whole after
// them, and the files in the order in which they were first reported.
struct Problems {
    struct Problem {
        std::string file;
        unsigned line;  // 0: the file as a whole
        std::string what;
    };
    std::vector<Problem> found;

    void add(const std::string& file, const std::string& what) { found.push_back({file, 0, what}); }
    void add(const std::string& file, unsigned line, const std::string& what) {
        found.push_back({file, line, what});
    }
    bool any() const { return !found.empty(); }
    std::size_t count() const { return found.size(); }
    void print() const {
        std::vector<std::string> files;
        auto group = [&files](const std::string& file) {
            return static_cast<std::size_t>(std::find(files.begin(), files.end(), file) - files.begin());
        };
        for (const Problem& problem : found)
            if (group(problem.file) == files.size()) files.push_back(problem.file);
        auto place = [&group](const Problem& problem) {
            return std::pair{group(problem.file), problem.line == 0 ? ~0u : problem.line};
        };
        std::vector<Problem> sorted = found;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&place](const Problem& a, const Problem& b) { return place(a) < place(b); });
        for (const Problem& problem : sorted) {
            if (problem.line == 0)
                std::fprintf(stderr, "%s: %s\n", problem.file.c_str(), problem.what.c_str());
            else
                std::fprintf(stderr, "%s:%u: %s\n", problem.file.c_str(), problem.line, problem.what.c_str());
        }
    }
};

std::string rule_name(const RuleDef& row) {
    return "rule " + std::to_string(row.rule) + " (field " + std::to_string(row.field) + " " +
           field_table[row.field - 1].name + ")";
}

// Whether anything (a file, a directory, a link, even a broken one) has the name.
bool present(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// ---- The readable source of 05046.bin: "NNNNN text", '#' comments, blank lines.

struct ShortText {
    std::uint32_t rule;
    std::string text;
    unsigned line;
};

bool blank_line(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

std::optional<std::string> unprintable(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte > 0x7E) {
            char what[64];
            std::snprintf(what, sizeof what, "byte 0x%02X at text position %zu", byte, i + 1);
            return std::string(what);
        }
    }
    return std::nullopt;
}

// What is wrong with a text, if anything.
std::optional<std::string> text_problem(const std::string& text) {
    if (text.empty()) return "is empty";
    if (text.size() > SHORT_TEXT_BYTES)
        return "is " + std::to_string(text.size()) + " bytes long; at most 32 fit in 05046.bin";
    if (auto bad = unprintable(text)) return "holds a character that is not printable ASCII (" + *bad + ")";
    return std::nullopt;
}

// One line of the source. A bad text is reported but its rule still counts as
// present; a line without a rule number is reported and yields nothing.
std::optional<ShortText> parse_source_line(std::string_view line, unsigned number, const std::string& file,
                                           Problems& problems) {
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits == 0 || digits > 9 || (digits < line.size() && line[digits] != ' ')) {
        problems.add(file, number, "expected a rule number, one space and the text");
        return std::nullopt;
    }
    ShortText entry{static_cast<std::uint32_t>(std::stoul(std::string(line.substr(0, digits)))),
                    std::string(line.substr(std::min(digits + 1, line.size()))), number};
    if (auto problem = text_problem(entry.text))
        problems.add(file, number, "the text of rule " + std::to_string(entry.rule) + " " + *problem);
    return entry;
}

// The entries of the source file at path, reported under the name file; nullopt
// when it cannot be read.
std::optional<std::vector<ShortText>> read_source(const fs::path& path, const std::string& file,
                                                  Problems& problems) {
    std::string bytes, problem;
    if (!present(path)) problem = "cannot be opened";
    if (!problem.empty() || !tools::read_input(path, SHORT_TEXTS_LIMIT, bytes, problem)) {
        problems.add(file, problem);
        return std::nullopt;
    }
    std::vector<ShortText> texts;
    unsigned number = 0;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (blank_line(line) || line[0] == '#') continue;
        if (auto entry = parse_source_line(line, number, file, problems)) texts.push_back(*entry);
    }
    return texts;
}

// Every text must name a rule of the rule table, once; every rule must have a text.
void check_source_rules(const std::vector<ShortText>& texts, const std::string& file, Problems& problems) {
    std::map<std::uint32_t, unsigned> first_line;
    for (const ShortText& entry : texts) {
        std::string rule = "rule " + std::to_string(entry.rule);
        if (collection_rule_table().find(entry.rule) == nullptr)
            problems.add(file, entry.line, rule + " is not a rule of the rule table");
        else if (auto [it, fresh] = first_line.emplace(entry.rule, entry.line); !fresh)
            problems.add(file, entry.line, rule + " is listed again (first on line " +
                                               std::to_string(it->second) + ")");
    }
    for (const RuleDef& row : collection_rule_table().rows)
        if (first_line.count(row.rule) == 0) problems.add(file, "no short text for " + rule_name(row));
}

// The source's problems, reported under the name file.
std::optional<std::vector<ShortText>> check_source(const fs::path& path, const std::string& file,
                                                   Problems& problems) {
    std::optional<std::vector<ShortText>> texts = read_source(path, file, problems);
    if (texts) check_source_rules(*texts, file, problems);
    return texts;
}

void put_big_endian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// N, then the N rule numbers, then the N texts, each NUL-padded to 32 bytes (a text
// of exactly 32 bytes has no terminator).
std::string bin_image(const std::vector<ShortText>& texts) {
    std::string image;
    put_big_endian(image, static_cast<std::uint32_t>(texts.size()));
    for (const ShortText& entry : texts) put_big_endian(image, entry.rule);
    for (const ShortText& entry : texts) {
        image += entry.text;
        image.append(SHORT_TEXT_BYTES - entry.text.size(), '\0');
    }
    return image;
}

// 05046.bin is written whole or not at all, through a temporary beside it, and never
// over its own source.
int build_bin(const std::string& source, const std::string& out) {
    tools::FileRoles roles;
    roles.input(source, "the source");
    roles.output(out, "05046.bin");
    if (std::vector<std::string> clashes = roles.clashes(); !clashes.empty()) {
        std::fprintf(stderr, "kavlo-kit: %s\n", clashes.front().c_str());
        return 1;
    }
    Problems problems;
    std::optional<std::vector<ShortText>> texts = check_source(source, source, problems);
    if (problems.any()) {
        problems.print();
        std::fprintf(stderr, "kavlo-kit: %zu problem(s) in %s; %s not written\n", problems.count(),
                     source.c_str(), out.c_str());
        return 1;
    }
    std::string problem;
    if (!tools::write_output(out, bin_image(*texts), problem)) {
        std::fprintf(stderr, "kavlo-kit: cannot write %s: %s\n", out.c_str(), problem.c_str());
        return 1;
    }
    std::printf("kavlo-kit: wrote %zu short texts to %s\n", texts->size(), out.c_str());
    return 0;
}

// ---- The kit check.

// Why dir cannot be checked as a kit directory, or nullopt.
std::optional<std::string> directory_problem(const fs::path& dir) {
    std::error_code ec;
    fs::file_status status = fs::status(dir, ec);
    if (status.type() == fs::file_type::directory) return std::nullopt;
    if (status.type() == fs::file_type::none || status.type() == fs::file_type::unknown)
        return "cannot be reached: " + ec.message();
    return std::string("is not a directory");
}

// Opens a kit file to read through the program's line reader; only a regular file,
// so that a device or a FIFO in its place is reported, not read for ever.
bool open_kit_file(LineReader& reader, const fs::path& path, Problems& problems) {
    const std::string file = path.filename().string();
    std::uint64_t size;
    std::optional<std::string> problem = tools::input_problem(path, size);
    if (problem || !reader.open(path.string())) {
        problems.add(file, present(path) && problem ? *problem : "missing or cannot be opened");
        return false;
    }
    return true;
}

struct ListLine {
    std::string abbrev;
    std::string code;
    unsigned line;
};

// Reads a list file as the program's loaders do: pieces of at most MAX_READ_CHARS
// characters, each split into the three reference columns by the data splitter.
// Lines that the loaders would pass over are reported; the others are returned.
std::vector<ListLine> read_list_file(const fs::path& path, Problems& problems) {
    std::vector<ListLine> lines;
    std::string file = path.filename().string();
    LineReader reader;
    if (!open_kit_file(reader, path, problems)) return lines;
    FieldSpan columns[3] = {};
    char line[LINE_BUFFER_SIZE];
    unsigned number = 0;
    bool continued = false;
    while (reader.read_line(line, MAX_READ_CHARS)) {
        ++number;
        std::size_t length = reader.stored_length();
        bool cut = length == MAX_READ_CHARS && line[length - 1] != '\n';
        if (cut && !continued) problems.add(file, number, "longer than 4094 characters; it is read in pieces");
        continued = cut;
        int found = split_csv(line, length, columns, 3);
        if (found == -1)
            problems.add(file, number, "malformed quotes: a closing double quote must end its column");
        else if (found < 3)
            problems.add(file, number, "fewer than three columns (name, code, description)");
        else
            lines.push_back({std::string(line + columns[0].offset, columns[0].length),
                             std::string(line + columns[1].offset, columns[1].length), number});
    }
    return lines;
}

bool has_field(const std::string& name) {
    for (const FLD& field : field_table)
        if (name == field.name) return true;
    return false;
}

// Codes are compared exactly, so an empty code or one with spaces around it is a
// slip; in 05046va.csv a name that no field has sends its code nowhere.
void check_list_codes(const std::vector<ListLine>& lines, const std::string& file, bool names_fields,
                      Problems& problems) {
    for (const ListLine& entry : lines) {
        if (names_fields && !has_field(entry.abbrev))
            problems.add(file, entry.line, "\"" + entry.abbrev + "\" is not the name of a field");
        if (entry.code.empty())
            problems.add(file, entry.line, "the code (column 2) is empty");
        else if (entry.code.front() == ' ' || entry.code.back() == ' ')
            problems.add(file, entry.line, "the code \"" + entry.code + "\" has a space before or after it");
    }
}

void check_list_fields(const std::vector<ListLine>& entries, Problems& problems) {
    for (unsigned index : list_fields) {
        bool listed = false;
        for (const ListLine& entry : entries) listed = listed || entry.abbrev == field_table[index].name;
        if (!listed)
            problems.add("05046va.csv", "no code for field " + std::to_string(index + 1) + " " +
                                            field_table[index].name + ", whose rules look values up in its list");
    }
}

std::uint32_t big_endian_at(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// The text of each rule in 05046.bin, the first entry of a rule winning; nullopt
// when the file cannot hold what its count announces.
std::optional<std::map<std::uint32_t, std::string>> read_bin(const fs::path& path, Problems& problems) {
    std::map<std::uint32_t, std::string> texts;
    const std::string file = "05046.bin";
    std::string bytes, problem;
    if (!tools::read_input(path, SHORT_TEXTS_LIMIT, bytes, problem)) {
        problems.add(file, problem);
        return std::nullopt;
    }
    if (bytes.size() < 4) {
        problems.add(file, "too short to hold its count of texts");
        return std::nullopt;
    }
    std::uint64_t n = big_endian_at(bytes, 0);
    if (bytes.size() < 4 + n * (4 + SHORT_TEXT_BYTES)) {
        problems.add(file, "announces " + std::to_string(n) + " texts but is only " +
                               std::to_string(bytes.size()) + " bytes long");
        return std::nullopt;
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t rule = big_endian_at(bytes, 4 + 4 * i);
        const char* text = bytes.data() + 4 + 4 * n + SHORT_TEXT_BYTES * i;
        std::string entry = "entry " + std::to_string(i + 1) + ": rule " + std::to_string(rule);
        if (collection_rule_table().find(rule) == nullptr) problems.add(file, entry + " is not a rule of the rule table");
        else if (texts.count(rule)) problems.add(file, entry + " is listed again; its first text is used");
        else texts.emplace(rule, std::string(text, strnlen(text, SHORT_TEXT_BYTES)));
    }
    return texts;
}

void check_bin_texts(const fs::path& bin, Problems& problems) {
    std::optional<std::map<std::uint32_t, std::string>> texts = read_bin(bin, problems);
    if (!texts) return;
    for (const RuleDef& row : collection_rule_table().rows) {
        auto it = texts->find(row.rule);
        if (it == texts->end()) problems.add("05046.bin", "no short text for " + rule_name(row));
        else if (it->second.empty()) problems.add("05046.bin", "empty short text for " + rule_name(row));
    }
}

// A kit directory holds 05046.bin, or its source short_texts.txt, or both.
void check_short_texts(const fs::path& dir, Problems& problems) {
    fs::path bin = dir / "05046.bin", source = dir / "short_texts.txt";
    if (!present(bin) && !present(source))
        problems.add("05046.bin", "missing, and no short_texts.txt to build it from");
    if (present(source)) check_source(source, source.filename().string(), problems);
    if (present(bin)) check_bin_texts(bin, problems);
}

struct LongText {
    std::uint64_t rule;
    std::string text;  // without its quotes
};

// A rule line as the program reads it: the number at its start, and the fifth
// column (after the fourth comma) in double quotes. Returns the rule and text of a
// line with a usable text; any other line is reported.
std::optional<LongText> parse_long_text_line(std::string line, unsigned number, Problems& problems) {
    const std::string file = "05046rl.csv";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] < '0' || line[start] > '9') {
        problems.add(file, number, "does not start with a rule number");
        return std::nullopt;
    }
    // 64 bits, as the program reads it on every platform: a number beyond 32 bits is no rule.
    std::uint64_t rule = std::strtoull(line.c_str(), nullptr, 10);
    std::size_t comma = std::string::npos;
    for (int i = 0; i < 4; ++i) {
        comma = line.find(',', comma == std::string::npos ? 0 : comma + 1);
        if (comma == std::string::npos) {
            problems.add(file, number, "fewer than five columns: the long text follows the fourth comma");
            return std::nullopt;
        }
    }
    std::string_view text = std::string_view(line).substr(comma + 1);
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
        problems.add(file, number, "the long text (fifth column) must be enclosed in double quotes");
        return std::nullopt;
    }
    if (text.size() == 2) {
        problems.add(file, number, "the long text of rule " + std::to_string(rule) + " is empty");
        return std::nullopt;
    }
    return LongText{rule, std::string(text.substr(1, text.size() - 2))};
}

// The long text of each rule in 05046rl.csv, the first line of a rule winning; every
// line the program could not use is reported. nullopt when the file cannot be read.
std::optional<std::map<std::uint32_t, std::string>> read_long_texts(const fs::path& dir, Problems& problems) {
    const std::string file = "05046rl.csv";
    LineReader reader;
    if (!open_kit_file(reader, dir / file, problems)) return std::nullopt;
    std::map<std::uint32_t, std::string> texts;
    std::map<std::uint32_t, unsigned> first_line;
    char line[LONG_LINE_CHARS + 1];
    unsigned number = 0;
    bool continued = false;
    while (reader.read_line(line, LONG_LINE_CHARS)) {
        ++number;
        std::size_t length = std::strlen(line);
        bool cut = length == LONG_LINE_CHARS && line[length - 1] != '\n';
        bool piece = continued;
        continued = cut;
        if (piece) continue;
        if (cut) problems.add(file, number, "longer than 1023 characters; the rest is not read");
        if (number == 1) continue;  // the header
        std::optional<LongText> entry = parse_long_text_line(line, number, problems);
        if (!entry) continue;
        const std::uint64_t rule = entry->rule;
        if (rule > UINT32_MAX || collection_rule_table().find(static_cast<std::uint32_t>(rule)) == nullptr)
            problems.add(file, number, "rule " + std::to_string(rule) + " is not a rule of the rule table");
        else if (auto [it, fresh] = first_line.emplace(rule, number); !fresh)
            problems.add(file, number, "rule " + std::to_string(rule) + " is listed again (first on line " +
                                           std::to_string(it->second) + ")");
        else
            texts.emplace(static_cast<std::uint32_t>(rule), std::move(entry->text));
    }
    return texts;
}

void check_long_texts(const fs::path& dir, Problems& problems) {
    std::optional<std::map<std::uint32_t, std::string>> texts = read_long_texts(dir, problems);
    if (!texts) return;
    for (const RuleDef& row : collection_rule_table().rows)
        if (texts->count(row.rule) == 0) problems.add("05046rl.csv", "no long text for " + rule_name(row));
}

int check_kit(const fs::path& dir) {
    if (std::optional<std::string> problem = directory_problem(dir)) {
        std::fprintf(stderr, "kavlo-kit: %s %s\n", dir.string().c_str(), problem->c_str());
        return 1;
    }
    Problems problems;
    std::vector<ListLine> entries = read_list_file(dir / "05046va.csv", problems);
    check_list_codes(entries, "05046va.csv", true, problems);
    check_list_fields(entries, problems);
    std::vector<ListLine> postcodes = read_list_file(dir / "postcode.csv", problems);
    check_list_codes(postcodes, "postcode.csv", false, problems);
    std::uint64_t size;
    if (postcodes.empty() && !tools::input_problem(dir / "postcode.csv", size))
        problems.add("postcode.csv", "holds no outward code, so no postcode of LOCEMP can pass");
    std::vector<ListLine> subjects = read_list_file(dir / "subjcode.csv", problems);
    check_list_codes(subjects, "subjcode.csv", false, problems);
    check_short_texts(dir, problems);
    check_long_texts(dir, problems);
    if (problems.any()) {
        problems.print();
        std::fprintf(stderr, "kavlo-kit: %zu problem(s) in the kit in %s\n", problems.count(),
                     dir.string().c_str());
        return 1;
    }
    std::printf("kavlo-kit: the kit in %s is complete (%zu valid entries, %zu outward postcodes, %zu subject codes, "
                "%u rules)\n",
                dir.string().c_str(), entries.size(), postcodes.size(), subjects.size(), RULE_COUNT);
    return 0;
}

// ---- The field reference.

bool print_ok() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

struct FieldReference {
    unsigned number;
    std::string name;
    unsigned width;
    unsigned position;   // 0-based offset in a fixed-length record
    std::string x_code;  // "" when the field has none
    std::vector<std::pair<std::uint32_t, bool>> rules;  // rule, is a warning; in evaluation order
};

// The one place where the reference reads the field table and the fields' rule sets.
std::vector<FieldReference> field_reference() {
    std::vector<FieldReference> facts;
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        const FLD& field = field_table[i];
        const FieldRules& set = *rules_by_field[i];
        FieldReference f{field.number, field.name, field.length, field.position, std::string(field.x_code), {}};
        for (const Rule& rule : set.rules) f.rules.emplace_back(rule.number, rule.severity == SEV_WARNING);
        facts.push_back(std::move(f));
    }
    return facts;
}

int print_fields() {
    std::vector<FieldReference> facts = field_reference();
    unsigned record_length = 0;
    for (const FieldReference& f : facts) record_length = std::max(record_length, f.position + f.width);
    std::printf(
        "# The %zu fields of a record\n\n"
        "Written by `kavlo-kit fields` from the program's own field table; do not edit it by hand.\n\n"
        "In comma-separated and tab-separated input the fields come in this order, one column each.\n"
        "In fixed-length input each field takes the columns from Start to End, counted from 1, a\n"
        "shorter value padded with spaces on its right; a record is %u characters long, and whatever\n"
        "follows column %u is ignored. Width is the field's declared width in characters.\n\n"
        "The X code is the value of capital X's that a field must hold, or must not hold, depending\n"
        "on other fields, most often METHOD and EMPCIR. The rules are listed in the order in which\n"
        "they are tried: the first one that fails is the one reported for the field. (w) marks a\n"
        "warning; every other rule is an error.\n\n"
        "| Field | Name | Width | Start | End | X code | Rules, in the order tried |\n"
        "|---:|---|---:|---:|---:|---|---|\n",
        facts.size(), record_length, record_length);
    for (const FieldReference& f : facts) {
        std::string rules;
        for (const auto& [rule, warning] : f.rules) {
            if (!rules.empty()) rules += ", ";
            rules += std::to_string(rule) + (warning ? " (w)" : "");
        }
        std::printf("| %u | %s | %u | %u | %u | %s | %s |\n", f.number, f.name.c_str(), f.width, f.position + 1,
                    f.position + f.width, f.x_code.empty() ? "none" : f.x_code.c_str(), rules.c_str());
    }
    return print_ok() ? 0 : 1;
}

int usage();

// ---- The rule reference.

struct KitTexts {
    std::map<std::uint32_t, std::string> short_texts;
    std::map<std::uint32_t, std::string> long_texts;
};

// The texts of the kit in dir as the program reads them: 05046.bin (or its source
// short_texts.txt) and 05046rl.csv, the first text of a rule winning. The faults of
// single lines are check's to tell; a file that is missing or cannot be read is told
// here, and then there are no texts.
std::optional<KitTexts> read_kit_texts(const fs::path& dir) {
    if (std::optional<std::string> problem = directory_problem(dir)) {
        std::fprintf(stderr, "kavlo-kit: %s %s\n", dir.string().c_str(), problem->c_str());
        return std::nullopt;
    }
    Problems problems;
    auto fail = [&](const std::string& file) {
        for (const Problems::Problem& problem : problems.found)
            if (problem.file == file && problem.line == 0)
                std::fprintf(stderr, "kavlo-kit: %s: %s (in the kit in %s)\n", file.c_str(), problem.what.c_str(),
                             dir.string().c_str());
        return std::nullopt;
    };
    KitTexts texts;
    const fs::path bin = dir / "05046.bin", source = dir / "short_texts.txt";
    if (present(bin)) {
        std::optional<std::map<std::uint32_t, std::string>> read = read_bin(bin, problems);
        if (!read) return fail("05046.bin");
        texts.short_texts = std::move(*read);
    } else if (present(source)) {
        std::optional<std::vector<ShortText>> read = read_source(source, "short_texts.txt", problems);
        if (!read) return fail("short_texts.txt");
        for (const ShortText& entry : *read) texts.short_texts.emplace(entry.rule, entry.text);
    } else {
        std::fprintf(stderr, "kavlo-kit: %s holds neither 05046.bin nor short_texts.txt\n", dir.string().c_str());
        return std::nullopt;
    }
    std::optional<std::map<std::uint32_t, std::string>> long_texts = read_long_texts(dir, problems);
    if (!long_texts) return fail("05046rl.csv");
    texts.long_texts = std::move(*long_texts);
    return texts;
}

// A text in a cell of a Markdown table: every character that could start markup is
// escaped, so the text shows as it stands.
std::string markdown_cell(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (std::string_view("\\|<>*_`[]&#").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string text_or_none(const std::map<std::uint32_t, std::string>& texts, std::uint32_t rule) {
    auto it = texts.find(rule);
    return it == texts.end() || it->second.empty() ? std::string() : it->second;
}

std::string severity_text(std::uint32_t severity) {
    return std::string(severity >= 10 ? "Error" : "Warning") + " (" + std::to_string(severity) + ")";
}

// The collection's rules in number order.
std::vector<RuleDef> rules_by_number() {
    const auto& rows = collection_rule_table().rows;
    std::vector<RuleDef> rules(rows.begin(), rows.end());
    std::sort(rules.begin(), rules.end(), [](const RuleDef& a, const RuleDef& b) { return a.rule < b.rule; });
    return rules;
}

int print_rules(const fs::path& dir) {
    std::optional<KitTexts> texts = read_kit_texts(dir);
    if (!texts) return 1;
    std::vector<RuleDef> rules = rules_by_number();
    std::printf(
        "# The %zu rules\n\n"
        "Written by `kavlo-kit rules` from the program's rule table and the texts of a kit (this file\n"
        "from the sample kit); do not edit it by hand.\n\n"
        "Each rule belongs to one field; an error line names it by its number in six digits (033332).\n"
        "An error must be mended before the file is submitted; a warning asks for a check of a value\n"
        "that may be right. The short text is the one that `-x` and automated mode put beside the\n"
        "value, from `05046.bin`; the long text is the one of automated mode's summary, from\n"
        "`05046rl.csv`. `kavlo-kit explain RULE` prints one rule, and [fields.md](fields.md) gives each\n"
        "field's rules in the order in which they are tried.\n\n"
        "| Rule | Field | Severity | Short text | Long text |\n"
        "|---:|---|---|---|---|\n",
        rules.size());
    for (const RuleDef& row : rules) {
        const std::string short_text = text_or_none(texts->short_texts, row.rule);
        const std::string long_text = text_or_none(texts->long_texts, row.rule);
        std::printf("| %u | %u %s | %s | %s | %s |\n", row.rule, row.field, field_table[row.field - 1].name,
                    severity_text(row.severity).c_str(), short_text.empty() ? "(none)" : markdown_cell(short_text).c_str(),
                    long_text.empty() ? "(none)" : markdown_cell(long_text).c_str());
    }
    return print_ok() ? 0 : 1;
}

// "33332" or "033332", as error lines write it.
std::optional<std::uint32_t> rule_number(const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<std::uint32_t>(std::stoul(text));
}

// Where a rule stands among its field's rules, in the order they are tried.
std::string order_in_field(const RuleDef& row) {
    const FieldRules& set = *rules_by_field[row.field - 1];
    std::size_t at = 0;
    for (std::size_t i = 0; i < set.rules.size(); ++i)
        if (set.rules[i].number == row.rule) at = i + 1;
    return "rule " + std::to_string(at) + " of " + std::to_string(set.rules.size()) + " in the order tried";
}

int explain_rule(const std::string& rule_text, const fs::path& dir) {
    std::optional<std::uint32_t> rule = rule_number(rule_text);
    if (!rule) {
        std::fprintf(stderr, "kavlo-kit: explain: \"%s\" is not a rule number (such as 33332)\n", rule_text.c_str());
        return usage();
    }
    const RuleDef* row = collection_rule_table().find(*rule);
    if (row == nullptr) {
        std::fprintf(stderr, "kavlo-kit: %s is not a rule of the collection: its rules are numbered %u to %u (%u rules)\n",
                     rule_text.c_str(), FIRST_RULE_NUMBER, LAST_RULE_NUMBER, RULE_COUNT);
        return 1;
    }
    std::optional<KitTexts> texts = read_kit_texts(dir);
    if (!texts) return 1;
    const std::string short_text = text_or_none(texts->short_texts, row->rule);
    const std::string long_text = text_or_none(texts->long_texts, row->rule);
    std::printf("Rule %u (%06u in error lines)\n"
                "Field:      %u %s, %s\n"
                "Severity:   %s\n"
                "Short text: %s\n"
                "Long text:  %s\n",
                row->rule, row->rule, row->field, field_table[row->field - 1].name, order_in_field(*row).c_str(),
                severity_text(row->severity).c_str(), short_text.empty() ? "(none in this kit)" : short_text.c_str(),
                long_text.empty() ? "(none in this kit)" : long_text.c_str());
    return print_ok() ? 0 : 1;
}

void write_usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: kavlo-kit build-bin <source> <out.bin>   build 05046.bin from its readable source\n"
                 "       kavlo-kit check <dir>                    check the reference kit in a directory\n"
                 "       kavlo-kit fields                         print the 65 fields as Markdown\n"
                 "       kavlo-kit rules [dir]                    print the 300 rules and their texts as Markdown\n"
                 "       kavlo-kit explain <rule> [dir]           print one rule's field, severity and texts\n"
                 "       %s\n"
                 "                                                say what a spreadsheet did to a data file\n"
                 "       %s\n"
                 "                                                write a mended copy of what can be mended safely\n"
                 "A kit directory defaults to the current directory.\n",
                 doctor::DOCTOR_USAGE, doctor::REPAIR_USAGE);
}

int usage() {
    write_usage(stderr);
    return 2;
}

// --help: the usage, then what a person needs beside it, on standard output.
int help() {
    std::puts("kavlo-kit builds and checks the reference kit of kavlo-validate, prints its field and\n"
              "rule references, and says what a spreadsheet did to a data file.\n");
    write_usage(stdout);
    std::puts("  --help      print this text\n"
              "  --version   print the version of kavlo-kit and of the rules it knows\n"
              "\n"
              "Exit status: 0 done (the kit is complete, doctor found nothing); 1 problems found, or\n"
              "a file that cannot be read or written; 2 a bad command line (doctor and repair: also\n"
              "a file they cannot read or write); 3 out of memory or a failure not foreseen.\n"
              "\n"
              "A kit is the five files kavlo-validate reads: 05046va.csv, postcode.csv, subjcode.csv,\n"
              "05046rl.csv and 05046.bin. The sample kit is installed in /usr/share/kavlo-validate/kit/\n"
              "(the tar archive: share/kavlo-validate/kit/; the Windows zip: its folder).\n"
              "More: man kavlo-kit, and the guide (guide.md, beside the README).");
    return print_ok() ? 0 : 1;
}

int version() {
    std::printf("kavlo-kit %s\nValidation Rules Version %s\n", PROGRAM_VERSION, RULES_VERSION);
    return print_ok() ? 0 : 1;
}

int kit_main(const std::vector<std::string>& args) {
    const std::size_t n = args.size();
    // Asked for anywhere on the line, as a person tries them after a command too.
    for (const std::string& arg : args) {
        if (arg == "--help") return help();
        if (arg == "--version") return version();
    }
    if (n == 3 && args[0] == "build-bin") return build_bin(args[1], args[2]);
    if (n == 2 && args[0] == "check") return check_kit(args[1]);
    if (n == 1 && args[0] == "fields") return print_fields();
    if ((n == 1 || n == 2) && args[0] == "rules") return print_rules(n == 2 ? args[1] : ".");
    if ((n == 2 || n == 3) && args[0] == "explain") return explain_rule(args[1], n == 3 ? args[2] : ".");
    if (n >= 1 && args[0] == "doctor") return doctor::doctor_command({args.begin() + 1, args.end()});
    if (n >= 1 && args[0] == "repair") return doctor::repair_command({args.begin() + 1, args.end()});
    return usage();
}

}  // namespace

// Every failure ends here as one message and its status; nothing aborts.
int main(int argc, char** argv) {
    try {
        return kit_main(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        std::fputs("kavlo-kit: out of memory\n", stderr);
    } catch (const fs::filesystem_error& e) {
        std::fprintf(stderr, "kavlo-kit: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kavlo-kit: internal error: %s\n", e.what());
    } catch (...) {
        std::fputs("kavlo-kit: internal error\n", stderr);
    }
    return 3;
}
