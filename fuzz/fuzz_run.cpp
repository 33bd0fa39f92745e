// fuzz_run: a whole run in-process over a data file of arbitrary bytes. The first
// byte of the input chooses the switches, the rest is the data file, written as it
// is (binary, NUL bytes and missing line ends included) into a scratch directory
// where the fixture kit was laid once. Every run must end with exit status 0 or 1:
// the switches are always valid and every file is there, so an internal error is a
// fault too ("fuzz_run: ..." and an abort), besides any sanitizer report. Each input
// runs twice: on one thread, then with the main loop's worker threads forced on
// (blocks of one to three lines, as the input's size gives), and both runs must end
// with the same status and write the same files, byte for byte (the information
// file's seconds aside).
//
// Build and run (clang, preset "fuzz"):
//   cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_run
//   mkdir -p build-fuzz/corpus/run
//   build-fuzz/fuzz/fuzz_run -close_fd_mask=2 -max_total_time=120 \
//       build-fuzz/corpus/run fuzz/seeds/run
// Add -jobs=4 -workers=4 for four processes; each writes fuzz-<n>.log in the current
// directory, so run the two targets from different directories.
// -close_fd_mask=2 hides what the program writes on standard error (the banner,
// and a line per outcome in automated mode); sanitizer reports still appear. The
// target sends standard output to /dev/null itself. Reproduce a crash with
// build-fuzz/fuzz/fuzz_run <crash-file> (its first byte gives the switches below).
//
// The switch byte, bit by bit:
//   0-1  input format: comma (none), -tf, -tt, -tc
//   2    -x
//   3    -y
//   4    automated mode: -f12 -orecords.out
//   5-6  output: default, -uc, -uf, -r -v -h
//   7    -w0 -e3 -g5 (warnings written, a small error limit, masked record output)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "run/driver.h"

namespace {

bool kit_complete = false;

// Without 05046.bin, -x and automated mode end in an internal error by design, so
// they are left out rather than reported.
std::uint8_t usable_switches(std::uint8_t choice) {
    return kit_complete ? choice : static_cast<std::uint8_t>(choice & ~0x14);
}

std::vector<std::string> arguments(std::uint8_t choice) {
    std::vector<std::string> args = {"kavlo-validate", "data.txt"};
    const char* const formats[] = {nullptr, "-tf", "-tt", "-tc"};
    if (formats[choice & 3]) args.push_back(formats[choice & 3]);
    if (choice & 0x04) args.push_back("-x");
    if (choice & 0x08) args.push_back("-y");
    if (choice & 0x10) args.insert(args.end(), {"-f12", "-orecords.out"});
    switch ((choice >> 5) & 3) {
    case 1: args.push_back("-uc"); break;
    case 2: args.push_back("-uf"); break;
    case 3: args.insert(args.end(), {"-r", "-v", "-h"}); break;
    default: break;
    }
    if (choice & 0x80) args.insert(args.end(), {"-w0", "-e3", "-g5"});
    return args;
}

bool write_data_file(const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen("data.txt", "wb");
    if (!out) return false;
    bool written = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) {
        if (!text.empty()) text += ' ';
        text += arg;
    }
    return text;
}

// Every file a run of these switches may write, by name: its bytes, or "" when absent.
// The information file's elapsed seconds and rate are masked.
std::map<std::string, std::string> outputs_and_remove() {
    static const char* const names[] = {"05046.err", "05146.err", "records.out", "00000012.ERRORS",
                                        "00000012.WARNINGS", "00000012.SUMMARY", "05046.INF", "05146.INF",
                                        "00000012.INF"};
    static const std::regex timing("(SecondsElapsed|SecondsPerRecord)=[0-9]+");
    std::map<std::string, std::string> found;
    for (const char* name : names) {
        std::ifstream in(name, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (std::string(name).find(".INF") != std::string::npos) bytes = std::regex_replace(bytes, timing, "$1=#");
        found[name] = bytes;
        std::remove(name);
    }
    return found;
}

int run_once(std::vector<std::string> args, unsigned block_lines) {
    if (block_lines == 0) {
        setenv("KAVLO_THREADS", "1", 1);
        unsetenv("KAVLO_BLOCK_LINES");
    } else {
        setenv("KAVLO_THREADS", "3", 1);
        setenv("KAVLO_BLOCK_LINES", std::to_string(block_lines).c_str(), 1);
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return kavlo::run_program(static_cast<int>(args.size()), argv.data());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kit_complete = kavlo::fuzz::lay_scratch_with_kit("run");
    if (!kit_complete) std::fprintf(stderr, "fuzz_run: without the whole kit, -x and -f are not tried\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::string> args = arguments(usable_switches(data[0]));
    kavlo::fuzz::InScratch in_scratch;
    if (!write_data_file(data + 1, size - 1)) {
        std::fprintf(stderr, "fuzz_run: cannot write data.txt\n");
        std::abort();
    }
    outputs_and_remove();
    const int status = run_once(args, 0);
    if (status != 0 && status != 1) {
        std::fprintf(stderr, "fuzz_run: exit status %d with %s\n", status, joined(args).c_str());
        std::abort();
    }
    const auto one_thread = outputs_and_remove();
    const unsigned block_lines = 1 + static_cast<unsigned>(size % 3);
    const int threaded_status = run_once(args, block_lines);
    const auto threaded = outputs_and_remove();
    if (threaded_status != status) {
        std::fprintf(stderr, "fuzz_run: exit status %d on one thread, %d on threads (blocks of %u) with %s\n", status,
                     threaded_status, block_lines, joined(args).c_str());
        std::abort();
    }
    for (const auto& [name, bytes] : one_thread) {
        if (threaded.at(name) == bytes) continue;
        std::fprintf(stderr, "fuzz_run: %s differs between one thread and threads (blocks of %u) with %s\n",
                     name.c_str(), block_lines, joined(args).c_str());
        std::abort();
    }
    return 0;
}
