// End-to-end cases: each directory under tests/cases runs the built program once in
// a scratch directory and compares what it wrote, byte for byte, with expected/.
//
// A case directory holds:
//   args      the arguments after the program name, one per line (none if absent)
//   kit       "fixture" (the default), "sample" or "none": the reference files laid first
//   files/    copied into the scratch directory after the kit (data files, kit overrides)
//   examples  names of files of examples/ to copy in, one per line
//   prepare   shell commands run in the scratch directory before the program, for
//             what a checked-in file cannot be (a link to /dev/full, an empty directory)
//   stdin     standard input (empty if absent)
//   expected/ stdout, stderr, status and every output file to compare
//   absent    names of files that must not exist after the run
// No case may leave a temporary file (a name ending in .tmp) behind.
// The program runs as "kavlo-validate" whatever its path. Elapsed seconds and rates
// are masked in stdout and the information files, since they depend on the clock.
// KAVLO_UPDATE_CASES=1 rewrites expected/ from the actual run (read the result!).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::vector<std::string> read_lines(const fs::path& path) {
    std::vector<std::string> lines;
    if (!fs::exists(path)) return lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string mask_timing(std::string text) {
    static const std::regex elapsed(R"(\d+ seconds elapsed\. \d+ records/second\.)");
    static const std::regex keys(R"((SecondsElapsed|SecondsPerRecord)=\d+)");
    text = std::regex_replace(text, elapsed, "# seconds elapsed. # records/second.");
    return std::regex_replace(text, keys, "$1=#");
}

bool masked(const std::string& name) {
    return name == "stdout" || (name.size() > 4 && name.substr(name.size() - 4) == ".INF");
}

// The files laid in the scratch directory, by name, with where each came from.
using Inputs = std::map<std::string, fs::path>;

void copy_dir_contents(const fs::path& from, const fs::path& to, Inputs& inputs) {
    if (!fs::exists(from)) return;
    for (const auto& entry : fs::directory_iterator(from)) {
        fs::copy(entry.path(), to / entry.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        inputs[entry.path().filename().string()] = entry.path();
    }
}

void lay_kit(const std::string& kit, const fs::path& scratch, Inputs& inputs) {
    const char* names[] = {"05046va.csv", "postcode.csv", "subjcode.csv", "05046rl.csv"};
    fs::path dir = kit == "sample" ? fs::path(KAVLO_SAMPLE_KIT_DIR) : fs::path(KAVLO_FIXTURE_KIT_DIR);
    for (const char* name : names) {
        fs::copy_file(dir / name, scratch / name, fs::copy_options::overwrite_existing);
        inputs[name] = dir / name;
    }
    fs::path bin = kit == "sample" ? dir / "05046.bin" : fs::path(KAVLO_FIXTURE_KIT_BIN);
    fs::copy_file(bin, scratch / "05046.bin", fs::copy_options::overwrite_existing);
    inputs["05046.bin"] = bin;
}

// Runs the case in a fresh scratch directory; returns the files laid there.
Inputs run_case(const fs::path& dir, const fs::path& scratch) {
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    Inputs inputs;
    std::vector<std::string> kit = read_lines(dir / "kit");
    std::string kit_name = kit.empty() ? "fixture" : kit[0];
    if (kit_name != "none") lay_kit(kit_name, scratch, inputs);
    for (const std::string& name : read_lines(dir / "examples")) {
        fs::copy_file(fs::path(KAVLO_EXAMPLES_DIR) / name, scratch / name,
                      fs::copy_options::overwrite_existing);
        inputs[name] = fs::path(KAVLO_EXAMPLES_DIR) / name;
    }
    copy_dir_contents(dir / "files", scratch, inputs);
    if (fs::exists(dir / "prepare")) {
        std::string prepare = "cd ";
        prepare += shell_quote(scratch.string());
        prepare += " && bash -e ";
        prepare += shell_quote((dir / "prepare").string());
        EXPECT_EQ(std::system(prepare.c_str()), 0) << "prepare failed";
    }

    // Built by appending: g++ 12 at -O3 reports a false -Wrestrict overlap for
    // "literal" + std::string temporaries.
    std::string command = "cd ";
    command += shell_quote(scratch.string());
    command += " && exec -a kavlo-validate ";
    command += shell_quote(KAVLO_BINARY);
    for (const std::string& arg : read_lines(dir / "args")) {
        command += ' ';
        command += shell_quote(arg);
    }
    fs::path stdin_file = fs::exists(dir / "stdin") ? dir / "stdin" : fs::path("/dev/null");
    command += " <";
    command += shell_quote(stdin_file.string());
    command += " >";
    command += shell_quote((scratch / ".stdout").string());
    command += " 2>";
    command += shell_quote((scratch / ".stderr").string());
    int raw = std::system(("bash -c " + shell_quote(command)).c_str());
    int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + raw;
    write_file(scratch / ".status", std::to_string(status) + "\n");
    return inputs;
}

fs::path actual_path(const fs::path& scratch, const std::string& name) {
    if (name == "stdout" || name == "stderr" || name == "status") return scratch / ("." + name);
    return scratch / name;
}

void update_expected(const fs::path& dir, const fs::path& scratch, const Inputs& inputs) {
    fs::path expected = dir / "expected";
    fs::remove_all(expected);
    fs::create_directories(expected);
    for (const char* name : {"stdout", "stderr", "status"})
        fs::copy_file(actual_path(scratch, name), expected / name);
    for (const auto& entry : fs::directory_iterator(scratch)) {
        std::string name = entry.path().filename().string();
        if (name[0] == '.' || inputs.count(name) || !entry.is_regular_file()) continue;
        fs::copy_file(entry.path(), expected / name);
    }
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    fs::path root(KAVLO_CASES_DIR);
    if (!fs::exists(root)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory() && fs::exists(entry.path() / "expected") )
            names.push_back(fs::relative(entry.path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

class Case : public testing::TestWithParam<std::string> {};

TEST_P(Case, MatchesExpectedOutputs) {
    fs::path dir = fs::path(KAVLO_CASES_DIR) / GetParam();
    std::string flat = GetParam();
    std::replace(flat.begin(), flat.end(), '/', '_');
    fs::path scratch = fs::path(KAVLO_SCRATCH_DIR) / flat;
    Inputs inputs = run_case(dir, scratch);
    if (std::getenv("KAVLO_UPDATE_CASES")) {
        update_expected(dir, scratch, inputs);
        return;
    }
    for (const auto& entry : fs::directory_iterator(dir / "expected")) {
        std::string name = entry.path().filename().string();
        fs::path actual = actual_path(scratch, name);
        ASSERT_TRUE(fs::exists(actual)) << name << " was not written";
        std::string want = read_file(entry.path());
        std::string got = read_file(actual);
        if (masked(name)) {
            want = mask_timing(want);
            got = mask_timing(got);
        }
        EXPECT_EQ(want, got) << "in " << name;
    }
    for (const std::string& name : read_lines(dir / "absent"))
        EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / name))) << name << " should not exist";
    for (const auto& entry : fs::directory_iterator(scratch)) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.size() > 4 && name.substr(name.size() - 4) == ".tmp") << name << " was left behind";
    }
    // The program never writes over what it reads.
    for (const auto& [name, source] : inputs) {
        if (!fs::is_regular_file(source)) continue;
        EXPECT_EQ(read_file(scratch / name), read_file(source)) << "input " << name << " was changed";
    }
}

std::string test_name(const testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Case, testing::ValuesIn(case_names()), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Case);

}  // namespace
