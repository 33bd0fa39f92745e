// kavlo-report-bench: how long kavlo-report takes over a large error file, and how
// much memory it needs. It writes error files of N lines (default 1,000,000) in the
// program's formats, runs kavlo-report over each in a child process and prints its
// elapsed time and peak resident memory against the budget of 2 seconds and 200 MiB.
//
//   bench/report.sh [--lines=N] [--scratch=DIR]
//
// The files hold records of one to six breaches each, over forty rules of a dozen
// fields, warnings among them, with 13-digit keys: the shape of a real return's file;
// a third one has a record on every line, the most records a file of N lines can name.
// Exits 1 when a run is over the budget or fails.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rule {
    unsigned field;
    const char* name;
    unsigned rule;
    unsigned severity;
    const char* short_text;
    const char* message;
};

// A dozen fields, each with a few rules; a fifth of them warnings.
std::vector<Rule> rules() {
    const struct {
        unsigned field;
        const char* name;
    } fields[] = {{2, "INSTID"}, {3, "LRNID"}, {4, "METHOD"}, {5, "EMPCIR"}, {6, "MODSTUDY"}, {9, "LOCEMP"},
                  {10, "JOBTITLE"}, {11, "SOCTRAK"}, {14, "SALARY"}, {17, "CAREER1"}, {47, "TCHEMP"}, {65, "SIC2007"}};
    std::vector<Rule> table;
    unsigned number = 33300;
    for (const auto& f : fields)
        for (int i = 0; i < 4; ++i, number += 7)
            table.push_back({f.field, f.name, number, i == 3 ? 9u : 99u, i == 3 ? "Check if genuine" : "Not a valid code",
                             "This field must contain a valid code as detailed in the coding manual."});
    return table;
}

// A small generator of its own, so that every run writes the same files.
struct Random {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state);
    }
};

enum class Form { Explain, CommaText };

void write_file(const fs::path& path, Form form, unsigned most_breaches, std::uint64_t lines) {
    std::FILE* out = std::fopen(path.string().c_str(), "wb");
    if (!out) {
        std::perror(path.string().c_str());
        std::exit(1);
    }
    const std::vector<Rule> table = rules();
    if (form == Form::Explain)
        std::fprintf(out, "\r\n\r\n%-8s %-16s %-3s %-8s %-6s %-4s %-32s  %s\r\n", "Record", "ID", "Fld", "Abbrev",
                     "Error", "Sev.", "Error Text", "Data");
    else
        std::fprintf(out, "%-s,%-s,%-s,%-s,%-s,%-s,%-s,%-s\r\n", "Record", "ID", "Fld", "Abbrev", "Error", "Sev.",
                     "Data", "English Text of Rule");
    Random random;
    std::uint64_t written = 0;
    for (unsigned long record = 1; written < lines; ++record) {
        char key[16];
        std::snprintf(key, sizeof key, "10%011lu", record * 7);
        unsigned breaches = 1 + random.next() % most_breaches;
        unsigned at = random.next() % table.size();
        for (unsigned b = 0; b < breaches && written < lines; ++b, ++written) {
            const Rule& r = table[(at + b * 5) % table.size()];
            char value[16];
            std::snprintf(value, sizeof value, "%u", random.next() % 100000);
            if (form == Form::Explain)
                std::fprintf(out, "%08lu %-16s %03u %-8s %06u %04u %s <%s>        %s        %s\r\n", record, key,
                             r.field, r.name, r.rule, r.severity, r.short_text, value, "    ", "    ");
            else
                std::fprintf(out, "%08lu,\"%-s\",%03u,%-s,%06u,%04u,\"<%s>\",\"%-s\"\r\n", record, key, r.field,
                             r.name, r.rule, r.severity, value, r.message);
        }
    }
    std::fclose(out);
}

struct Measure {
    int status;
    double seconds;
    double peak_mib;
};

Measure run_report(const fs::path& file, const fs::path& page) {
    auto start = std::chrono::steady_clock::now();
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        execl(KAVLO_REPORT_BINARY, "kavlo-report", "--kit", KAVLO_BENCH_SAMPLE_KIT, "-o", page.string().c_str(),
              file.string().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, seconds, usage.ru_maxrss / 1024.0};
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t lines = 1000000;
    fs::path scratch = KAVLO_BENCH_SCRATCH;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--lines=", 0) == 0) lines = std::strtoull(arg.c_str() + 8, nullptr, 10);
        else if (arg.rfind("--scratch=", 0) == 0) scratch = arg.substr(10);
        else {
            std::fprintf(stderr, "usage: kavlo-report-bench [--lines=N] [--scratch=DIR]\n");
            return 2;
        }
    }
    fs::create_directories(scratch);
    constexpr double SECONDS = 2.0, MIB = 200.0;
    bool within = true;
    std::printf("%-26s %10s %8s %10s %12s\n", "error file", "lines", "MiB", "seconds", "peak MiB");
    const struct {
        Form form;
        unsigned most_breaches;
        const char* name;
        const char* file;
    } cases[] = {
        {Form::Explain, 6, "05046.err (-x)", "bench-x.err"},
        {Form::CommaText, 6, "05046.err (-uc)", "bench-uc.err"},
        {Form::Explain, 1, "-x, a record a line", "bench-x-records.err"},
    };
    for (const auto& c : cases) {
        fs::path file = scratch / c.file;
        write_file(file, c.form, c.most_breaches, lines);
        Measure m = run_report(file, scratch / "bench-report.html");
        bool ok = m.status == 0 && m.seconds < SECONDS && m.peak_mib < MIB;
        within = within && ok;
        std::printf("%-26s %10llu %8.1f %10.2f %12.1f  %s\n", c.name, static_cast<unsigned long long>(lines),
                    fs::file_size(file) / 1048576.0, m.seconds, m.peak_mib,
                    m.status != 0 ? "FAILED" : ok ? "within 2 s and 200 MiB" : "OVER BUDGET");
    }
    return within ? 0 : 1;
}
