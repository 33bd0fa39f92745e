// kavlo-report over what the built kavlo-validate writes: for each data set (the
// examples and the data files of the end-to-end cases) the program runs once in
// automated mode, whose B.SUMMARY holds its count of every rule, and then in each
// error-file form. The report of every run must count each rule as the program did and
// give the totals the console (or B.INF) gives; its records table must hold the error
// file's breaches, its verdict agree with the run's exit status, and no page may name
// a directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../file_text.h"

namespace fs = std::filesystem;

namespace {

using test_files::read_file;
using test_files::write_file;

std::vector<std::string> read_lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct Result {
    int status;
    std::string out;
    std::string err;
};

// Runs a program in a directory with its output caught in files there.
Result run(const fs::path& dir, const std::string& program, const std::vector<std::string>& args) {
    std::string command = "cd " + quote(dir.string()) + " && " + quote(program);
    for (const std::string& arg : args) command += " " + quote(arg);
    command += " </dev/null >.out 2>.err";
    int raw = std::system(("bash -c " + quote(command)).c_str());
    Result result{WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + raw, read_file(dir / ".out"), read_file(dir / ".err")};
    fs::remove(dir / ".out");
    fs::remove(dir / ".err");
    return result;
}

Result report(const fs::path& dir, std::vector<std::string> args) { return run(dir, KAVLO_REPORT, args); }

// ---- What the program counted.

using RuleCounts = std::map<unsigned, unsigned long>;

struct Summary {
    RuleCounts all;
    RuleCounts errors;  // labelled " ( Error ) : " at the default warning level
};

Summary read_summary(const fs::path& path) {
    static const std::regex rule_line(R"(^Rule (\d+) (\( Error \)|\(Warning\)) : Count of Records = (\d+)$)");
    Summary summary;
    for (const std::string& line : read_lines(path)) {
        std::smatch m;
        if (!std::regex_match(line, m, rule_line)) continue;
        unsigned rule = std::stoul(m[1]);
        unsigned long count = std::stoul(m[3]);
        summary.all[rule] = count;
        if (m[2] == "( Error )") summary.errors[rule] = count;
    }
    return summary;
}

unsigned long console_count(const std::string& out, const std::string& what) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("(\\d+) " + what + " in "))) return ~0ul;
    return std::stoul(m[1]);
}

std::string inf_value(const fs::path& path, const std::string& key) {
    for (const std::string& line : read_lines(path))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// ---- What the report says.

RuleCounts read_csv_counts(const fs::path& path) {
    RuleCounts counts;
    std::vector<std::string> lines = read_lines(path);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::stringstream columns(lines[i]);
        std::string rule, field, name, severity, count;
        std::getline(columns, rule, ',');
        std::getline(columns, field, ',');
        std::getline(columns, name, ',');
        std::getline(columns, severity, ',');
        std::getline(columns, count, ',');
        counts[std::stoul(rule)] = std::stoul(count);
    }
    return counts;
}

// Line and rule of each breach, in the order written: of the records table, and of
// the error file's space-separated lines (rule 000000 is a field that passed).
using Breaches = std::vector<std::pair<unsigned long, unsigned long>>;

Breaches breaches_in_csv(const fs::path& path) {
    Breaches breaches;
    std::vector<std::string> lines = read_lines(path);
    EXPECT_FALSE(lines.empty());
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::smatch m;
        // The key may hold commas (quoted), the rule follows the value: take it from the end.
        if (!std::regex_match(lines[i], m, std::regex(R"(^(\d+),.*,(\d+),(Error|Warning),.*$)"))) {
            ADD_FAILURE() << lines[i];
            continue;
        }
        breaches.emplace_back(std::stoul(m[1]), std::stoul(m[2]));
    }
    return breaches;
}

Breaches breaches_in_error_file(const fs::path& path) {
    static const std::regex line(R"(^(\d{8}) .{16} (?:\d\d )?\d{3} \S+ +(\d{6}) \d{4}.*$)");
    Breaches breaches;
    for (const std::string& text : read_lines(path)) {
        std::smatch m;
        if (std::regex_match(text, m, line) && std::stoul(m[2]) != 0)
            breaches.emplace_back(std::stoul(m[1]), std::stoul(m[2]));
    }
    return breaches;
}

unsigned long page_total(const std::string& page, const std::string& label) {
    std::smatch m;
    if (!std::regex_search(page, m, std::regex("<dt>" + label + "</dt><dd>(\\d+)</dd>"))) return ~0ul;
    return std::stoul(m[1]);
}

// ---- The data sets.

struct DataSet {
    std::string name;
    fs::path data;
    fs::path kit_dir;
    fs::path kit_bin;
    std::string input_switch;  // -tf or -tt, or empty
};

std::ostream& operator<<(std::ostream& out, const DataSet& set) { return out << set.name; }

std::vector<DataSet> data_sets() {
    std::vector<DataSet> sets;
    fs::path sample_kit(KAVLO_SAMPLE_KIT_DIR), examples(KAVLO_EXAMPLES_DIR);
    fs::path sample_bin = sample_kit / "05046.bin";
    sets.push_back({"sample_csv", examples / "sample.csv", sample_kit, sample_bin, ""});
    sets.push_back({"sample_fixed", examples / "sample_fixed.txt", sample_kit, sample_bin, "-tf"});
    sets.push_back({"sample_structure_error", examples / "sample_structure_error.csv", sample_kit, sample_bin, ""});

    // Each case's data file once (many cases share one), with its input format.
    std::set<std::string> seen;
    std::vector<fs::path> dirs;
    for (const auto& entry : fs::recursive_directory_iterator(KAVLO_CASES_DIR))
        if (entry.is_directory() && fs::exists(entry.path() / "files") && fs::exists(entry.path() / "args"))
            dirs.push_back(entry.path());
    std::sort(dirs.begin(), dirs.end());
    for (const fs::path& dir : dirs) {
        std::vector<std::string> kit = read_lines(dir / "kit");
        if (!kit.empty() && kit[0] == "none") continue;
        bool sample = !kit.empty() && kit[0] == "sample";
        std::string input_switch;
        fs::path data;
        for (const std::string& arg : read_lines(dir / "args")) {
            if (arg.size() == 3 && (arg == "-tf" || arg == "-tt")) input_switch = arg;
            else if (!arg.empty() && arg[0] != '-' && fs::is_regular_file(dir / "files" / arg)) data = dir / "files" / arg;
        }
        if (data.empty()) continue;
        if (!seen.insert(read_file(data) + input_switch).second) continue;
        std::string name = fs::relative(dir, KAVLO_CASES_DIR).string();
        std::replace(name.begin(), name.end(), '/', '_');
        sets.push_back({name, data, sample ? sample_kit : fs::path(KAVLO_FIXTURE_KIT_DIR),
                        sample ? sample_bin : fs::path(KAVLO_FIXTURE_KIT_BIN), input_switch});
    }
    return sets;
}

fs::path lay_out(const DataSet& set, const std::string& name) {
    fs::path dir = fs::path(KAVLO_REPORT_SCRATCH) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* file : {"05046va.csv", "postcode.csv", "subjcode.csv", "05046rl.csv"})
        fs::copy_file(set.kit_dir / file, dir / file);
    fs::copy_file(set.kit_bin, dir / "05046.bin");
    fs::copy_file(set.data, dir / set.data.filename());
    return dir;
}

std::vector<std::string> validate_args(const DataSet& set, std::vector<std::string> switches) {
    std::vector<std::string> args{set.data.filename().string()};
    if (!set.input_switch.empty()) args.push_back(set.input_switch);
    args.insert(args.end(), switches.begin(), switches.end());
    return args;
}

class ReportOfRun : public testing::TestWithParam<DataSet> {};

// The forms of the error file, all with -w0 so that every breach is written (with
// -h a severity must be above the warning level), and the default form without it.
const std::vector<std::vector<std::string>> FORMS = {
    {"-w0"}, {"-x", "-w0"}, {"-h", "-w0"}, {"-h", "-x", "-w0"}, {"-r", "-w0"}, {"-r", "-x", "-w0"},
    {"-h", "-r", "-w0"}, {"-uc", "-w0"}, {"-uf", "-w0"}, {"-v", "-w0"}, {"-v", "-x", "-w0"},
    {"-v", "-r", "-w0"}, {"-v", "-h", "-w0"}, {},
};

TEST_P(ReportOfRun, CountsEqualTheProgramsOwn) {
    const DataSet& set = GetParam();
    fs::path dir = lay_out(set, set.name);

    // The automated run: B.SUMMARY counts every rule that fired.
    Result automated = run(dir, KAVLO_BINARY, validate_args(set, {"-f7", "-oout.rec"}));
    ASSERT_TRUE(automated.status == 0 || automated.status == 1) << automated.err;
    Summary summary = read_summary(dir / "00000007.SUMMARY");
    // A data structure error ends the run before any count is written, in both modes;
    // then only the blocks can be compared.
    const bool ended = !inf_value(dir / "00000007.INF", "DataStructureError").empty();
    Result r = report(dir, {"--csv", "auto.csv", "-o", "auto.html", "00000007.ERRORS", "00000007.WARNINGS"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string page = read_file(dir / "auto.html");
    EXPECT_EQ(page_total(page, "Data structure errors"), ended ? 1u : 0u);
    if (!ended) {
        EXPECT_EQ(read_csv_counts(dir / "auto.csv"), summary.all);
        EXPECT_EQ(std::to_string(page_total(page, "Errors")), inf_value(dir / "00000007.INF", "NumberOfErrors"));
        EXPECT_EQ(std::to_string(page_total(page, "Warnings")), inf_value(dir / "00000007.INF", "NumberOfWarnings"));
    }

    for (const std::vector<std::string>& form : FORMS) {
        std::string label;
        for (const std::string& s : form) label += s + " ";
        SCOPED_TRACE("kavlo-validate " + label);
        fs::remove(dir / "05046.err");
        Result person = run(dir, KAVLO_BINARY, validate_args(set, form));
        ASSERT_TRUE(person.status == 0 || person.status == 1) << person.err;
        Result r = report(dir, {"--csv", "rules.csv", "--records-csv", "breaches.csv", "05046.err"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::string page = read_file(dir / "report.html");
        EXPECT_EQ(page.find(fs::absolute(dir).string()), std::string::npos) << "a directory in the page";
        if (form != std::vector<std::string>{"-uc", "-w0"}) {
            EXPECT_EQ(breaches_in_csv(dir / "breaches.csv"), breaches_in_error_file(dir / "05046.err"));
        }
        // The verdict goes by the run's exit status: 0 errors found (or a data
        // structure error), 1 none.
        std::string verdict = page.substr(page.find("id=\"verdict\">"), 200);
        if (person.status == 0) {
            EXPECT_NE(verdict.find("<p>Not ready to submit: "), std::string::npos) << verdict;
        } else if (form.empty()) {
            EXPECT_TRUE(verdict.find("<p>No errors found in ") != std::string::npos ||
                        verdict.find("<p>No record was checked: the data file has none.") != std::string::npos)
                << verdict;
        }
        if (ended && !form.empty()) {
            EXPECT_EQ(read_csv_counts(dir / "rules.csv"), read_csv_counts(dir / "auto.csv"));
        }
        if (!ended) {
            EXPECT_EQ(read_csv_counts(dir / "rules.csv"), form.empty() ? summary.errors : summary.all);
            EXPECT_EQ(page_total(page, "Errors"), console_count(person.out, "Errors"));
            EXPECT_EQ(page_total(page, "Warnings"), console_count(person.out, "Warnings"));
        }
        std::ptrdiff_t notices = 0;
        for (std::size_t at = 0; (at = person.err.find("Data Structure Error", at)) != std::string::npos; ++at)
            ++notices;
        EXPECT_EQ(page_total(page, "Data structure errors"), static_cast<unsigned long>(notices));
    }
}

INSTANTIATE_TEST_SUITE_P(DataSets, ReportOfRun, testing::ValuesIn(data_sets()),
                         [](const testing::TestParamInfo<DataSet>& info) {
                             std::string name;
                             for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// ---- The stored outputs of the end-to-end cases.

// Every error file that a case expects is read without a line left over, and the
// errors and warnings files of an automated case count what its summary counts
// (unless the warnings file stopped at its limit, or the run failed and lost one).
TEST(ReportOfCases, ExpectedErrorFilesReadWhole) {
    unsigned files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(KAVLO_CASES_DIR)) {
        if (!entry.is_directory() || entry.path().filename() != "expected") continue;
        const fs::path& expected = entry.path();
        std::vector<std::string> errors_files;
        std::string summary_file;
        for (const auto& file : fs::directory_iterator(expected)) {
            std::string name = file.path().filename().string();
            std::string ext = file.path().extension().string();
            if (name == "05046.err" || ext == ".ERRORS" || ext == ".WARNINGS") errors_files.push_back(name);
            if (ext == ".SUMMARY") summary_file = name;
        }
        if (errors_files.empty()) continue;
        std::sort(errors_files.begin(), errors_files.end());
        SCOPED_TRACE(expected.string());
        fs::path out = fs::path(KAVLO_REPORT_SCRATCH) / "cases";
        fs::create_directories(out);
        std::vector<std::string> args{"-o", (out / "page.html").string(), "--csv", (out / "rules.csv").string()};
        for (const std::string& name : errors_files) args.push_back((expected / name).string());
        Result r = report(out, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        files += errors_files.size();
        bool limited = read_file(out / "page.html").find("stopped at its limit") != std::string::npos;
        const std::string status = read_file(expected / "status");
        const bool ended_normally = status == "0\n" || status == "1\n";
        if (!summary_file.empty() && !limited && ended_normally) {
            EXPECT_EQ(read_csv_counts(out / "rules.csv"), read_summary(expected / summary_file).all);
        }
    }
    EXPECT_GT(files, 30u);
}

// ---- A person's view of failures.

class ReportCommand : public testing::Test {
protected:
    void SetUp() override {
        // One directory per test: ctest may run them side by side.
        dir = fs::path(KAVLO_REPORT_SCRATCH) / "command" / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    fs::path dir;
};

TEST_F(ReportCommand, FileThatIsNoErrorFileGetsOneMessage) {
    DataSet set{"sample", fs::path(KAVLO_EXAMPLES_DIR) / "sample.csv", KAVLO_SAMPLE_KIT_DIR,
                fs::path(KAVLO_SAMPLE_KIT_DIR) / "05046.bin", ""};
    fs::path run_dir = lay_out(set, "not_error_files");
    ASSERT_LE(run(run_dir, KAVLO_BINARY, {"sample.csv", "-f3", "-oout.rec"}).status, 1);
    write_file(run_dir / "binary.dat", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe", 13));
    for (const char* name : {"sample.csv", "00000003.SUMMARY", "00000003.INF", "out.rec", "binary.dat", "05046rl.csv"}) {
        SCOPED_TRACE(name);
        Result r = report(run_dir, {"-o", "none.html", "00000003.ERRORS", name});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(std::string(name) + " is not an error file"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(run_dir / "none.html"));
    }
}

TEST_F(ReportCommand, UnknownLineIsNamedAndSkipped) {
    DataSet set{"sample", fs::path(KAVLO_EXAMPLES_DIR) / "sample.csv", KAVLO_SAMPLE_KIT_DIR,
                fs::path(KAVLO_SAMPLE_KIT_DIR) / "05046.bin", ""};
    fs::path run_dir = lay_out(set, "unknown_line");
    Result person = run(run_dir, KAVLO_BINARY, {"sample.csv", "-x"});
    std::vector<std::string> lines = read_lines(run_dir / "05046.err");
    lines.insert(lines.begin() + 5, "00000027 this line was typed in by hand");
    std::string text;
    for (const std::string& line : lines) text += line + "\n";  // LF alone, as an editor may leave it
    write_file(run_dir / "05046.err", text);
    Result r = report(run_dir, {"05046.err"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("05046.err:6: skipped"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(page_total(read_file(run_dir / "report.html"), "Errors"), console_count(person.out, "Errors"));

    // Standard error names the first 20 of a file and then counts the rest.
    lines.insert(lines.begin() + 5, 29, "00000027 typed in by hand");
    text.clear();
    for (const std::string& line : lines) text += line + "\r\n";
    write_file(run_dir / "05046.err", text);
    r = report(run_dir, {"05046.err"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 21) << r.err;
    EXPECT_NE(r.err.find("kavlo-report: 05046.err: 10 more lines skipped"), std::string::npos) << r.err;
    EXPECT_NE(read_file(run_dir / "report.html").find("30 line(s) of <code>05046.err</code> match no"), std::string::npos);
}

TEST_F(ReportCommand, BadCommandLines) {
    write_file(dir / "empty.err", "");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{}, 2, "no error file given"},
        {{"--colour", "empty.err"}, 2, "unknown option --colour"},
        {{"empty.err", "-o"}, 2, "-o needs a value"},
        {{"missing.err"}, 1, "cannot read missing.err"},
        {{"--kit", "nowhere", "empty.err"}, 1, "--kit nowhere is not a directory"},
        {{"-o", "no/such/dir/page.html", "empty.err"}, 1, "cannot write no/such/dir/page.html"},
    };
    for (const Case& c : cases) {
        Result r = report(dir, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(report(dir, {"--help"}).status, 0);
}

// Values come from the data file: markup in them reaches the page as text only.
TEST_F(ReportCommand, HostileValuesAreInert) {
    DataSet set{"sample", fs::path(KAVLO_EXAMPLES_DIR) / "sample.csv", KAVLO_SAMPLE_KIT_DIR,
                fs::path(KAVLO_SAMPLE_KIT_DIR) / "05046.bin", ""};
    fs::path run_dir = lay_out(set, "hostile");
    std::vector<std::string> lines = read_lines(run_dir / "sample.csv");
    std::vector<std::string> fields;
    std::stringstream columns(lines[0]);
    for (std::string f; std::getline(columns, f, ',');) fields.push_back(f);
    fields[2] = "<b>bold</b>!!";                         // LRNID, the record key
    fields[3] = "<script>alert(1)</script>";             // METHOD
    fields[9] = "x'><img src=y onerror=alert(2)>&amp;";  // JOBTITLE
    std::string line;
    for (const std::string& f : fields) line += (line.empty() ? "" : ",") + f;
    write_file(run_dir / "hostile.csv", line + "\r\n");
    for (const char* form : {"-x", "-uc", "-uf", "-h"}) {
        SCOPED_TRACE(form);
        Result person = run(run_dir, KAVLO_BINARY, {"hostile.csv", form, "-w0"});
        ASSERT_EQ(person.status, 0) << person.out;
        ASSERT_NE(read_file(run_dir / "05046.err").find("<script>alert(1)</script>"), std::string::npos);
        Result r = report(run_dir, {"05046.err"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string page = read_file(run_dir / "report.html");
        EXPECT_EQ(page.find("<script>alert"), std::string::npos);
        EXPECT_EQ(page.find("<b>bold"), std::string::npos);
        EXPECT_EQ(page.find("<img"), std::string::npos);
        EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
        EXPECT_NE(page.find("&lt;b&gt;bold&lt;/b&gt;!!"), std::string::npos);
        std::size_t scripts = 0;
        for (std::size_t at = 0; (at = page.find("<script", at)) != std::string::npos; ++at) ++scripts;
        EXPECT_EQ(scripts, 1u);  // the page's own
    }
}


// ---- The run behind the page, as the program leaves it.

DataSet sample_set() {
    return {"sample", fs::path(KAVLO_EXAMPLES_DIR) / "sample.csv", KAVLO_SAMPLE_KIT_DIR,
            fs::path(KAVLO_SAMPLE_KIT_DIR) / "05046.bin", ""};
}

// The page's verdict sentence.
std::string verdict(const std::string& page) {
    std::size_t at = page.find("id=\"verdict\">");
    if (at == std::string::npos) return "";
    at = page.find("<p>", at) + 3;
    return page.substr(at, page.find("</p>", at) - at);
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void age(const fs::path& path, int seconds) {
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(seconds));
}

// Each of the ways a run ends, run by the program and reported: the verdict, the
// facts of the information file, and the warning that says what to do.
TEST_F(ReportCommand, KnowsHowItsRunEnded) {
    fs::path run_dir = lay_out(sample_set(), "run_ends");
    fs::copy_file(fs::path(KAVLO_EXAMPLES_DIR) / "sample_structure_error.csv", run_dir / "broken.csv");
    std::vector<std::string> lines = read_lines(run_dir / "sample.csv");
    std::string clean;
    for (std::size_t i = 0; i < 25; ++i) clean += lines[i] + "\r\n";  // the sample's errors begin at line 26
    write_file(run_dir / "clean.csv", clean);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string verdict;
        std::vector<std::string> page_says;
    } cases[] = {
        {"errors", {"sample.csv", "-q"}, "Not ready to submit: 25 errors in 17 records.",
         {"<th>Data file</th><td>sample.csv (45 lines)</td>", "<th>Records checked</th><td class=\"num\">45</td>",
          "<th>Program version</th><td>2.27</td>", "<th>Switches</th><td>-q</td>"}},
        {"no errors", {"clean.csv", "-x"}, "No errors found in 25 records.",
         {"<th>Switches</th><td>-x</td>", "<th>Information file</th><td>05046.INF: of this run</td>"}},
        {"the error limit", {"sample.csv", "-e5"},
         "Not ready to submit: 5 errors in 5 records, and the run stopped at the error limit after 30 records, "
         "leaving 15 records unchecked.",
         {"The error limit stopped the run", "Run again with -e0 to check every record."}},
        {"a data structure error", {"broken.csv"},
         "Not ready to submit: a data structure error stopped the run at line 4, leaving 3 lines unchecked.",
         {"The run stopped before the end of the data file", "lines 4 to 6 (3 lines) were not checked",
          "<th>Data file</th><td>broken.csv (6 lines)</td>"}},
        {"a rule ignored", {"clean.csv", "-j33332"},
         "No errors found in 25 records, but not every rule was checked (-j33332).", {"Not every rule was checked"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result person = run(run_dir, KAVLO_BINARY, c.args);
        ASSERT_LE(person.status, 1) << person.err;
        Result r = report(run_dir, {"05046.err"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string page = read_file(run_dir / "report.html");
        EXPECT_EQ(verdict(page), c.verdict);
        for (const std::string& part : c.page_says) EXPECT_TRUE(holds(page, part)) << part;
    }

    // The same error file after a later run failed: older than that run.
    ASSERT_EQ(run(run_dir, KAVLO_BINARY, {"sample.csv", "-q"}).status, 0);
    age(run_dir / "05046.err", 60);
    ASSERT_EQ(report(run_dir, {"05046.err"}).status, 0);
    std::string page = read_file(run_dir / "report.html");
    EXPECT_TRUE(holds(page, "This error file is not of the latest run")) << verdict(page);
    EXPECT_FALSE(holds(page, "<th>Records checked</th>"));
    // No information file at all.
    fs::remove(run_dir / "05046.INF");
    ASSERT_EQ(report(run_dir, {"05046.err"}).status, 0);
    page = read_file(run_dir / "report.html");
    EXPECT_EQ(verdict(page), "Not ready to submit: 25 errors in 17 records.");
    EXPECT_TRUE(holds(page, "No information file"));
}

// ---- What probably went wrong.

// The part of the page that says what probably went wrong, or "" when it has none.
std::string first_aid_section(const std::string& page) {
    std::size_t at = page.find("<section id=\"what-went-wrong\"");
    return at == std::string::npos ? "" : page.substr(at, page.find("</section>", at) - at);
}

// The title of the first finding there.
std::string first_finding(const std::string& section) {
    std::size_t at = section.find("<li class=\"finding\"><p class=\"title\"><strong>");
    if (at == std::string::npos) return "";
    at = section.find("<strong>", at) + 8;
    return section.substr(at, section.find("</strong>", at) - at);
}

// Every line of the sample changed by `change`, with the sample's own line ends.
std::string each_line(const std::vector<std::string>& lines, const std::function<std::string(std::string)>& change) {
    std::string out;
    for (const std::string& line : lines) out += change(line) + "\r\n";
    return out;
}

// The same with the first line alone changed.
std::string first_line(std::vector<std::string> lines, const std::function<std::string(std::string)>& change) {
    lines[0] = change(lines[0]);
    return each_line(lines, [](std::string l) { return l; });
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    if (std::size_t at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The sample taken through the kinds of damage a spreadsheet does. Each is named
// first, right under the verdict, with its fix: from the data file, when it is beside
// the run's information file and unchanged since the run; from the signs in the error
// file when it is not, saying why. A clean file's run has no such part.
TEST_F(ReportCommand, SaysWhatProbablyWentWrong) {
    fs::path run_dir = lay_out(sample_set(), "first_aid");
    const std::vector<std::string> sample = read_lines(run_dir / "sample.csv");
    const std::string first_name = "Northgate Logistics Software Ltd";
    struct Case {
        const char* what;
        std::string data;
        std::string from_data;    // the first finding's title, the data file read
        std::string from_errors;  // the same, from the error file alone
        std::string fix;
    } cases[] = {
        {"lost zeros", each_line(sample, [](std::string l) { return replaced(l, "05046,0107,", "5046,107,"); }),
         "Leading zeros lost in 89 values of 3 fields: a spreadsheet read these columns as numbers",
         "Leading zeros lost in 89 values of 3 fields: a spreadsheet read these columns as numbers",
         "Import the file with every column as text and save it again (see below)"},
        {"a byte-order mark", "\xEF\xBB\xBF" + each_line(sample, [](std::string l) { return l; }),
         "A byte-order mark (UTF-8) before the first record", "A byte-order mark (UTF-8) before the first record",
         "Run kavlo-kit repair, which takes the mark off"},
        {"UTF-8 and markup",
         first_line(sample, [&](std::string l) { return replaced(l, first_name, "Soci\xC3\xA9t\xC3\xA9 <i>G</i>"); }),
         "2 characters are not ASCII (UTF-8 text), on 1 line", "1 character is not ASCII (UTF-8 text), on 1 line",
         "Replace each by its plain form"},
        {"semicolons", each_line(sample, [](std::string l) { std::replace(l.begin(), l.end(), ',', ';'); return l; }),
         "The file is separated by semicolons, not commas", "Line 1 reads as one field",
         "with a comma as the field delimiter"},
        {"a doubled quote",
         first_line(sample, [&](std::string l) { return replaced(l, first_name, "\"The \"\"Red\"\" Lion, Leeds\""); }),
         "1 line has a doubled quote (&quot;&quot;) inside a quoted value",
         "1 line has a doubled quote (&quot;&quot;) inside a quoted value",
         "Replace the double quotes inside values by single quotes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(run_dir / "data.csv", c.data);
        ASSERT_LE(run(run_dir, KAVLO_BINARY, {"data.csv", "-q"}).status, 1);
        ASSERT_EQ(report(run_dir, {"05046.err"}).status, 0);
        std::string page = read_file(run_dir / "report.html");
        std::string section = first_aid_section(page);
        EXPECT_EQ(first_finding(section), c.from_data) << section;
        EXPECT_TRUE(holds(section, "Found in the data file, data.csv, by the checks of kavlo-kit doctor."));
        EXPECT_TRUE(holds(section, "<strong>Fix:</strong> ")) << section;
        EXPECT_TRUE(holds(section, c.fix)) << section;
        // First: after the verdict, before the notices and the run.
        const std::size_t at = page.find("id=\"what-went-wrong\"");
        EXPECT_LT(page.find("id=\"verdict\""), at);
        EXPECT_LT(at, page.find("id=\"run\""));
        EXPECT_TRUE(page.find("id=\"notices\"") == std::string::npos || at < page.find("id=\"notices\""));
        EXPECT_FALSE(holds(page, "<i>G"));
        if (holds(c.data, "<i>G")) {
            EXPECT_TRUE(holds(section, "Soci\xC3\xA9t\xC3\xA9 &lt;i&gt;G&lt;/i&gt;")) << section;
        }
        EXPECT_TRUE(holds(page, "Data file checked</th><td>by the checks of kavlo-kit doctor: "));

        // The data file gone: the error file's signs alone, and why.
        fs::rename(run_dir / "data.csv", run_dir / "away.csv");
        ASSERT_EQ(report(run_dir, {"05046.err"}).status, 0);
        fs::rename(run_dir / "away.csv", run_dir / "data.csv");
        section = first_aid_section(read_file(run_dir / "report.html"));
        EXPECT_EQ(first_finding(section), c.from_errors) << section;
        EXPECT_TRUE(holds(section, "Read from the error file alone: the data file was not read, since data.csv is "
                                   "not beside 05046.INF. To learn more, run kavlo-kit doctor data.csv where the "
                                   "data file is."))
            << section;
        EXPECT_TRUE(holds(section, c.fix)) << section;
    }

    // A data file changed since the run is not read: the run's files are older than it.
    age(run_dir / "05046.err", 60);
    age(run_dir / "05046.INF", 60);
    ASSERT_EQ(report(run_dir, {"05046.err"}).status, 0);
    std::string page = read_file(run_dir / "report.html");
    EXPECT_TRUE(holds(first_aid_section(page), "since data.csv has changed since the run")) << page;

    // A clean file: nothing found, and no such part.
    const std::vector<std::string> clean(sample.begin(), sample.begin() + 25);  // the sample's errors begin at 26
    write_file(run_dir / "clean.csv", each_line(clean, [](std::string l) { return l; }));
    ASSERT_EQ(run(run_dir, KAVLO_BINARY, {"clean.csv", "-q"}).status, 1);
    ASSERT_EQ(report(run_dir, {"05046.err"}).status, 0);
    page = read_file(run_dir / "report.html");
    EXPECT_EQ(first_aid_section(page), "");
    EXPECT_TRUE(holds(page, "<th>Data file checked</th><td>by the checks of kavlo-kit doctor: nothing found in "
                            "clean.csv</td>"));
}

// A page may be mailed: it names no directory of the machine it was made on, however
// the files were named to the program and the report.
TEST_F(ReportCommand, NoAbsolutePathInThePage) {
    fs::path run_dir = fs::absolute(lay_out(sample_set(), "no_paths"));
    const std::string dir = run_dir.string();
    fs::copy_file(fs::path(KAVLO_EXAMPLES_DIR) / "sample_structure_error.csv", run_dir / "broken.csv");
    for (const std::string data : {"sample.csv", "broken.csv"}) {
        SCOPED_TRACE(data);
        ASSERT_LE(run(run_dir, KAVLO_BINARY, {(run_dir / data).string(), "-x", "-p" + dir + "/"}).status, 1);
        Result r = report(run_dir, {"--kit", dir, "-o", dir + "/page.html", "--csv", dir + "/rules.csv",
                                    "--records-csv", dir + "/records.csv", dir + "/05046.err"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string page = read_file(run_dir / "page.html");
        EXPECT_FALSE(holds(page, dir)) << "the page names " << dir;
        EXPECT_FALSE(holds(page, KAVLO_SAMPLE_KIT_DIR));
        EXPECT_TRUE(holds(page, "<code>05046.bin</code>"));
        for (const char* csv : {"rules.csv", "records.csv"}) EXPECT_FALSE(holds(read_file(run_dir / csv), dir));
    }
}

// The files in a directory and what each holds, to see that nothing changed.
std::map<std::string, std::string> directory_files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] =
            fs::is_regular_file(entry.path()) ? read_file(entry.path()) : std::string("(not a file)");
    return files;
}

TEST_F(ReportCommand, NeverWritesOverWhatItReads) {
    fs::path run_dir = lay_out(sample_set(), "overwrite");
    ASSERT_EQ(run(run_dir, KAVLO_BINARY, {"sample.csv", "-x", "-q"}).status, 0);
    fs::create_hard_link(run_dir / "05046.err", run_dir / "hard.err");
    fs::create_symlink("05046rl.csv", run_dir / "link.html");
    write_file(run_dir / "r.html", "the page of an earlier run");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-o", "05046.err", "05046.err"}, "will not write the page over 05046.err: that is an error file"},
        {{"--csv", "05046.err", "05046.err"}, "will not write the rule table (--csv) over 05046.err"},
        {{"-o", "r.html", "--csv", "r.html", "05046.err"}, "will not write the rule table (--csv) over r.html: that is also the page"},
        {{"--records-csv", "./r.html", "-or.html", "05046.err"}, "that is also the page"},
        {{"-o", "05046rl.csv", "05046.err"}, "that is the kit's long texts"},
        {{"-o", "05046.bin", "05046.err"}, "that is the kit's short texts"},
        {{"--records-csv", "05046.INF", "05046.err"}, "that is the run's information file"},
        {{"-o", "sample.csv", "05046.err"}, "that is the run's data file"},
        {{"-o", "hard.err", "05046.err"}, "will not write the page over hard.err: that is an error file (05046.err)"},
        {{"-o", "link.html", "05046.err"}, "will not write the page over link.html: that is the kit's long texts"},
        {{"-o", "sub/../05046.err", "05046.err"}, "that is an error file"},
    };
    const std::map<std::string, std::string> before = directory_files(run_dir);
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& arg : c.args) label += arg + " ";
        SCOPED_TRACE(label);
        Result r = report(run_dir, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(holds(r.err, c.message)) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(directory_files(run_dir), before);  // nothing written, no temporary left
    }
}

// Hostile names and files end in one message and a documented status, at once.
TEST_F(ReportCommand, HostileInputsEndWithAMessage) {
    fs::path run_dir = lay_out(sample_set(), "hostile_inputs");
    ASSERT_EQ(run(run_dir, KAVLO_BINARY, {"sample.csv", "-q"}).status, 0);
    ASSERT_EQ(std::system(("cd " + quote(run_dir.string()) +
                           " && mkfifo fifo.err && ln -s loop.err loop.err && mkdir -p dir.err d/05046.bin z &&"
                           " cp 05046.err d/ && cp 05046rl.csv z/ && ln -s /dev/zero z/05046.bin")
                              .c_str()),
              0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"/dev/zero"}, 1, "cannot read /dev/zero: is not a regular file (a device, a FIFO or a socket)"},
        {{"fifo.err"}, 1, "cannot read fifo.err: is not a regular file"},
        {{"dir.err"}, 1, "cannot read dir.err: is a directory"},
        {{"loop.err"}, 1, "cannot read loop.err: cannot be reached"},
        {{std::string(5000, 'a') + ".err"}, 1, "cannot read aaaa"},
        {{"-o", "p.html", "d/05046.err"}, 0, "d/05046.bin: is a directory"},
        {{"--kit", "z", "-o", "p.html", "05046.err"}, 0, "z/05046.bin: is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back().substr(0, 40));
        std::vector<std::string> args{"30", KAVLO_REPORT};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = run(run_dir, "timeout", args);  // a FIFO must not be waited on
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(holds(r.err, c.message)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

}  // namespace
