// End-to-end cases: each directory under tests/cases runs the built program once in
// a scratch directory and compares what it wrote, byte for byte, with expected/.
//
// A case directory holds:
//   args      the arguments after the program name, one per line (none if absent)
//   kit       "fixture" (the default), "sample" or "none": the reference files laid first
//   cwd       a directory below the scratch directory to run in (the scratch directory
//             itself if absent); the kit and the examples are laid there
//   files/    copied into the scratch directory after the kit (data files, kit
//             overrides, files above or below the run directory)
//   remove    names of files to delete from the run directory before the run
//   examples  names of files of examples/ to copy in, one per line
//   prepare   shell commands run in the run directory before the program, for what a
//             checked-in file cannot be (a link to /dev/full, an empty directory); a
//             case with one runs on POSIX systems only
//   stdin     standard input (empty if absent)
//   platform  "windows" or "posix": the case runs only on that kind of system
//   expected/ stdout, stderr, status and every output file to compare, named from
//             the run directory (subdirectories too)
//   (A Windows path is limited to 259 characters by the system, so a case whose
//   paths go beyond that says "posix".)
//   absent    names of files that must not exist after the run, from the run directory
// In args and in the expected texts, @SCRATCH@ stands for the scratch directory as an
// absolute path of the system (with its drive letter on Windows); in args, @xHH@ (two
// hexadecimal digits) stands for the byte HH, for the control characters a line of
// the file cannot hold.
// No case may leave a temporary file (a name ending in .tmp) or the claim on its
// information file (a name ending in .lock) behind, nor change a file that was there
// before it ran (a link planted at such a name among them), unless expected/ or absent
// names it (an old output the run replaces or removes): the program never writes over
// what it reads.
// The program runs as "kavlo-validate" whatever its path. Elapsed seconds and rates
// are masked in stdout and the information files, since they depend on the clock, and
// so is the figure of the debug line "Sizeof FLD:", the size of a field-table row in
// memory, which depends on the compiler's layout and not on anything the program does.
// KAVLO_UPDATE_CASES=1 rewrites expected/ from the actual run (read the result!).
//
// The same cases run against the Windows build, under wine in a cross build: this
// runner is then a Windows program too and starts the program as Windows starts any
// console program (CreateProcess, standard handles on files), so it is the .exe that
// is tested, with Windows's own argument passing. Its output files must be the same
// bytes as the Linux build's. Standard output and standard error are the exception:
// a Windows console program writes them in text mode, where each "\n" goes out as
// CR LF, the line end that Windows users and their tools expect. There the expected
// stdout and stderr are compared with each "\n" written as CR LF, as the user sees
// them; nothing else may differ.
//
// And against the web build, under node: the runner is then a WebAssembly program that
// node runs on the machine's files, and it starts the program as node starts a script,
// in a child process whose standard streams are the case's files. Everything must be
// as the Linux build's, standard output and standard error included.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../file_text.h"

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
constexpr bool on_windows = true;
#else
constexpr bool on_windows = false;
#endif

using test_files::read_file;
using test_files::write_file;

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

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// "@x0A@" and the like, as bytes.
std::string unescape_bytes(const std::string& arg) {
    static const std::regex escape("@x([0-9A-Fa-f]{2})@");
    std::string out;
    std::size_t at = 0;
    for (std::sregex_iterator it(arg.begin(), arg.end(), escape), end; it != end; ++it) {
        out += arg.substr(at, static_cast<std::size_t>(it->position()) - at);
        out += static_cast<char>(std::stoi((*it)[1].str(), nullptr, 16));
        at = static_cast<std::size_t>(it->position() + it->length());
    }
    return out + arg.substr(at);
}

std::string mask_timing(std::string text) {
    static const std::regex elapsed(R"(\d+ seconds elapsed\. \d+ records/second\.)");
    static const std::regex keys(R"((SecondsElapsed|SecondsPerRecord)=\d+)");
    static const std::regex row_size(R"(Sizeof FLD:\d+)");
    text = std::regex_replace(text, elapsed, "# seconds elapsed. # records/second.");
    text = std::regex_replace(text, row_size, "Sizeof FLD:#");
    return std::regex_replace(text, keys, "$1=#");
}

bool masked(const std::string& name) {
    return name == "stdout" || (name.size() > 4 && name.substr(name.size() - 4) == ".INF");
}

bool console_stream(const std::string& name) { return name == "stdout" || name == "stderr"; }

// File by file: a recursive fs::copy onto a directory that exists fails on Windows.
void copy_dir_contents(const fs::path& from, const fs::path& to) {
    if (!fs::exists(from)) return;
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_directory()) fs::create_directories(target);
        else fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    }
}

void lay_kit(const std::string& kit, const fs::path& run_dir) {
    const char* names[] = {"05046va.csv", "postcode.csv", "subjcode.csv", "05046rl.csv"};
    fs::path dir = kit == "sample" ? fs::path(KAVLO_SAMPLE_KIT_DIR) : fs::path(KAVLO_FIXTURE_KIT_DIR);
    for (const char* name : names) fs::copy_file(dir / name, run_dir / name, fs::copy_options::overwrite_existing);
    fs::path bin = kit == "sample" ? dir / "05046.bin" : fs::path(KAVLO_FIXTURE_KIT_BIN);
    fs::copy_file(bin, run_dir / "05046.bin", fs::copy_options::overwrite_existing);
}

struct Streams {
    fs::path in, out, err;
};

#if defined(_WIN32)
// One argument as the C runtime's command-line parser reads it back: quoted when it
// holds a blank or a quote or is empty; backslashes are doubled only before a quote.
std::string windows_quote(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

HANDLE inheritable(const fs::path& path, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path.string().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The exit status as a POSIX shell reports it, one byte: -1 is 0xFFFFFFFF to Windows
// and 255 to the shell. A code that is no byte either way (a crash, 0xC0000005) is
// kept whole, so that it cannot pass for a status.
long long run_program(const fs::path& run_dir, const std::vector<std::string>& args, const Streams& streams) {
    std::string command = "kavlo-validate";
    for (const std::string& arg : args) command += " " + windows_quote(arg);
    HANDLE in = streams.in.empty() ? inheritable("NUL", false) : inheritable(streams.in, false);
    HANDLE out = inheritable(streams.out, true);
    HANDLE err = inheritable(streams.err, true);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::string binary = fs::absolute(KAVLO_BINARY).string();
    std::string dir = run_dir.string();
    long long status = 2000;
    if (CreateProcessA(binary.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &startup,
                       &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        status = code <= 0xFF ? code : code >= 0xFFFFFF80u ? (code & 0xFF) : static_cast<long long>(code);
    }
    for (HANDLE h : {in, out, err})
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return status;
}

std::string as_console_writes(const std::string& text) { return replace_all(text, "\n", "\r\n"); }

void prepare(const fs::path&, const fs::path&) {}
#elif defined(__EMSCRIPTEN__)
// Runs argv[0] (node itself when it is empty) with the rest of the `count` arguments
// in `dir`, standard input from `input` (nothing when null) and the outputs to `output`
// and `errors` (inherited when null). Returns the exit status, or 1000 and more for a signal.
EM_JS(int, spawn_in_dir, (const char* dir, const char* const* argv, int count, const char* input,
                          const char* output, const char* errors), {
    const fs = require('fs');
    const args = [];
    for (let i = 1; i < count; ++i) args.push(UTF8ToString(HEAPU32[(argv >> 2) + i]));
    const command = UTF8ToString(HEAPU32[argv >> 2]) || process.execPath;
    const open = (name, flags) => name ? fs.openSync(UTF8ToString(name), flags) : 'inherit';
    const stdio = [input ? open(input, 'r') : 'ignore', open(output, 'w'), open(errors, 'w')];
    const result = require('child_process').spawnSync(command, args, {cwd: UTF8ToString(dir), stdio: stdio});
    for (const fd of stdio) if (typeof fd === 'number') fs.closeSync(fd);
    return result.status !== null ? result.status : 1000 + (result.signal ? 1 : 0);
});

long long run_program(const fs::path& run_dir, const std::vector<std::string>& args, const Streams& streams) {
    std::vector<const char*> argv = {"", KAVLO_BINARY};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const std::string in = streams.in.string(), out = streams.out.string(), err = streams.err.string();
    return spawn_in_dir(run_dir.string().c_str(), argv.data(), static_cast<int>(argv.size()),
                        in.empty() ? nullptr : in.c_str(), out.c_str(), err.c_str());
}

// The case's own preparation, in the run directory, by bash as on Linux.
void prepare(const fs::path& dir, const fs::path& run_dir) {
    if (!fs::exists(dir / "prepare")) return;
    const std::string script = (dir / "prepare").string();
    std::vector<const char*> argv = {"bash", "-e", script.c_str()};
    EXPECT_EQ(spawn_in_dir(run_dir.string().c_str(), argv.data(), 3, nullptr, nullptr, nullptr), 0)
        << "prepare failed";
}

std::string as_console_writes(const std::string& text) { return text; }
#else
std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Built by appending: g++ 12 at -O3 reports a false -Wrestrict overlap for
// "literal" + std::string temporaries.
long long run_program(const fs::path& run_dir, const std::vector<std::string>& args, const Streams& streams) {
    std::string command = "cd ";
    command += shell_quote(run_dir.string());
    command += " && exec -a kavlo-validate ";
    command += shell_quote(KAVLO_BINARY);
    for (const std::string& arg : args) {
        command += ' ';
        command += shell_quote(arg);
    }
    fs::path in = streams.in.empty() ? fs::path("/dev/null") : streams.in;
    command += " <";
    command += shell_quote(in.string());
    command += " >";
    command += shell_quote(streams.out.string());
    command += " 2>";
    command += shell_quote(streams.err.string());
    std::string shell = "bash -c ";
    shell += shell_quote(command);
    int raw = std::system(shell.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + raw;
}

// The case's own preparation, in the run directory.
void prepare(const fs::path& dir, const fs::path& run_dir) {
    if (!fs::exists(dir / "prepare")) return;
    std::string command = "cd ";
    command += shell_quote(run_dir.string());
    command += " && bash -e ";
    command += shell_quote((dir / "prepare").string());
    EXPECT_EQ(std::system(command.c_str()), 0) << "prepare failed";
}

std::string as_console_writes(const std::string& text) { return text; }
#endif

fs::path absolute_scratch(const fs::path& scratch) { return fs::absolute(scratch).make_preferred(); }

struct CaseRun {
    fs::path dir;                  // where the program ran
    std::set<std::string> inputs;  // the files there before the run, from the run directory
    std::map<std::string, std::string> contents;  // those that are plain files, as they were
};

// Runs the case in a fresh scratch directory.
CaseRun run_case(const fs::path& dir, const fs::path& scratch) {
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    CaseRun run;
    std::vector<std::string> cwd = read_lines(dir / "cwd");
    run.dir = cwd.empty() ? scratch : scratch / cwd[0];
    fs::create_directories(run.dir);
    std::vector<std::string> kit = read_lines(dir / "kit");
    std::string kit_name = kit.empty() ? "fixture" : kit[0];
    if (kit_name != "none") lay_kit(kit_name, run.dir);
    for (const std::string& name : read_lines(dir / "examples"))
        fs::copy_file(fs::path(KAVLO_EXAMPLES_DIR) / name, run.dir / name, fs::copy_options::overwrite_existing);
    copy_dir_contents(dir / "files", scratch);
    for (const std::string& name : read_lines(dir / "remove")) fs::remove(run.dir / name);
    prepare(dir, run.dir);
    for (const auto& entry : fs::recursive_directory_iterator(run.dir)) {
        const std::string name = fs::relative(entry.path(), run.dir).generic_string();
        run.inputs.insert(name);
        if (fs::is_regular_file(entry.path())) run.contents[name] = read_file(entry.path());
    }

    const std::string scratch_text = absolute_scratch(scratch).string();
    std::vector<std::string> args;
    for (const std::string& arg : read_lines(dir / "args"))
        args.push_back(unescape_bytes(replace_all(arg, "@SCRATCH@", scratch_text)));
    Streams streams{fs::exists(dir / "stdin") ? dir / "stdin" : fs::path(), run.dir / ".stdout", run.dir / ".stderr"};
    long long status = run_program(run.dir, args, streams);
    write_file(run.dir / ".status", std::to_string(status) + "\n");
    return run;
}

fs::path actual_path(const fs::path& run_dir, const std::string& name) {
    if (name == "stdout" || name == "stderr" || name == "status") return run_dir / ("." + name);
    return run_dir / name;
}

// Every file the run wrote, subdirectories included (a file that was there before and
// that the run replaced among them), with the scratch directory's absolute path
// written back as @SCRATCH@.
void update_expected(const fs::path& dir, const CaseRun& run, const std::string& scratch_text) {
    fs::path expected = dir / "expected";
    fs::remove_all(expected);
    fs::create_directories(expected);
    for (const char* name : {"stdout", "stderr", "status"})
        write_file(expected / name, replace_all(read_file(actual_path(run.dir, name)), scratch_text, "@SCRATCH@"));
    for (const auto& entry : fs::recursive_directory_iterator(run.dir)) {
        std::string name = fs::relative(entry.path(), run.dir).generic_string();
        if (name[0] == '.' || !entry.is_regular_file() || entry.is_symlink()) continue;
        const auto before = run.contents.find(name);
        if (run.inputs.count(name) && (before == run.contents.end() || before->second == read_file(entry.path())))
            continue;
        fs::create_directories((expected / name).parent_path());
        write_file(expected / name, replace_all(read_file(entry.path()), scratch_text, "@SCRATCH@"));
    }
}

bool runs_here(const fs::path& dir) {
    std::vector<std::string> platform = read_lines(dir / "platform");
    if (platform.empty()) return !(on_windows && fs::exists(dir / "prepare"));
    return platform[0] == (on_windows ? "windows" : "posix");
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    fs::path root(KAVLO_CASES_DIR);
    if (!fs::exists(root)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory() && fs::exists(entry.path() / "expected") && runs_here(entry.path()))
            names.push_back(fs::relative(entry.path(), root).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// The program takes its threads from the environment, which it inherits from this
// runner: KAVLO_THREADS, and KAVLO_BLOCK_LINES, which puts the main loop's lines in
// blocks of that many on worker threads whatever the data file's size. Every case
// must pass under any of them. A run of the cases under such a setting works in a
// scratch directory of its own, so that it can go beside the plain one.
fs::path scratch_root() {
    fs::path root(KAVLO_SCRATCH_DIR);
    for (const char* name : {"KAVLO_THREADS", "KAVLO_BLOCK_LINES"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') root /= std::string(name) + "_" + value;
    }
    return root;
}

class Case : public testing::TestWithParam<std::string> {};

TEST_P(Case, MatchesExpectedOutputs) {
    fs::path dir = fs::path(KAVLO_CASES_DIR) / GetParam();
    std::string flat = GetParam();
    std::replace(flat.begin(), flat.end(), '/', '_');
    fs::path scratch = scratch_root() / flat;
    CaseRun run = run_case(dir, scratch);
    const std::string scratch_text = absolute_scratch(scratch).string();
    if (std::getenv("KAVLO_UPDATE_CASES")) {
        ASSERT_FALSE(on_windows) << "expected outputs are written from the Linux build's runs";
        update_expected(dir, run, scratch_text);
        return;
    }
    fs::path expected_dir = dir / "expected";
    for (const auto& entry : fs::recursive_directory_iterator(expected_dir)) {
        if (!entry.is_regular_file()) continue;
        std::string name = fs::relative(entry.path(), expected_dir).generic_string();
        fs::path actual = actual_path(run.dir, name);
        ASSERT_TRUE(fs::exists(actual)) << name << " was not written";
        std::string want = replace_all(read_file(entry.path()), "@SCRATCH@", scratch_text);
        std::string got = read_file(actual);
        if (console_stream(name)) want = as_console_writes(want);
        if (masked(name)) {
            want = mask_timing(want);
            got = mask_timing(got);
        }
        EXPECT_EQ(want, got) << "in " << name;
    }
    std::set<std::string> outputs;
    for (const std::string& name : read_lines(dir / "absent")) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(run.dir / name))) << name << " should not exist";
        outputs.insert(name);
    }
    for (const auto& entry : fs::recursive_directory_iterator(expected_dir))
        outputs.insert(fs::relative(entry.path(), expected_dir).generic_string());
    for (const auto& entry : fs::recursive_directory_iterator(run.dir)) {
        const std::string name = fs::relative(entry.path(), run.dir).generic_string();
        if (run.inputs.count(name)) continue;
        for (const std::string suffix : {".tmp", ".lock"})
            EXPECT_FALSE(name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
                << name << " was left behind";
    }
    for (const auto& [name, before] : run.contents) {
        if (outputs.count(name) || !fs::is_regular_file(run.dir / name)) continue;
        EXPECT_EQ(read_file(run.dir / name), before) << "input " << name << " was changed";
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
