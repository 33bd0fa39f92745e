// kavlo-bench: how fast the whole program validates a large data file, measured
// against a floor that only reads the file and splits each line into its fields.
//
//   bench/run.sh [options]            builds the bench preset and runs this
//   build-bench/bench/kavlo-bench [--records=N] [--kit=sample|fixture|realistic|DIR]
//                                 [--scratch=DIR] [benchmark flags]
//
// It lays the kit and six data files of N records (default 200000; comma-separated
// with a line in ten quoted, comma-separated as spreadsheets quote text cells, and
// fixed-length; a quarter of the records faulty or every record faulty; INSTID the
// kit's first, the long lists' codes the kit's in turn) in a scratch directory and
// measures, in records per second, on one thread (KAVLO_THREADS=1):
//   floor             LineReader and split_csv / split_fixed on the line, nothing else
//   prepare_line      the same with prepare_line's checks (characters, checksum, counts)
//   faulty_floor      the floor over the file whose every record is faulty
//   default           run_program over the file, no switches but -e0
//   explain           the same with -x (wide error lines with the short rule texts)
//   automated         -f1 with a record output file (the calling system's mode)
//   faulty_default    default over the file whose every record breaks five rules or more
//   faulty_uc         the same with -uc (comma-separated lines with the full rule texts)
//   faulty_automated  automated over that file
// Each case's time is set against the floor of its own data file.
// Every run uses -e0 so that the error limit does not stop it part way, and checks
// that it processed every record. The console output of the runs goes to /dev/null.
// Before measuring, the program runs over the first records of each data file to
// check what the file claims: its clean records pass, and every record of the
// faulty file reports an error in each field that was given a wrong value.
// --kit=realistic is a kit of a real coding manual's size (see realistic_kit.h).
// Afterwards each case runs once more in a fresh child process, which reports its
// peak resident memory, and a table gives the rates, each one's time relative to
// the floor, and the peaks.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/line_reader.h"
#include "data_file.h"
#include "engine/dispatch.h"
#include "input/field_table.h"
#include "input/line.h"
#include "run/driver.h"
#include "run/fatal.h"
#include "common/settings.h"

namespace fs = std::filesystem;
using kavlo::bench::Layout;
using kavlo::bench::Mix;

namespace {

struct Options {
    std::uint64_t records = 200000;
    fs::path kit = KAVLO_BENCH_SAMPLE_KIT;
    fs::path scratch = KAVLO_BENCH_SCRATCH;
    std::string peak_case;  // set in the child that measures one case's memory
    fs::path self;
};
Options options;
kavlo::bench::KitCodes kit_codes;  // of options.kit, once the scratch directory is laid

const Layout layouts[] = {Layout::comma, Layout::quoted, Layout::fixed};

// The cases of the table; the first two never call run_program.
enum class Case { floor, prepare, run_default, run_explain, run_automated };
struct CaseInfo {
    Case which;
    const char* name;
    std::vector<std::string> switches;
    Mix data = Mix::quarter;
};
const CaseInfo cases[] = {
    {Case::floor, "floor", {}},
    {Case::floor, "faulty_floor", {}, Mix::every},
    {Case::prepare, "prepare_line", {}},
    {Case::run_default, "default", {"-e0"}},
    {Case::run_explain, "explain", {"-e0", "-x"}},
    {Case::run_automated, "automated", {"-e0", "-f1", "-orecords.out"}},
    {Case::run_default, "faulty_default", {"-e0"}, Mix::every},
    {Case::run_default, "faulty_uc", {"-e0", "-uc"}, Mix::every},
    {Case::run_automated, "faulty_automated", {"-e0", "-f1", "-orecords.out"}, Mix::every},
};

const char* const kit_files[] = {"05046va.csv", "postcode.csv", "subjcode.csv", "05046rl.csv", "05046.bin"};

std::string data_name(Layout layout, Mix mix = Mix::quarter) {
    std::string stem = mix == Mix::quarter ? "bench" : "bench_faulty";
    if (layout == Layout::quoted) stem += "_quoted";
    return stem + (layout == Layout::fixed ? ".fix" : ".csv");
}

std::string case_key(const CaseInfo& info, Layout layout) {
    return std::string(info.name) + "/" + kavlo::bench::layout_name(layout);
}

// Sends the program's console output to /dev/null for as long as it lives.
class QuietConsole {
public:
    QuietConsole() {
        std::fflush(stdout);
        std::fflush(stderr);
        saved_out_ = dup(1);
        saved_err_ = dup(2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    ~QuietConsole() {
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(saved_out_, 1);
        dup2(saved_err_, 2);
        close(saved_out_);
        close(saved_err_);
    }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    int saved_out_;
    int saved_err_;
};

struct Outcome {
    std::uint64_t lines = 0;
    std::uint64_t errors = 0;
    std::string failure;  // empty when the case processed every record as expected
};

// A data structure error stops the floor's reading: the bench files hold none.
class StopAtStructureError final : public kavlo::StructureErrors {
public:
    bool met = false;
    void structure_error(const char*) override { met = true; }
};

// The floor, and with `checks` the floor plus prepare_line: the per-line work that
// every run must do before any rule is tried. The floor takes off the line end as
// prepare_line does, so that it splits the same text.
Outcome read_lines(Layout layout, Mix mix, bool checks) {
    using namespace kavlo;
    Settings settings;
    settings.input_format = layout == Layout::fixed ? INPUT_FIXED : INPUT_COMMA;
    Outcome outcome;
    LineReader reader;
    if (!reader.open(data_name(layout, mix))) {
        outcome.failure = "cannot open " + data_name(layout, mix);
        return outcome;
    }
    auto line = std::make_unique<LineInput>();
    Record record;
    StopAtStructureError errors;
    std::int64_t fields = 0;
    std::uint32_t line_number = 1;
    while (reader.read_line(line->buffer, MAX_READ_CHARS)) {
        std::size_t length = reader.stored_length();
        if (checks) {
            prepare_line(*line, length, line_number, settings, errors, record);
            if (errors.met) {
                outcome.failure = "data structure error at line " + std::to_string(line_number);
                break;
            }
        } else {
            while (length > 0 && (line->buffer[length - 1] == '\n' || line->buffer[length - 1] == '\r')) --length;
            record.fields_found = layout == Layout::fixed ? split_fixed(line->buffer, length, record.fields)
                                                          : split_csv(line->buffer, length, record.fields, FIELD_COUNT);
        }
        fields += record.fields_found;
        ++line_number;
        ++outcome.lines;
    }
    benchmark::DoNotOptimize(fields);
    benchmark::DoNotOptimize(record);
    if (outcome.failure.empty() && fields != static_cast<std::int64_t>(outcome.lines) * FIELD_COUNT)
        outcome.failure = "lines split into fewer than 65 fields";
    return outcome;
}

int run_program_with(std::vector<std::string> args, kavlo::Run& run) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return kavlo::run_program(run, static_cast<int>(args.size()), argv.data());
}

int run_program_with(std::vector<std::string> args) {
    auto run = std::make_unique<kavlo::Run>();
    return run_program_with(std::move(args), *run);
}

Outcome run_whole(const CaseInfo& info, Layout layout) {
    std::vector<std::string> args = {"kavlo-validate", data_name(layout, info.data)};
    args.insert(args.end(), info.switches.begin(), info.switches.end());
    if (layout == Layout::fixed) args.push_back("-tf");
    auto run = std::make_unique<kavlo::Run>();
    int status = run_program_with(args, *run);
    Outcome outcome{run->line_number, run->validation.tally.errors, {}};
    if (status != 0 && status != 1) outcome.failure = "exit status " + std::to_string(status);
    return outcome;
}

Outcome run_case(const CaseInfo& info, Layout layout) {
    QuietConsole quiet;
    Outcome outcome = info.which == Case::floor     ? read_lines(layout, info.data, false)
                      : info.which == Case::prepare ? read_lines(layout, info.data, true)
                                                    : run_whole(info, layout);
    if (outcome.failure.empty() && outcome.lines != options.records)
        outcome.failure = std::to_string(outcome.lines) + " of " + std::to_string(options.records) + " records processed";
    return outcome;
}

void bench_case(benchmark::State& state, const CaseInfo* info, Layout layout) {
    Outcome outcome;
    for (auto _ : state) {
        outcome = run_case(*info, layout);
        if (!outcome.failure.empty()) {
            state.SkipWithError(outcome.failure.c_str());
            return;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * outcome.lines));
    if (info->which != Case::floor && info->which != Case::prepare)
        state.counters["errors"] = static_cast<double>(outcome.errors);
}

// Peak resident memory of this process so far, in KiB. The kernel's high-water mark
// of the address space is preferred: after a spawn, ru_maxrss also holds the
// spawning process's peak, which is not ours.
long peak_memory_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The child's side: one run of one case, then its peak on standard output.
int measure_peak(const std::string& key) {
    long idle = peak_memory_kib();
    for (const CaseInfo& info : cases)
        for (Layout layout : layouts)
            if (case_key(info, layout) == key) {
                Outcome outcome = run_case(info, layout);
                std::printf("%ld %ld %s\n", peak_memory_kib(), idle, outcome.failure.empty() ? "ok" : "failed");
                return outcome.failure.empty() ? 0 : 1;
            }
    std::fprintf(stderr, "unknown case %s\n", key.c_str());
    return 2;
}

struct Peak {
    long kib = -1;
    long idle_kib = -1;
};

Peak spawn_peak(const std::string& key) {
    std::string command;
    for (const std::string& part : {std::string("'"), options.self.string(), std::string("' --records="),
                                    std::to_string(options.records), std::string(" '--scratch="),
                                    options.scratch.string(), std::string("' --peak="), key})
        command += part;
    Peak peak;
    std::FILE* child = popen(command.c_str(), "r");
    if (!child) return peak;
    char verdict[16] = "";
    if (std::fscanf(child, "%ld %ld %15s", &peak.kib, &peak.idle_kib, verdict) != 3 || std::strcmp(verdict, "ok") != 0)
        peak = Peak{};
    pclose(child);
    return peak;
}

// Keeps each benchmark's rate (the median when repetitions are asked for).
class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}

    std::map<std::string, double> rates;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto rate = run.counters.find("items_per_second");
            if (run.error_occurred || rate == run.counters.end()) continue;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median) rates[run.run_name.function_name] = rate->second.value;
        }
    }
};

void print_table(const TableReporter& reporter) {
    std::printf("\n%llu records per file; kit %s\n", static_cast<unsigned long long>(options.records),
                options.kit.string().c_str());
    std::printf("%-17s %-6s %12s %10s %10s\n", "case", "layout", "records/s", "vs floor", "peak KiB");
    long idle = -1;
    for (Layout layout : layouts) {
        for (const CaseInfo& info : cases) {
            auto floor = reporter.rates.find(case_key(info.data == Mix::every ? cases[1] : cases[0], layout));
            std::string key = case_key(info, layout);
            auto rate = reporter.rates.find(key);
            if (rate == reporter.rates.end()) {
                std::printf("%-17s %-6s %12s\n", info.name, kavlo::bench::layout_name(layout), "n/a");
                continue;
            }
            Peak peak = spawn_peak(key);
            if (peak.idle_kib >= 0) idle = peak.idle_kib;
            double slower = floor == reporter.rates.end() ? 0 : floor->second / rate->second;
            std::printf("%-17s %-6s %12.0f %9.1fx %10ld\n", info.name, kavlo::bench::layout_name(layout),
                        rate->second, slower, peak.kib);
        }
    }
    std::printf("vs floor: the case's time per record over the floor's of the same data file (the\n"
                "faulty cases: faulty_floor). n/a: not run or failed (see\n"
                "above). Peak: resident high-water mark of a fresh process running the case once\n"
                "(%ld KiB before it starts; -1: the run failed).\n", idle);
}

// Our own options, taken out of argv before the benchmark library sees the rest.
bool read_options(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* prefix) { return arg.substr(std::strlen(prefix)); };
        if (arg.rfind("--records=", 0) == 0) options.records = std::strtoull(value("--records=").c_str(), nullptr, 10);
        else if (arg == "--kit=sample") options.kit = KAVLO_BENCH_SAMPLE_KIT;
        else if (arg == "--kit=fixture") options.kit = KAVLO_BENCH_FIXTURE_KIT;
        else if (arg == "--kit=realistic") options.kit = KAVLO_BENCH_REALISTIC_KIT;
        else if (arg.rfind("--kit=", 0) == 0) options.kit = value("--kit=");
        else if (arg.rfind("--scratch=", 0) == 0) options.scratch = value("--scratch=");
        else if (arg.rfind("--peak=", 0) == 0) options.peak_case = value("--peak=");
        else argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return options.records > 0;
}

// The scratch directory gets the kit and freshly written data files; false when the
// data files cannot be written.
bool lay_scratch() {
    std::error_code failed;
    fs::create_directories(options.scratch, failed);
    for (const char* name : kit_files) {
        fs::copy_file(options.kit / name, options.scratch / name, fs::copy_options::overwrite_existing, failed);
        if (failed)  // the runs that need it will fail and say so
            std::fprintf(stderr, "warning: cannot lay %s from %s: %s\n", name, options.kit.string().c_str(),
                         failed.message().c_str());
    }
    kit_codes = kavlo::bench::read_kit_codes(options.kit.string());
    if (kit_codes.institution.empty()) kit_codes.institution = "1234";
    for (Mix mix : {Mix::quarter, Mix::every})
        for (Layout layout : layouts) {
            fs::path path = options.scratch / data_name(layout, mix);
            if (kavlo::bench::write_data_file(path.string(), options.records, layout, kit_codes, mix).records !=
                options.records) {
                std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
                return false;
            }
        }
    return true;
}

// A whole cycle of the every-faulty file's faults, and more than one of the quarter
// mix's (44 records).
constexpr std::uint64_t CHECK_RECORDS = kavlo::bench::FAULT_CYCLE;

// Runs the program (in the scratch directory) over the first records of a data file
// and checks its error file: no error line for a clean record, an error line for a
// faulty record of the quarter mix, and for a record of the every-faulty mix an error
// line for each field given a wrong value. Returns what is wrong, or "".
std::string check_data(Layout layout, Mix mix) {
    const std::string name = "check_" + data_name(layout, mix);
    std::uint64_t records = std::min(options.records, CHECK_RECORDS);
    if (kavlo::bench::write_data_file(name, records, layout, kit_codes, mix).records != records)
        return "cannot write " + name;
    int status;
    {
        QuietConsole quiet;
        std::vector<std::string> args = {"kavlo-validate", name, "-e0", "-q"};
        if (layout == Layout::fixed) args.push_back("-tf");
        status = run_program_with(args);
    }
    if (status != 0 && status != 1) return "the run over " + name + " ended with exit status " + std::to_string(status);
    // Error lines: "%08lu %-16s %03u ...", line number, record key, field number.
    std::vector<std::vector<unsigned>> reported(records);
    std::ifstream errors("05046.err", std::ios::binary);
    for (std::string line; std::getline(errors, line);) {
        if (line.size() < 30 || line.find_first_not_of("0123456789") != 8) continue;
        std::uint64_t number = std::strtoull(line.c_str(), nullptr, 10);
        if (number >= 1 && number <= records) reported[number - 1].push_back(std::stoul(line.substr(26, 3)));
    }
    fs::remove(name);
    for (std::uint64_t k = 0; k < records; ++k) {
        std::string record = "record " + std::to_string(k + 1) + " of " + data_name(layout, mix);
        if (mix == Mix::every) {
            std::vector<unsigned> fields = kavlo::bench::faulty_fields(k);
            if (fields.size() < kavlo::bench::MIN_FAULTS) return record + " has fewer than five faults";
            for (unsigned field : fields)
                if (std::find(reported[k].begin(), reported[k].end(), field + 1) == reported[k].end())
                    return record + ": no error for its wrong " + kavlo::field_table[field].name;
        } else if (kavlo::bench::record_is_faulty(k, mix) && reported[k].empty()) {
            return record + " is meant to be faulty but reports no error";
        } else if (!kavlo::bench::record_is_faulty(k, mix) && !reported[k].empty()) {
            return record + " is meant to pass but reports an error in field " + std::to_string(reported[k][0]) +
                   " (the kit lacks a code of the template record?)";
        }
    }
    return "";
}

bool check_scratch() {
    for (Mix mix : {Mix::quarter, Mix::every})
        for (Layout layout : layouts) {
            std::string wrong = check_data(layout, mix);
            if (!wrong.empty()) {
                std::fprintf(stderr, "the data does not hold what it should with the kit %s: %s\n",
                             options.kit.string().c_str(), wrong.c_str());
                return false;
            }
        }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The cases measure the one-thread road against the one-thread floor, whatever the
    // files' size; bench/goals.sh measures the worker threads.
    setenv("KAVLO_THREADS", "1", 1);
    if (!read_options(argc, argv)) {
        std::fprintf(stderr, "--records must be a positive number\n");
        return 2;
    }
    options.scratch = fs::absolute(options.scratch);
    options.kit = fs::absolute(options.kit);
    std::error_code failed;
    options.self = fs::read_symlink("/proc/self/exe", failed);
    if (failed) options.self = fs::absolute(argv[0]);

    if (!options.peak_case.empty()) {
        fs::current_path(options.scratch);
        return measure_peak(options.peak_case);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    if (!lay_scratch()) return 1;
    fs::current_path(options.scratch);
    if (!check_scratch()) return 1;

    for (const CaseInfo& info : cases)
        for (Layout layout : layouts)
            benchmark::RegisterBenchmark(case_key(info, layout).c_str(), bench_case, &info, layout)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_table(reporter);
    benchmark::Shutdown();
    return 0;
}
