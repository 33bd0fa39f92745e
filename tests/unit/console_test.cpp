// The console through the run's two streams: what a run says on standard output and
// standard error, read from the run's own console rather than from the process's
// streams, and in the order it was said.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/output_file.h"
#include "input/field_table.h"
#include "run/driver.h"
#include "unit/captured_run.h"
#include "unit/scratch_dir.h"
#include "unit/support.h"

namespace kavlo {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// Automated mode's outcome lines are built in the error file's buffer; the stream they
// are attached to hands them over before any message of its own, and once the file
// is closed the stream speaks alone.
TEST(Console, AttachedLinesGoOutBeforeEachMessage) {
    ConsoleStream err(stderr, "standard error");
    err.capture();
    OutputFile lines;
    lines.attach_console(err);
    lines.put("outcome 1\n");
    err.printf("message %d\n", 1);
    lines.put("outcome 2\n");
    err.put('!');
    lines.put(std::string(20000, 'x') + "\n");  // more than the buffer holds
    err.put("said\n");
    lines.put("outcome 3\n");
    lines.close();
    err.put("after\n");
    EXPECT_EQ(err.captured(), "outcome 1\nmessage 1\noutcome 2\n!" + std::string(20000, 'x') +
                                  "\nsaid\noutcome 3\nafter\n");
}

// A write to the console that failed (a full device) is seen at the check, once,
// under the name the run gives the stream; a captured stream loses nothing.
TEST(Console, ACheckFindsAFailedWrite) {
#if defined(_WIN32)
    GTEST_SKIP() << "no full device to write to";
#else
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    {
        ConsoleStream out(full, "standard output");
        out.printf("Complete. %d lines\n", 45);
        out.put('.');
        try {
            out.check("standard output");
            ADD_FAILURE() << "the lost summary was not seen";
        } catch (const OutputLost& lost) {
            EXPECT_EQ(lost.shown_as, "standard output");
        }
        EXPECT_NO_THROW(out.check("standard output")) << "a loss is reported once";
    }
    std::fclose(full);
#endif
    ConsoleStream captured(stdout, "standard output");
    captured.capture();
    captured.put("kept\n");
    EXPECT_NO_THROW(captured.check("standard output"));
}

test::CapturedRun run_in_scratch(const std::vector<std::string>& lines, std::vector<std::string> args) {
    ScratchDir dir("console");
    for (const char* name : {"05046va.csv", "postcode.csv", "subjcode.csv", "05046rl.csv", "05046.bin"})
        fs::copy_file(fs::path(KAVLO_FIXTURE_KIT_LAID) / name, name);
    std::string data;
    for (const std::string& line : lines) data += line + "\r\n";
    ScratchDir::write("data.csv", data);
    args.insert(args.begin(), "data.csv");
    return test::run_captured(std::move(args));
}

// In automated mode standard error has one writer: the outcome lines of the records
// read, then the line of the data structure error that ends the run, in that order.
TEST(Console, AutomatedModeSaysItsOutcomesThenHowTheRunEnded) {
    const std::string faulty = test::csv_record({{METHOD, "Z"}});
    const test::CapturedRun seen = run_in_scratch({faulty, faulty, "05046,1234"}, {"-f3", "-onul.out"});
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.out, "");
    const std::string ending = "00000003 #############    ### ######## 0     ####   #\n";
    ASSERT_GT(seen.err.size(), ending.size());
    EXPECT_EQ(seen.err.substr(seen.err.size() - ending.size()), ending) << seen.err;
    const std::string before = seen.err.substr(0, seen.err.size() - ending.size());
    EXPECT_EQ(before.rfind("00000000003", 0), 0u) << "the outcome lines come first:\n" << seen.err;
    EXPECT_NE(before.find("\n0000000000300000000002"), std::string::npos) << "line 2's outcomes:\n" << seen.err;
}

// A person's run: the banner on standard error; on standard output what is processed,
// a mark for each line and the summary.
TEST(Console, APersonsRunShowsItsProgress) {
    const test::CapturedRun seen = run_in_scratch({test::csv_record(), test::csv_record({{METHOD, "Z"}})}, {"-e0"});
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.err, "KAVLO Record Validation Program\nkv.\nValidation Rules Version 1.4\n"
                        "Date written: 2009-03-26 15:13:48\n");
    EXPECT_EQ(seen.out.rfind("Processing data file data.csv.\n", 0), 0u) << seen.out;
    EXPECT_NE(seen.out.find("\n00000000: .X\n\nComplete. 2 lines from data.csv were processed \n"),
              std::string::npos) << seen.out;
    EXPECT_NE(seen.out.find("\n1 Errors in 05046.err\n0 Warnings in 05046.err\n"), std::string::npos) << seen.out;
}

}  // namespace
}  // namespace kavlo
