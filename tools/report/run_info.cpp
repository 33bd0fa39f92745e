/*
 * Turns an information file into a RunInfo in two stages, and that object carries all state
 * between them. read_run_info parses the file through ProfileFile, copies out counts, flags and
 * arguments, and sets SameRun as a first assumption. complete_run_info must follow once the error
 * files are known: it tests that assumption against file times and data file names, and goes on to
 * count the data file's lines only while SameRun still holds. The helpers at the end turn times
 * and paths into text for display, cutting absolute paths to their last name.
 */
#include "run_info.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

#include "tool_files.h"

namespace fs = std::filesystem;

namespace kavlo::report {

namespace {

constexpr std::uint64_t INFO_LIMIT = 16 << 20;  // far beyond any information file
// The error files are written between the run's start and the information file's
// last write; times are compared with this much room for coarse file times.
constexpr std::time_t SLACK_SECONDS = 3;

// The CR is taken from the back alone, which is what makes CR LF lines read like LF lines. The
// result is a view into the caller's bytes.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

std::optional<std::uint64_t> digits_value(std::string_view text) {
    // Nineteen nines still fit into 64 bits, so the sum below cannot overflow. A text of 20 digits
    // is refused even when it begins with zeros.
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
}

char switch_letter(std::string_view argument) {
    // A lone "-" gives '\0', which matches no case in read_arguments. The cast to unsigned char is
    // needed because tolower is undefined for negative values.
    return argument.size() >= 2 ? static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1]))) : '\0';
}

// The program reads a switch's number into 64 bits and keeps the low 32: -e-1 is
// 4294967295, and no digits read as 0.
std::uint64_t switch_number(const std::string& argument) {
    // Needs at least two characters, as switch_letter has made sure; for "-e" the pointer then
    // stands on the terminating zero. Reading stops at the first character that is no digit, so
    // -e50x gives 50.
    return static_cast<std::uint32_t>(std::strtoll(argument.c_str() + 2, nullptr, 10));
}

void read_arguments(const ProfileFile& profile, RunInfo& info) {
    // Keyed by number because the section's own order is that of text, where Arg10 comes before
    // Arg2. If Arg001 and Arg1 both occur, emplace keeps the one met first, Arg001.
    std::map<std::uint64_t, std::string> numbered;
    if (const auto* args = profile.section("Args"))
        for (const auto& [key, value] : *args)
            if (key.size() > 3 && key.compare(0, 3, "Arg") == 0)
                if (std::optional<std::uint64_t> n = digits_value(std::string_view(key).substr(3)); n && *n > 0)
                    numbered.emplace(*n, value);
    for (const auto& [n, argument] : numbered) {
        info.arguments.push_back(argument);
        // An empty argument counts as no switch but leaves data_file empty, so the next such
        // argument can still fill it. With "-e50 a.txt b.txt" the data file is a.txt, and b.txt is
        // kept in arguments alone.
        if (argument.empty() || argument[0] != '-') {
            if (info.data_file.empty()) info.data_file = argument;
            continue;
        }
        info.switches.push_back(argument);
        // Letters are compared in lower case, so -E50 works as -e50. When -e is repeated the last
        // one counts.
        switch (switch_letter(argument)) {
            case 'y': info.allows_structure_errors = true; break;
            case 'e': info.error_limit = switch_number(argument); break;
            case 'i':
            case 'j':
            case 'n':
            case 'z': info.leaves_out.push_back(argument); break;
            default: break;
        }
    }
}

// The lines of the data file, counted as the program reads them: one per line end,
// and a last line without one.
std::optional<std::uint64_t> count_lines(const fs::path& path, std::string& problem,
                                         const std::function<void(std::string_view)>& also_read) {
    tools::InputFile file;
    if (!file.open(path, problem)) return std::nullopt;
    std::vector<char> block(1 << 20);
    std::uint64_t lines = 0;
    // Starting as a line end makes an empty file count 0 lines. "a\nb" gives 1 + 1 = 2, and
    // "a\nb\n" gives 2 + 0.
    char last = '\n';
    while (std::size_t n = file.read(block.data(), block.size())) {
        lines += static_cast<std::uint64_t>(std::count(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n), '\n'));
        last = block[n - 1];
        // A piece may begin or end in the middle of a line, and its bytes are overwritten by the
        // next read, so the receiver must copy what it wants to keep.
        if (also_read) also_read(std::string_view(block.data(), n));
    }
    // A read of 0 ends the loop at the end of the file and on an error alike; this tells them
    // apart. By then also_read may already have received part of the file.
    if (file.failed()) {
        problem = "cannot be read to its end";
        return std::nullopt;
    }
    return lines + (last != '\n' ? 1 : 0);
}

void look_at_data_file(RunInfo& info, const std::function<void(std::string_view)>& also_read) {
    if (info.data_file.empty()) return;
    fs::path data = info.data_file;
    // A relative name is taken from the information file's directory, not from the current
    // directory of this process.
    info.data_path = data.is_relative() ? info.path.parent_path() / data : data;
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling link passes here and is left to
    // the attempt to open it.
    if (!fs::exists(fs::symlink_status(info.data_path, ec))) {
        info.data_problem = data.is_relative() ? "is not beside " + shown_name(info.path.filename())
                                               : std::string("is no longer where the run read it");
        return;
    }
    std::optional<std::time_t> changed = file_time(info.data_path);
    // If either time is unknown the comparison is skipped and the file is read. With the run's end
    // at second 100, a change at 103 is accepted and one at 104 is not.
    if (changed && info.written && *changed > *info.written + SLACK_SECONDS) {
        info.data_problem = "has changed since the run";
        return;
    }
    std::string problem;
    info.data_lines = count_lines(info.data_path, problem, also_read);
    // The texts are written to follow a file's name in a sentence: "is a directory" becomes
    // "cannot be read: is a directory", while "cannot be read to its end" stays as it is.
    if (!info.data_lines) info.data_problem = problem.rfind("cannot", 0) == 0 ? problem : "cannot be read: " + problem;
}

}  // namespace

// ---- Files of sections and keys

bool ProfileFile::parse(std::string_view bytes) {
    // Clearing first lets one object parse again. After a false result the sections read so far
    // remain, so callers must test the result before using them.
    sections_.clear();
    std::map<std::string, std::string, std::less<>>* current = nullptr;
    bool any_key = false;
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\n');
        std::string_view line = trim(bytes.substr(0, end));
        // At the last line `end` is npos, and npos + 1 would wrap to 0 and hand the same bytes
        // back without end.
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            // A heading that occurs twice continues the same section. Both brackets have matched,
            // so the line has at least two characters and the subtraction cannot wrap.
            current = &sections_[std::string(line.substr(1, line.size() - 2))];
            continue;
        }
        std::size_t equals = line.find('=');
        if (current == nullptr || equals == std::string_view::npos || equals == 0) return false;
        // The first "=" divides the line, so a value may contain more of them. The value keeps its
        // leading blanks, and a repeated key keeps its first value.
        current->emplace(std::string(trim(line.substr(0, equals))), std::string(line.substr(equals + 1)));
        any_key = true;
    }
    return any_key;
}

// The pointer refers into this object and is invalid after the next parse or once the object is
// gone.
const std::map<std::string, std::string, std::less<>>* ProfileFile::section(std::string_view name) const {
    auto it = sections_.find(name);
    return it == sections_.end() ? nullptr : &it->second;
}

const std::string* ProfileFile::value(std::string_view section_name, std::string_view key) const {
    const auto* keys = section(section_name);
    if (!keys) return nullptr;
    auto it = keys->find(key);
    return it == keys->end() ? nullptr : &it->second;
}

std::optional<std::uint64_t> ProfileFile::number(std::string_view section_name, std::string_view key) const {
    const std::string* text = value(section_name, key);
    // A missing key and a text that is no plain number both give nullopt. Trimming is needed here
    // because parse keeps blanks after the "=".
    return text ? digits_value(trim(*text)) : std::nullopt;
}

// ---- The information file

fs::path info_path_for(const fs::path& error_file) {
    std::string ext = error_file.extension().string();
    fs::path info = error_file;
    // The comparison respects case. "out/B.ERRORS" gives "out/B.INF", and "out/05146.err" gives
    // "out/05046.INF".
    if (ext == ".ERRORS" || ext == ".WARNINGS") return info.replace_extension(".INF");
    return info.replace_filename("05046.INF");
}

RunInfo read_run_info(const fs::path& path) {
    RunInfo info;
    info.path = path;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return info;
    std::string bytes;
    if (!tools::read_input(path, INFO_LIMIT, bytes, info.problem)) {
        info.standing = InfoStanding::Unreadable;
        return info;
    }
    ProfileFile profile;
    if (!profile.parse(bytes) || !profile.section("Main")) {
        info.standing = InfoStanding::Unreadable;
        info.problem = "is not an information file (no [Main] section of keys)";
        return info;
    }
    info.standing = InfoStanding::SameRun;
    // Copies the text, since the profile's strings die with this function. A key with an empty
    // value still counts as present.
    auto text = [&](const char* section, const char* key) -> std::optional<std::string> {
        if (const std::string* v = profile.value(section, key)) return *v;
        return std::nullopt;
    };
    info.version = text("Main", "Version");
    info.rules_version = text("Main", "RulesVersion");
    info.records = profile.number("Main", "NumberOfRecords");
    info.errors = profile.number("Main", "NumberOfErrors");
    info.warnings = profile.number("Main", "NumberOfWarnings");
    info.seconds = profile.number("Time", "SecondsElapsed");
    info.structure_error = text("Flags", "DataStructureError");
    info.internal_error = text("Flags", "InternalError");
    info.error_limit_key = profile.value("Flags", ERROR_LIMIT_KEY) != nullptr;
    info.written = file_time(path);
    read_arguments(profile, info);
    return info;
}

namespace {

void judge_standing(RunInfo& info, const std::vector<fs::path>& error_files,
                    const std::vector<std::string>& block_data_files) {
    if (info.written) {
        // A missing duration counts as 0 seconds. With the last write at 1000 and 60 seconds
        // elapsed, the start is 937: an error file of 930 means LaterRun, one of 1004 EarlierRun.
        const std::time_t start = *info.written - static_cast<std::time_t>(info.seconds.value_or(0)) - SLACK_SECONDS;
        for (const fs::path& file : error_files) {
            std::optional<std::time_t> time = file_time(file);
            if (!time) continue;
            if (*time < start) {
                info.standing = InfoStanding::LaterRun;
                return;
            }
            // No return here, because a file further on may still be older than the start, and
            // LaterRun takes precedence.
            if (*time > *info.written + SLACK_SECONDS) info.standing = InfoStanding::EarlierRun;
        }
        if (info.standing != InfoStanding::SameRun) return;
    }
    if (info.data_file.empty()) return;
    // Names are compared as exact text, and a single differing one decides.
    for (const std::string& name : block_data_files)
        if (name != info.data_file) {
            info.standing = InfoStanding::OtherData;
            return;
        }
}

}  // namespace

void complete_run_info(RunInfo& info, const std::vector<fs::path>& error_files,
                       const std::vector<std::string>& block_data_files,
                       const std::function<void(std::string_view)>& also_read) {
    if (info.standing != InfoStanding::SameRun) return;
    judge_standing(info, error_files, block_data_files);
    if (info.standing != InfoStanding::SameRun) return;
    // Comes after the judging, since a name taken from the block would merely be compared with
    // itself. With several names there is no telling which to take, so none is.
    if (info.data_file.empty() && block_data_files.size() == 1) info.data_file = block_data_files.front();
    look_at_data_file(info, also_read);
}

// ---- Times and names

std::optional<std::time_t> file_time(const fs::path& path) {
    std::error_code ec;
    fs::file_time_type time = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    // Through the two clocks' present moments: not every standard library has
    // file_clock::to_sys yet (the web build's has not).
    const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        time - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
    return std::chrono::system_clock::to_time_t(system);
}

std::string local_time_text(std::time_t time) {
    // The result lies in storage that later calls may overwrite, so it is formatted at once. Null
    // means the time has no calendar form.
    const std::tm* local = std::localtime(&time);
    if (!local) return "an unknown time";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
    return text;
}

namespace {

bool absolute_text(std::string_view s) {
    if (!s.empty() && (s[0] == '/' || s[0] == '\\')) return true;
    return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

}  // namespace

std::string base_name(std::string_view s) {
    std::string_view name = s;
    while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
    // What was cut off the end; one separator of it is put back. "/data/set//" gives "set/", and
    // "/" alone stays "/".
    std::string_view trailing = s.substr(name.size());
    std::size_t cut = name.find_last_of("/\\:");
    if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
    return std::string(name) + std::string(trailing.substr(0, 1));
}

std::string shown_name(const fs::path& path) {
    std::string text = path.string();
    return absolute_text(text) ? base_name(text) : text;
}

std::string shown_argument(std::string_view argument) {
    // A path may follow a switch letter directly: "-i/home/set/list.txt" becomes "-ilist.txt". A
    // relative path after the letter is left alone.
    if (argument.size() > 2 && argument[0] == '-' && absolute_text(argument.substr(2)))
        return std::string(argument.substr(0, 2)) + base_name(argument.substr(2));
    return absolute_text(argument) ? base_name(argument) : std::string(argument);
}

}  // namespace kavlo::report
