// kavlo-report: one HTML page of what kavlo-validate found, from its error files.
//
//   kavlo-report [--kit DIR] [-o FILE] [--csv FILE] ERRORFILE...
//
// Exit status 0 when the page was written; 1 when a file cannot be read, is not an
// error file or an output cannot be written; 2 for a bad command line.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "error_file.h"
#include "html_page.h"
#include "kit_texts.h"
#include "report_model.h"
#include "text.h"

namespace fs = std::filesystem;
using namespace kavlo::report;

namespace {

constexpr const char* USAGE =
    "Usage: kavlo-report [--kit DIR] [-o FILE] [--csv FILE] ERRORFILE...\n"
    "Writes one HTML page of the error files that kavlo-validate wrote: 05046.err in any\n"
    "of its forms, or the B.ERRORS and B.WARNINGS files of automated mode.\n"
    "  --kit DIR   the rule texts from DIR/05046.bin and DIR/05046rl.csv (by default they\n"
    "              are looked for beside the error files)\n"
    "  -o FILE     the page (default report.html)\n"
    "  --csv FILE  also the per-rule table, for a spreadsheet\n";

struct Options {
    std::optional<fs::path> kit;
    fs::path output = "report.html";
    std::optional<fs::path> csv;
    std::vector<fs::path> files;
};

int usage_error(const std::string& message) {
    std::fprintf(stderr, "kavlo-report: %s\n%s", message.c_str(), USAGE);
    return 2;
}

// Returns 0 when the options were read; otherwise the exit status.
int read_options(int argc, char** argv, Options& options) {
    bool only_files = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const std::string& name, std::string& out) {
            if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
                out = arg.substr(name.size() + 1);
                return true;
            }
            if (arg != name) return false;
            if (i + 1 >= argc) throw std::string(name + " needs a value");
            out = argv[++i];
            return true;
        };
        std::string text;
        try {
            if (only_files || arg == "-" || arg.empty() || arg[0] != '-') options.files.emplace_back(arg);
            else if (arg == "--") only_files = true;
            else if (arg == "--help") {
                std::fputs(USAGE, stdout);
                return -1;
            } else if (value("--kit", text)) options.kit = text;
            else if (value("--csv", text)) options.csv = text;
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
    std::string ext = path.extension().string();
    if (ext != ".ERRORS" && ext != ".WARNINGS") return {};
    return fs::absolute(path).lexically_normal().replace_extension().string();
}

bool load_texts(const fs::path& dir, KitTexts& texts, bool complain) {
    bool ok = true;
    std::string problem;
    fs::path bin = dir / "05046.bin", long_texts = dir / "05046rl.csv";
    std::error_code ec;
    if (texts.short_source.empty() && (complain || fs::exists(bin, ec))) {
        if (!read_short_texts(bin, texts, problem) || !problem.empty()) {
            std::fprintf(stderr, "kavlo-report: %s: %s\n", bin.string().c_str(), problem.c_str());
            ok = false;
        }
    }
    problem.clear();
    if (texts.long_source.empty() && (complain || fs::exists(long_texts, ec))) {
        if (!read_long_texts(long_texts, texts, problem)) {
            std::fprintf(stderr, "kavlo-report: %s: %s\n", long_texts.string().c_str(), problem.c_str());
            ok = false;
        }
    }
    return ok;
}

bool write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out) return true;
    std::fprintf(stderr, "kavlo-report: cannot write %s: %s\n", path.string().c_str(), std::strerror(errno));
    return false;
}

// Reads one file into its run; returns false, having said why, when it cannot.
bool read_into(Report& report, std::size_t run, const fs::path& path) {
    InputFile input;
    input.path = path.string();
    Report::Intake intake = report.intake(run, input);
    ReadResult result = read_error_file(path, intake);
    intake.file().format = result.format;
    intake.file().lines = result.lines;
    switch (result.status) {
        case ReadStatus::Ok: return true;
        case ReadStatus::CannotOpen:
        case ReadStatus::ReadFailed:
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

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (int status = read_options(argc, argv, options)) return status < 0 ? 0 : status;

    Report report;
    std::map<std::string, std::size_t> batches;
    std::vector<fs::path> seen;
    std::error_code ec;
    for (const fs::path& path : options.files) {
        fs::path canonical = fs::weakly_canonical(path, ec);
        if (std::find(seen.begin(), seen.end(), canonical) != seen.end()) {
            std::fprintf(stderr, "kavlo-report: %s is given twice; read once\n", path.string().c_str());
            continue;
        }
        seen.push_back(canonical);
        std::string batch = batch_of(path);
        std::size_t run;
        if (batch.empty()) run = report.add_run();
        else if (auto it = batches.find(batch); it != batches.end()) run = it->second;
        else run = batches[batch] = report.add_run();
        if (!read_into(report, run, path)) return 1;
    }
    report.finish();

    KitTexts texts;
    if (options.kit) {
        if (!fs::is_directory(*options.kit, ec)) {
            std::fprintf(stderr, "kavlo-report: --kit %s is not a directory\n", options.kit->string().c_str());
            return 1;
        }
        load_texts(*options.kit, texts, true);
    } else {
        for (const fs::path& path : options.files) load_texts(fs::absolute(path).parent_path(), texts, false);
    }

    if (!write_file(options.output, make_page(report, texts))) return 1;
    if (options.csv && !write_file(*options.csv, make_csv(report, texts))) return 1;
    std::printf("kavlo-report: wrote %s: %llu errors, %llu warnings, %llu records reported, "
                "%llu data structure errors\n",
                options.output.string().c_str(), static_cast<unsigned long long>(report.total_errors()),
                static_cast<unsigned long long>(report.total_warnings()),
                static_cast<unsigned long long>(report.total_records()),
                static_cast<unsigned long long>(report.total_structure_errors()));
    return 0;
}
