// kavlo-report: one HTML page of what kavlo-validate found, from its error files.
//
//   kavlo-report [--kit DIR] [-o FILE] [--csv FILE] [--records-csv FILE] ERRORFILE...
//   kavlo-report --help | --version
//
// Exit status 0 when the page was written; 1 when a file cannot be read, is not an
// error file, or an output cannot be written or would be a file it reads; 2 for a bad
// command line; 3 when it runs out of memory or fails in a way it did not foresee.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "error_file.h"
#include "first_aid.h"
#include "html_page.h"
#include "kit_texts.h"
#include "report_model.h"
#include "run/version.h"
#include "run_info.h"
#include "text.h"
#include "tool_files.h"

namespace fs = std::filesystem;
using namespace kavlo::report;
namespace tools = kavlo::tools;

namespace {

// Turns a command line of error files into an HTML page and, on request, two CSV tables.
// report_main groups the files into runs and loads the rule texts, information files and
// valid-entry lists; read_into then feeds each error file through an Intake sink into one shared
// Report, with a RecordsCsv sink beside it when that table is wanted. Inputs and outputs are
// checked for clashes before an output is opened, and again once the data files are known. Outputs
// are committed only after all their contents have been produced, and main turns whatever escapes
// into a message and an exit status.
constexpr const char* USAGE =
    "Usage: kavlo-report [--kit DIR] [-o FILE] [--csv FILE] [--records-csv FILE] ERRORFILE...\n"
    "Writes one HTML page of the error files that kavlo-validate wrote: 05046.err in any\n"
    "of its forms, or the B.ERRORS and B.WARNINGS files of automated mode. The run's\n"
    "information file beside them (05046.INF, B.INF) is read too.\n"
    "  --kit DIR           the rule texts from DIR/05046.bin and DIR/05046rl.csv (by default\n"
    "                      they are looked for beside the error files)\n"
    "  -o FILE             the page (default report.html)\n"
    "  --csv FILE          also the per-rule table, for a spreadsheet\n"
    "  --records-csv FILE  also every breach, one row each, for a spreadsheet\n";

// --help says this after the usage.
constexpr const char* HELP_MORE =
    "  --help              print this text\n"
    "  --version           print the version of kavlo-report and of the rules it was made with\n"
    "\n"
    "Exit status: 0 the page was written; 1 a file cannot be read, is not an error file, or\n"
    "an output cannot be written or would be a file it reads; 2 a bad command line; 3 out of\n"
    "memory or a failure not foreseen.\n"
    "More: man kavlo-report, and section 6 of the guide (guide.md, beside the README).\n";

// An unset kit makes report_main look for the texts beside the error files; an unset csv or
// records_csv means that table is not made. An option given again replaces its earlier value,
// while files keeps the order of the command line, which later decides the order of the runs.
struct Options {
    std::optional<fs::path> kit;
    fs::path output = "report.html";
    std::optional<fs::path> csv;
    std::optional<fs::path> records_csv;
    std::vector<fs::path> files;
};

int usage_error(const std::string& message) {
    std::fprintf(stderr, "kavlo-report: %s\n%s", message.c_str(), USAGE);
    return 2;
}

// -1 when the text of --help or --version reached standard output; 1 when it could
// not be written.
int answered() { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? -1 : 1; }

// Returns 0 when the options were read; otherwise the exit status (-1: --help or
// --version, answered).
int read_options(int argc, char** argv, Options& options) {
    // Set by "--": from then on each argument is a file name, so that a name beginning with a dash
    // can be given.
    bool only_files = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Matches one option in either spelling, "--csv=FILE" or "--csv FILE", and puts its value
        // in out. It captures i by reference because the second spelling uses up an extra
        // argument.
        auto value = [&](const std::string& name, std::string& out) {
            // The comparison takes in the equals sign, so "--csv=a.csv" gives "a.csv" while a
            // longer option name that merely begins with "--csv" does not match.
            if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
                out = arg.substr(name.size() + 1);
                return true;
            }
            if (arg != name) return false;
            // Thrown as a plain string to leave both the lambda and the chain of tests below; the
            // handler at the end of the loop body makes it a usage error.
            if (i + 1 >= argc) throw std::string(name + " needs a value");
            // Moves the loop on past the value, which is taken even when it begins with a dash.
            out = argv[++i];
            return true;
        };
        std::string text;
        try {
            if (only_files || arg == "-" || arg.empty() || arg[0] != '-') options.files.emplace_back(arg);
            else if (arg == "--") only_files = true;
            else if (arg == "--help") {
                std::fputs(USAGE, stdout);
                std::fputs(HELP_MORE, stdout);
                // Arguments after this one are not looked at, but a bad option before it has
                // already ended the run with status 2.
                return answered();
            } else if (arg == "--version") {
                std::printf("kavlo-report %s\nValidation Rules Version %s\n", kavlo::PROGRAM_VERSION,
                            kavlo::RULES_VERSION);
                return answered();
            } else if (value("--kit", text)) options.kit = text;
            else if (value("--csv", text)) options.csv = text;
            else if (value("--records-csv", text)) options.records_csv = text;
            else if (value("-o", text) || value("--output", text)) options.output = text;
            else if (arg.size() > 2 && arg.compare(0, 2, "-o") == 0) options.output = arg.substr(2);
            else return usage_error("unknown option " + arg);
        } catch (const std::string& message) {
            return usage_error(message);
        }
    }
    if (options.files.empty()) return usage_error("no error file given");
    return 0;
}

// The B.ERRORS and B.WARNINGS of one batch are one run; every other file is a run of
// its own.
std::string batch_of(const fs::path& path) {
    // Gives the two files of a batch one common key: "B.ERRORS" and "./B.WARNINGS" in the folder
    // /d both become "/d/B". An empty key means the file belongs to no batch. The extension must
    // match in upper case.
    std::string ext = path.extension().string();
    if (ext != ".ERRORS" && ext != ".WARNINGS") return {};
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    // When the absolute path cannot be had, the path as given serves as the key, so only files
    // spelled with the same folder still meet.
    return (ec ? path : absolute).lexically_normal().replace_extension().string();
}

// Each run's error files, each file once.
std::vector<std::vector<fs::path>> group_runs(const std::vector<fs::path>& files) {
    std::vector<std::vector<fs::path>> runs;
    // From a batch's key to its place in runs. An index is kept because runs grows as files are
    // added.
    std::map<std::string, std::size_t> batches;
    std::vector<fs::path> seen;
    for (const fs::path& path : files) {
        bool twice = false;
        // Compared with each file kept so far, so that one file reached by two spellings is not
        // counted twice.
        for (const fs::path& earlier : seen) twice = twice || tools::same_file(earlier, path);
        if (twice) {
            std::fprintf(stderr, "kavlo-report: %s is given twice; read once\n", path.string().c_str());
            continue;
        }
        seen.push_back(path);
        std::string batch = batch_of(path);
        if (batch.empty()) runs.push_back({path});
        else if (auto it = batches.find(batch); it != batches.end()) runs[it->second].push_back(path);
        else {
            // Noted before the push, when the size is still the index that the new run is about to
            // get.
            batches[batch] = runs.size();
            runs.push_back({path});
        }
    }
    return runs;
}

// Loads a kit's texts from dir; a file that is there (or, with complain, any file)
// but cannot be read is named on standard error.
void load_texts(const fs::path& dir, KitTexts& texts, bool complain) {
    std::string problem;
    fs::path bin = dir / "05046.bin", long_texts = dir / "05046rl.csv";
    std::error_code ec;
    // An empty source means no earlier folder supplied this text, so the first folder that does
    // wins. symlink_status does not follow a link, so a link that leads nowhere counts as present
    // and is reported, not passed over in silence.
    if (texts.short_source.empty() && (complain || fs::exists(fs::symlink_status(bin, ec)))) {
        // A reason may come with success too, as for texts cut short, and is then worth printing
        // although the texts are used.
        if (!read_short_texts(bin, texts, problem) || !problem.empty())
            std::fprintf(stderr, "kavlo-report: %s: %s\n", bin.string().c_str(), problem.c_str());
    }
    // Keeps a reason left by the short texts from being printed for the long ones.
    problem.clear();
    if (texts.long_source.empty() && (complain || fs::exists(fs::symlink_status(long_texts, ec)))) {
        if (!read_long_texts(long_texts, texts, problem))
            std::fprintf(stderr, "kavlo-report: %s: %s\n", long_texts.string().c_str(), problem.c_str());
    }
}

// Reads one file into its run (and its breaches into the records table); returns
// false, having said why, when it cannot.
bool read_into(Report& report, std::size_t run, const fs::path& path, RecordsCsv* records) {
    // The intake must exist before reading starts, since it adds the file to the run and receives
    // its lines. Format and line count are known only from the result and are filled in
    // afterwards, also when reading failed.
    InputFile input;
    input.path = path.string();
    Report::Intake intake = report.intake(run, input);
    ReadResult result;
    if (records) {
        records->start_run(run);
        // One pass over the file serves both the report and the records table.
        TeeSink both(intake, *records);
        result = read_error_file(path, both);
    } else {
        result = read_error_file(path, intake);
    }
    InputFile& file = intake.file();
    file.format = result.format;
    file.lines = result.lines;
    // The intake has already printed the first 20 such lines one by one. With 25 of them, this
    // adds a single message for the other 5.
    if (file.unknown_lines > file.unknown_first.size())
        std::fprintf(stderr, "kavlo-report: %s: %llu more lines skipped, not lines of a known error file format\n",
                     input.path.c_str(), static_cast<unsigned long long>(file.unknown_lines - file.unknown_first.size()));
    switch (result.status) {
        case ReadStatus::Ok: return true;
        case ReadStatus::CannotOpen:
        case ReadStatus::ReadFailed:
            // For these two statuses first_line carries the reason for the failure; for a file of
            // another kind it carries the text of the offending line.
            std::fprintf(stderr, "kavlo-report: cannot read %s: %s\n", input.path.c_str(), result.first_line.c_str());
            return false;
        case ReadStatus::NotErrorFile:
            std::fprintf(stderr,
                         "kavlo-report: %s is not an error file of kavlo-validate: line %llu is neither a "
                         "column header nor an error line (\"%s\")\n",
                         input.path.c_str(), static_cast<unsigned long long>(result.lines),
                         printable(result.first_line, 60).c_str());
            return false;
    }
    return false;
}

bool commit(tools::OutputFile& out) {
    std::string problem;
    if (out.commit(problem)) return true;
    std::fprintf(stderr, "kavlo-report: cannot write %s: %s\n", out.target().string().c_str(), problem.c_str());
    return false;
}

bool open_output(tools::OutputFile& out) {
    std::string problem;
    if (out.open(problem)) return true;
    std::fprintf(stderr, "kavlo-report: cannot write %s: %s\n", out.target().string().c_str(), problem.c_str());
    return false;
}

// Prints each clash before answering, so that the user sees all of them in one go.
bool free_to_write(const tools::FileRoles& roles) {
    std::vector<std::string> clashes = roles.clashes();
    for (const std::string& clash : clashes) std::fprintf(stderr, "kavlo-report: %s\n", clash.c_str());
    return clashes.empty();
}

int report_main(int argc, char** argv) {
    Options options;
    // Zero goes on; -1 means the text asked for was printed and becomes exit status 0; 1 and 2 are
    // passed on as they are.
    if (int status = read_options(argc, argv, options)) return status < 0 ? 0 : status;
    const std::vector<std::vector<fs::path>> runs = group_runs(options.files);

    // Everything that is read is known before anything is written.
    KitTexts texts;
    if (options.kit) {
        std::error_code ec;
        // The error code overload does not throw, so a folder that cannot be examined gets this
        // message too.
        if (!fs::is_directory(*options.kit, ec)) {
            std::fprintf(stderr, "kavlo-report: --kit %s is not a directory\n", options.kit->string().c_str());
            return 1;
        }
        load_texts(*options.kit, texts, true);
    } else {
        // A file given without a folder has an empty parent path, and the texts are then looked
        // for in the current directory.
        for (const fs::path& path : options.files) load_texts(path.parent_path(), texts, false);
    }
    std::vector<RunInfo> infos;
    // One information file per run: the files of a batch share it, so the first of them is enough
    // to find it. group_runs never makes an empty run, so front() is valid.
    for (const std::vector<fs::path>& files : runs) infos.push_back(read_run_info(info_path_for(files.front())));
    kavlo::doctor::KitLists kit_lists;
    const std::optional<fs::path> lists = load_kit_lists(options.kit, options.files, kit_lists);

    // Only files that were really read are entered as inputs; a text or information file that was
    // not found cannot clash.
    tools::FileRoles roles;
    for (const std::vector<fs::path>& files : runs)
        for (const fs::path& path : files) roles.input(path, "an error file");
    if (!texts.short_source.empty()) roles.input(texts.short_source, "the kit's short texts");
    if (!texts.long_source.empty()) roles.input(texts.long_source, "the kit's long texts");
    if (lists) roles.input(*lists, "the kit's valid entries");
    for (const RunInfo& info : infos)
        if (info.read()) roles.input(info.path, "the run's information file");
    roles.output(options.output, "the page");
    if (options.csv) roles.output(*options.csv, "the rule table (--csv)");
    if (options.records_csv) roles.output(*options.records_csv, "the records table (--records-csv)");
    // Must come before the records table is opened below, the first output to be touched.
    if (!free_to_write(roles)) return 1;

    // Opened ahead of the reading because its rows are written while the error files are read. It
    // is declared before records, whose callback holds a reference to it, and so outlives it.
    std::optional<tools::OutputFile> records_file;
    std::optional<RecordsCsv> records;
    if (options.records_csv) {
        records_file.emplace(*options.records_csv);
        if (!open_output(*records_file)) return 1;
        records.emplace([&file = *records_file](std::string_view bytes) { file.write(bytes); }, texts, runs.size() > 1);
    }

    // Takes the address of kit_lists, which is declared earlier in this function and therefore
    // lives longer than the report.
    Report report(&kit_lists);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::size_t run = report.add_run(infos[i]);
        for (const fs::path& path : runs[i])
            if (!read_into(report, run, path, records ? &*records : nullptr)) return 1;
        // A reference into the report's list of runs, good only until the next add_run, so it must
        // not be kept beyond this turn of the loop.
        RunInfo& info = report.run(run).info;
        // Needs the data file names that the blocks gave, so it has to follow the reading of all
        // the run's files.
        complete_run(info, runs[i], report.run(run).block_data_files, &kit_lists, report.run(run).first_aid);
        if (info.data_lines) roles.input(info.data_path, "the run's data file");
    }
    // Must follow the last file and precede make_page and make_csv, which use the ranked rules and
    // records.
    report.finish();
    if (!free_to_write(roles)) return 1;  // the data files are known now

    tools::OutputFile page(options.output);
    if (!open_output(page)) return 1;
    page.write(make_page(report, texts));
    std::optional<tools::OutputFile> csv;
    if (options.csv) {
        csv.emplace(*options.csv);
        if (!open_output(*csv)) return 1;
        csv->write(make_csv(report, texts));
    }
    // Hands rows still held back to the file; it has to come before that file's commit.
    if (records) records->flush();
    // Stops at the first failure, in the order page, rule table, records table; those before it
    // have been committed by then.
    if (!commit(page) || (csv && !commit(*csv)) || (records_file && !commit(*records_file))) return 1;

    std::printf("kavlo-report: wrote %s: %llu errors, %llu warnings, %llu records reported, "
                "%llu data structure errors\n",
                options.output.string().c_str(), static_cast<unsigned long long>(report.total_errors()),
                static_cast<unsigned long long>(report.total_warnings()),
                static_cast<unsigned long long>(report.total_records()),
                static_cast<unsigned long long>(report.total_structure_errors()));
    // Output is buffered, so a full disk or closed pipe may show only at the flush. The page and
    // tables are already committed here.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kavlo-report: cannot write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

// Every failure ends here as one message and its status; nothing aborts.
int main(int argc, char** argv) {
    // The handlers go from special to general: bad_alloc and filesystem_error both derive from
    // std::exception and would be swallowed by its handler if that came first.
    try {
        return report_main(argc, argv);
    } catch (const std::bad_alloc&) {
        // A fixed text, since building a message could need the memory that has just run out.
        std::fputs("kavlo-report: out of memory\n", stderr);
    } catch (const fs::filesystem_error& e) {
        std::fprintf(stderr, "kavlo-report: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kavlo-report: internal error: %s\n", e.what());
    } catch (...) {
        std::fputs("kavlo-report: internal error\n", stderr);
    }
    return 3;
}
