// The run behind an error file, as its information file tells it: 05046.INF beside
// a person's 05046.err (05146.err of -g6 too), B.INF beside the B.ERRORS and
// B.WARNINGS of automated mode. The page reads the program's own counts from it
// rather than recounting, and says plainly when the file is missing or is not of
// the same run as the error file.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo::report {

// The key that the program adds to Flags when the error limit ended a run with lines
// of the data file left unread. Older runs do not write it; the report then judges
// from the counts and the -e switch.
constexpr std::string_view ERROR_LIMIT_KEY = "ErrorLimitReached";
constexpr std::uint64_t DEFAULT_ERROR_LIMIT = 1000;

// A file of sections and keys: "[Section]" lines, "Key=Value" lines, CR LF or LF.
class ProfileFile {
public:
    // False when the bytes are not such a file (a line that is neither, or no key).
    bool parse(std::string_view bytes);
    const std::string* value(std::string_view section, std::string_view key) const;
    std::optional<std::uint64_t> number(std::string_view section, std::string_view key) const;
    const std::map<std::string, std::string, std::less<>>* section(std::string_view name) const;

private:
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> sections_;
};

// How the information file stands to the error file.
enum class InfoStanding {
    Absent,       // no information file beside the error file
    Unreadable,   // there, but not a file of sections and keys, or not readable
    SameRun,      // of the run that wrote the error file, as far as can be told
    LaterRun,     // written by a run after the one that wrote the error file
    EarlierRun,   // the error file was written after it, by another run
    OtherData,    // it names another data file than the error file does
};

struct RunInfo {
    InfoStanding standing = InfoStanding::Absent;
    std::filesystem::path path;  // where it was looked for
    std::string problem;         // Unreadable: why

    std::optional<std::string> version;        // Main/Version (a person's run only)
    std::optional<std::string> rules_version;  // Main/RulesVersion
    std::optional<std::uint64_t> records;      // Main/NumberOfRecords: the lines checked
    std::optional<std::uint64_t> errors;       // Main/NumberOfErrors
    std::optional<std::uint64_t> warnings;     // Main/NumberOfWarnings
    std::optional<std::uint64_t> seconds;      // Time/SecondsElapsed
    std::optional<std::string> structure_error;  // Flags/DataStructureError
    std::optional<std::string> internal_error;   // Flags/InternalError
    bool error_limit_key = false;                // Flags/ErrorLimitReached
    std::optional<std::time_t> written;          // the file's time: when the run ended

    std::vector<std::string> arguments;  // Arg001 on, in order (Arg000, the program, left out)
    std::string data_file;               // the first argument that is not a switch
    std::vector<std::string> switches;   // the others, as given
    bool allows_structure_errors = false;  // -y
    std::uint64_t error_limit = DEFAULT_ERROR_LIMIT;  // -e; 0 for none
    std::vector<std::string> leaves_out;  // -i, -j, -n, -z: not every rule was checked

    // The data file, when it is at hand beside the information file and unchanged
    // since the run: its lines, to know how many the run left unchecked.
    std::optional<std::uint64_t> data_lines;
    std::filesystem::path data_path;  // where it was looked for, when named
    // Why it was not read, when it was looked for and not read: "is not beside
    // 05046.INF", "has changed since the run", "cannot be read: is a directory".
    std::string data_problem;

    bool read() const { return standing != InfoStanding::Absent && standing != InfoStanding::Unreadable; }
};

// Where a run's information file is: B.INF for B.ERRORS and B.WARNINGS, 05046.INF
// for any other error file (-g6 names the error file 05146.err, not that file).
std::filesystem::path info_path_for(const std::filesystem::path& error_file);

// Reads the information file at `path` (no file: Absent).
RunInfo read_run_info(const std::filesystem::path& path);

// Once the error files are read: settles the standing from the times of the files
// (the error files of a run are written between its start and the information
// file's last write) and from the data file names that data structure error blocks
// give, and counts the lines of the data file when it is at hand, handing each piece
// it reads of it to `also_read` as well (so that it is read once). A run that a data
// structure error ended records no arguments; its data file is then the one the
// block names.
void complete_run_info(RunInfo& info, const std::vector<std::filesystem::path>& error_files,
                       const std::vector<std::string>& block_data_files,
                       const std::function<void(std::string_view)>& also_read = {});

// How a run ended before the end of its data file, if it did.
struct EarlyEnd {
    enum class Kind { None, StructureError, ErrorLimit } kind = Kind::None;
    std::uint64_t checked = 0;              // records checked before the end
    std::optional<std::uint64_t> line;      // the data line of the structure error
    std::optional<std::uint64_t> unchecked;  // lines left unchecked, where known
    bool certain = true;                    // false: only likely (no information file)
};

// A file time as the page shows it: "2009-03-26 15:13:48", local time.
std::string local_time_text(std::time_t time);
std::optional<std::time_t> file_time(const std::filesystem::path& path);

// A path as the page may show it: a relative path as it was given, an absolute one
// by its last name alone, so that a page sent on names no one's directories.
std::string shown_name(const std::filesystem::path& path);
// The last name of a path written with / or \ (a trailing separator kept).
std::string base_name(std::string_view path);
// An argument of the program with any absolute path in it cut to its last name.
std::string shown_argument(std::string_view argument);

}  // namespace kavlo::report
