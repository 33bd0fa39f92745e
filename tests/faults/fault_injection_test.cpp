// Fault injection: whole in-process runs (set-up with the sample kit, a few hundred
// records, the end of the run) in which the Nth allocation fails, for N = 1, 2, ...
// until a run takes fewer than N; then the same for the Nth write (block, flush or
// close) of each output file and the Nth block read of each input file. Every run
// that met its fault must end as that fault's internal error, with its message and
// status, leave no temporary file behind and an information file, if any, whole; the
// run that met none must end as a clean run does. A crash, a hang or a sanitizer
// report fails the test binary.
//
// Allocations counted are those of operator new (replaced in counted_new.cpp, for
// this binary only) and those the program takes from the C allocator; what the C library takes
// for itself inside fopen and printf is out of reach.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "common/faults.h"
#include "faults/injection.h"
#include "run/driver.h"
#include "unit/scratch_dir.h"

namespace {

using kavlo::test::Injection;
using kavlo::test::allocations;

Injection writes;
Injection reads;

// A file named with a * is every file whose name begins with what is before it and
// ends with what is after it: the temporary files, whose names hold a number.
bool named(const std::string& name, const std::string& file) {
    const std::size_t star = file.find('*');
    if (star == std::string::npos) return name == file;
    const std::string head = file.substr(0, star), tail = file.substr(star + 1);
    return name.size() >= head.size() + tail.size() && name.compare(0, head.size(), head) == 0 &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// A full disk: once the injected write has failed, every later write to a file fails
// too (standard output and standard error are no files on that disk).
bool disk_fills = false;
bool disk_full = false;

bool allocation_hook() { return allocations.allows(); }
bool write_hook(const std::string& name) {
    if (disk_full && name != "standard error" && name != "standard output") return false;
    if (!named(name, writes.file) || writes.allows()) return true;
    disk_full = disk_fills;
    return false;
}
bool read_hook(const std::string& name) { return !named(name, reads.file) || reads.allows(); }

}  // namespace

namespace kavlo {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

const char* const KIT_FILES[] = {"05046va.csv", "postcode.csv", "subjcode.csv", "05046rl.csv", "05046.bin"};

// The sample data three times over: enough for the verbose error file to be written
// in many blocks, and the record output in more than one.
std::string sample_data() {
    const std::string sample = ScratchDir::read(fs::path(KAVLO_EXAMPLES_DIR) / "sample.csv");
    return sample + sample + sample;
}

struct Mode {
    const char* name;
    std::vector<std::string> args;
    std::string info_file;
    // Each output file by the name it is opened with, and the name its message gives.
    std::map<std::string, std::string> outputs;
    std::vector<std::string> inputs;
};

// The console's streams are checked once, at the end of the run.
const Mode PERSON{"person",
                  {"kavlo-validate", "data.csv", "-x", "-v", "-w0"},
                  "05046.INF",
                  {{"05046.err", "05046.err"},
                   {"05046.INF.*.tmp", "05046.INF"},
                   {"standard output", "standard output"},
                   {"standard error", "standard error"}},
                  {"data.csv", "05046.bin", "postcode.csv", "subjcode.csv", "05046va.csv"}};

const Mode AUTOMATED{"automated",
                     {"kavlo-validate", "data.csv", "-f7", "-orecords.out"},
                     "00000007.INF",
                     {{"standard error", ""},
                      {"records.out", ""},
                      {"00000007.SUMMARY", ".SUMMARY"},
                      {"00000007.ERRORS", ".ERRORS"},
                      {"00000007.WARNINGS", ".WARNINGS"},
                      {"00000007.INF.*.tmp", ".INF"},
                      {"standard output", "standard output"}},
                     {"data.csv", "05046.bin", "postcode.csv", "subjcode.csv", "05046va.csv", "05046rl.csv"}};

bool automated(const Mode& mode) { return &mode == &AUTOMATED; }

struct Outcome {
    int status;
    std::string err;
};

// Standard output and standard error go to files of the scratch directory while the
// run lasts.
class Captured {
public:
    Captured() : out_(divert(STDOUT_FILENO, ".stdout")), err_(divert(STDERR_FILENO, ".stderr")) {}
    ~Captured() {
        restore(STDOUT_FILENO, out_);
        restore(STDERR_FILENO, err_);
    }

private:
    static int divert(int fd, const char* name) {
        std::fflush(nullptr);
        int saved = dup(fd);
        int file = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, fd);
        ::close(file);
        return saved;
    }
    static void restore(int fd, int saved) {
        std::fflush(nullptr);
        dup2(saved, fd);
        ::close(saved);
    }
    int out_;
    int err_;
};

class FaultInjection : public testing::TestWithParam<const Mode*> {
protected:
    void SetUp() override {
        write_fault_hook = write_hook;
        read_fault_hook = read_hook;
        allocation_fault_hook = allocation_hook;
        for (const char* name : KIT_FILES)
            fs::copy_file(fs::path(KAVLO_SAMPLE_KIT_DIR) / name, name);
        ScratchDir::write("data.csv", sample_data());
    }
    void TearDown() override {
        write_fault_hook = nullptr;
        read_fault_hook = nullptr;
        allocation_fault_hook = nullptr;
    }

    const Mode& mode() const { return *GetParam(); }

    // Everything but the kit and the data goes before each run.
    void clear_outputs() {
        for (const auto& entry : fs::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            bool keep = name == "data.csv";
            for (const char* kit : KIT_FILES) keep = keep || name == kit;
            if (!keep) fs::remove_all(entry.path());
        }
    }

    Outcome run(Injection& injection, long at, const std::string& file = "") {
        clear_outputs();
        std::vector<std::string> args = mode().args;
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int status;
        {
            Captured captured;
            injection.arm(at, file);
            status = run_program(static_cast<int>(args.size()), argv.data());
            injection.armed = false;
        }
        return {status, ScratchDir::read(".stderr")};
    }

    // What every run leaves, whatever its fault.
    void expect_nothing_half_written() {
        for (const auto& entry : fs::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.size() > 4 && name.substr(name.size() - 4) == ".tmp") << name << " was left behind";
            EXPECT_FALSE(name.size() > 5 && name.substr(name.size() - 5) == ".lock") << name << " was left behind";
        }
        if (!fs::exists(mode().info_file)) return;
        const std::string info = ScratchDir::read(mode().info_file);
        EXPECT_TRUE(info.empty() || (info.size() >= 4 && info.substr(info.size() - 4) == "\r\n\r\n"))
            << mode().info_file << " is cut short:\n" << info;
    }

    // The run met no fault: it ends as a run of the sample does, with errors found.
    void expect_clean_end(const Outcome& o) {
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(ScratchDir::read(mode().info_file).find("NumberOfRecords=135\r\n"), std::string::npos);
    }

    // The run met its fault and ends as internal error `number`: its last line on
    // standard error is the internal error's, and the one before it `message` (when
    // not "").
    void expect_internal_error(const Outcome& o, unsigned number, const std::string& message) {
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < o.err.size();) {
            std::size_t end = o.err.find('\n', at);
            if (end == std::string::npos) end = o.err.size();
            lines.push_back(o.err.substr(at, end - at));
            at = end + 1;
        }
        ASSERT_FALSE(lines.empty());
        ASSERT_EQ(o.err.back(), '\n') << o.err;
        if (automated(mode())) {
            EXPECT_EQ(o.status, static_cast<int>(number));
            char hashes[64];
            std::snprintf(hashes, sizeof hashes, " #############    ### ######## %u      ####   #", number);
            const std::string& last = lines.back();
            EXPECT_TRUE(last.size() == 8 + std::strlen(hashes) && last.substr(8) == hashes) << o.err;
            if (fs::exists(mode().info_file)) {
                EXPECT_NE(ScratchDir::read(mode().info_file)
                              .find(std::string("[Flags]\r\nInternalError=") + internal_error_name(number) + "\r\n"),
                          std::string::npos);
            }
        } else {
            EXPECT_EQ(o.status, -1);
            EXPECT_EQ(lines.back(), "kavlo-validate- Internal Error: #" + std::to_string(number)) << o.err;
        }
        if (message.empty()) return;
        ASSERT_GE(lines.size(), 2u) << o.err;
        EXPECT_EQ(lines[lines.size() - 2], message) << o.err;
    }

    ScratchDir dir_{"faults"};
};

// Memory that cannot be had at any point ends the run as internal error 6. In a
// person's run its message may follow one of the loaders' own.
TEST_P(FaultInjection, EveryAllocationFailing) {
    long n = 1;
    for (;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        Outcome o = run(allocations, n);
        if (!allocations.met) {
            expect_clean_end(o);
            break;
        }
        expect_internal_error(o, IERR_MEMORY, "");
        expect_nothing_half_written();
        if (HasFatalFailure() || n > 100000) break;
    }
    std::printf("%s run: %ld allocations, each made to fail\n", mode().name, n - 1);
    EXPECT_GT(n, 100) << "a whole run takes more allocations than that";
}

// A write, flush or close that fails loses the file: "Can't write" and internal error
// 5, or in automated mode 4 as the file's opening would.
TEST_P(FaultInjection, EveryWriteOfEachOutputFailing) {
    for (const auto& [file, shown_as] : mode().outputs) {
        long n = 1;
        for (;; ++n) {
            SCOPED_TRACE(file + ", write " + std::to_string(n));
            Outcome o = run(writes, n, file);
            if (!writes.met) {
                expect_clean_end(o);
                break;
            }
            const std::string message = shown_as.empty() ? "" : "Can't write: " + shown_as;
            expect_internal_error(o, automated(mode()) ? IERR_FINPUT : IERR_FOUTPUT, message);
            expect_nothing_half_written();
            if (HasFatalFailure() || n > 10000) break;
        }
        std::printf("%s run: %s written in %ld steps, each made to fail\n", mode().name, file.c_str(), n - 1);
        EXPECT_GT(n, 1) << file << " was never written";
    }
}

// A read that fails is never taken for the end of a file: the file ends the run as
// one that cannot be opened.
TEST_P(FaultInjection, EveryReadOfEachInputFailing) {
    for (const std::string& file : mode().inputs) {
        const bool silent = automated(mode()) && file != "05046.bin" && file != "05046rl.csv";
        const std::string message = silent ? "" : "Can't open: " + file;
        const std::uint32_t number = IERR_FINPUT;
        long n = 1;
        for (;; ++n) {
            SCOPED_TRACE(file + ", read " + std::to_string(n));
            Outcome o = run(reads, n, file);
            if (!reads.met) {
                expect_clean_end(o);
                break;
            }
            expect_internal_error(o, number, message);
            expect_nothing_half_written();
            if (HasFatalFailure() || n > 10000) break;
        }
        std::printf("%s run: %s read in %ld blocks, each made to fail\n", mode().name, file.c_str(), n - 1);
        EXPECT_GT(n, 1) << file << " was never read";
    }
}

// On a full disk the information file cannot take the internal error either: it keeps
// what the run wrote before the disk filled, and neither ExitCode nor InternalError,
// as the guide tells a calling system. The run still ends as the lost file's error.
TEST_P(FaultInjection, FullDiskLeavesTheInformationFileWithoutAnOutcome) {
    const std::string file = automated(mode()) ? "00000007.ERRORS" : "05046.err";
    disk_fills = true;
    Outcome o = run(writes, 1, file);
    disk_fills = disk_full = false;
    ASSERT_TRUE(writes.met);
    const std::string shown_as = automated(mode()) ? ".ERRORS" : file;
    EXPECT_EQ(o.status, automated(mode()) ? static_cast<int>(IERR_FINPUT) : -1) << o.err;
    EXPECT_NE(o.err.find("Can't write: " + shown_as + "\n"), std::string::npos) << o.err;
    const std::string info = ScratchDir::read(mode().info_file);
    EXPECT_NE(info.find("RulesVersion=1.4\r\n"), std::string::npos) << info;
    EXPECT_EQ(info.find("ExitCode"), std::string::npos) << info;
    EXPECT_EQ(info.find("InternalError"), std::string::npos) << info;
    expect_nothing_half_written();
}

std::string mode_name(const testing::TestParamInfo<const Mode*>& info) { return info.param->name; }

INSTANTIATE_TEST_SUITE_P(Runs, FaultInjection, testing::Values(&PERSON, &AUTOMATED), mode_name);

}  // namespace
}  // namespace kavlo
