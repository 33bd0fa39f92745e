// Output files that lose what is written to them, input files that cannot be read,
// and the information file's rewrite through a temporary file: each failure is seen,
// once, and nothing is left half written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/faults.h"
#include "common/line_reader.h"
#include "common/output_file.h"
#include "profile/profile_store.h"
#include "unit/scratch_dir.h"

namespace kavlo {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// Steps of one named file refused from the Nth on, as a disk that has filled up or a
// failing device would refuse them.
struct Refusing {
    std::string file;
    long from = 1;
    long steps = 0;
};
Refusing refusing;

bool refuse(const std::string& name) { return name != refusing.file || ++refusing.steps < refusing.from; }

class FileFaults : public testing::Test {
protected:
    void TearDown() override {
        write_fault_hook = nullptr;
        read_fault_hook = nullptr;
    }
    static void refuse_writes(const std::string& file, long from) {
        refusing = {file, from, 0};
        write_fault_hook = refuse;
    }
    static void refuse_reads(const std::string& file, long from) {
        refusing = {file, from, 0};
        read_fault_hook = refuse;
    }
    ScratchDir dir_{"file-faults"};
};

// What the reported loss names the file by.
std::string lost_on(const std::function<void()>& step) {
    try {
        step();
    } catch (const OutputLost& lost) {
        return "lost:" + lost.shown_as;
    }
    return "kept";
}

// A buffered line is lost when it is written out at the close; a block that fills the
// buffer, at once. The loss is thrown once, and after it nothing reaches the file.
TEST_F(FileFaults, ALostOutputIsThrownOnceAndNothingFollowsIt) {
    {
        refuse_writes("a.err", 1);
        OutputFile out;
        ASSERT_TRUE(out.open("a.err", "shown.err"));
        EXPECT_EQ(lost_on([&] { out.put("a line\n"); }), "kept");
        EXPECT_EQ(lost_on([&] { out.close(); }), "lost:shown.err");
        EXPECT_TRUE(out.failed());
    }
    {
        // The first block goes out (whole: it is larger than the buffer), the second not.
        refuse_writes("b.err", 2);
        OutputFile out;
        ASSERT_TRUE(out.open("b.err"));
        const std::string block(40000, 'x');
        EXPECT_EQ(lost_on([&] { out.put(block); }), "kept");
        EXPECT_EQ(lost_on([&] { out.put(block); }), "lost:b.err");
        EXPECT_EQ(lost_on([&] { out.put(block); }), "kept");
        EXPECT_EQ(lost_on([&] { out.flush(); }), "kept");
        EXPECT_EQ(lost_on([&] { out.close(); }), "kept");
        write_fault_hook = nullptr;
        EXPECT_TRUE(ScratchDir::read("b.err") == block) << "only the first block is in the file";
    }
}

// A line built in place that drains the buffer mid-line, and one too long for the
// buffer (written out when the builder goes), lose the file without harm; a loss met
// where it cannot be thrown is thrown by the next call that can.
TEST_F(FileFaults, LinesBuiltInPlaceLoseTheFileSafely) {
    {
        refuse_writes("mid.err", 1);
        OutputFile out;
        ASSERT_TRUE(out.open("mid.err"));
        EXPECT_EQ(lost_on([&] {
                      LineBuilder line(out);
                      for (int i = 0; i < 100; ++i) line.repeated('y', 1000).end_line();
                  }),
                  "lost:mid.err");
        EXPECT_EQ(lost_on([&] { out.close(); }), "kept");
    }
    {
        refuse_writes("long.err", 1);
        OutputFile out;
        ASSERT_TRUE(out.open("long.err"));
        EXPECT_EQ(lost_on([&] { LineBuilder(out).text(std::string(70000, 'z')); }), "kept");
        EXPECT_TRUE(out.failed());
        EXPECT_EQ(lost_on([&] { out.close(); }), "lost:long.err");
    }
}

// A failed close or flush loses the file too; abandon() says nothing.
TEST_F(FileFaults, CloseAndFlushAreChecked) {
    {
        refuse_writes("c.err", 2);  // the block is written, the close fails
        OutputFile out;
        ASSERT_TRUE(out.open("c.err"));
        out.put("x\n");
        EXPECT_EQ(lost_on([&] { out.close(); }), "lost:c.err");
        EXPECT_FALSE(out.is_open());
    }
    {
        refuse_writes("standard error", 1);
        ConsoleStream console(stderr, "standard error");
        OutputFile out;
        out.attach_console(console);
        EXPECT_EQ(lost_on([&] { out.flush(); }), "lost:");
    }
    {
        refuse_writes("d.err", 1);
        OutputFile out;
        ASSERT_TRUE(out.open("d.err"));
        out.put("x\n");
        EXPECT_EQ(lost_on([&] { out.abandon(); }), "kept");
        EXPECT_TRUE(out.failed());
    }
}

// A file that cannot be read is one that cannot be opened; one whose reading fails
// part-way delivers no piece of the failed block and says so.
TEST_F(FileFaults, ReadsThatFailAreNeverTheEndOfTheFile) {
    fs::create_directory("a directory");
    EXPECT_FALSE(LineReader().open("a directory"));

    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
    ScratchDir::write("data.csv", text);
    refuse_reads("data.csv", 2);
    LineReader reader;
    ASSERT_TRUE(reader.open("data.csv"));
    char line[4096];
    std::string read;
    while (reader.read_line(line, 4094)) read += line;
    EXPECT_TRUE(reader.failed());
    ASSERT_LT(read.size(), text.size());
    EXPECT_EQ(read, text.substr(0, read.size()));
    EXPECT_EQ(read.back(), '\n') << "a line cut by the failed read was delivered";

    refuse_reads("data.csv", 1);
    EXPECT_FALSE(LineReader().open("data.csv"));
}

const char* const OLD_INFO = "[Main]\r\nOld=1\r\n\r\n";

// The rewrite goes through INFO.tmp, which replaces the file whole: when any step of
// it fails, the file is as it was, no temporary file is left, and the set says so.
TEST_F(FileFaults, AFailedRewriteLeavesTheOldFileWhole) {
    for (long step = 1; step <= 2; ++step) {  // the block, then the close
        SCOPED_TRACE(step);
        ScratchDir::write("x.INF", OLD_INFO);
        refuse_writes("x.INF.tmp", step);
        EXPECT_EQ(profile_set("Main", "New", "2", "x.INF"), 0u);
        EXPECT_EQ(ScratchDir::read("x.INF"), OLD_INFO);
        EXPECT_FALSE(fs::exists("x.INF.tmp"));
    }
    write_fault_hook = nullptr;
    EXPECT_EQ(profile_set("Main", "New", "2", "x.INF"), 1u);
    EXPECT_EQ(ScratchDir::read("x.INF"), "[Main]\r\nNew=2\r\nOld=1\r\n\r\n");
    EXPECT_FALSE(fs::exists("x.INF.tmp"));
}

// An information file that cannot be read whole is not rewritten from what was read
// of it; one that is a directory, or whose temporary file cannot be made, is not
// written at all.
TEST_F(FileFaults, AnInformationFileThatCannotBeReadOrReplacedIsLeftAlone) {
    std::string many = "[Main]\r\n";
    for (int i = 0; i < 5000; ++i) many += "Key" + std::to_string(i) + "=" + std::string(20, 'v') + "\r\n";
    ScratchDir::write("big.INF", many);
    refuse_reads("big.INF", 2);
    EXPECT_EQ(profile_set("Main", "New", "1", "big.INF"), 0u);
    EXPECT_EQ(ScratchDir::read("big.INF"), many);
    read_fault_hook = nullptr;

    fs::create_directory("dir.INF");
    EXPECT_EQ(profile_set("Main", "New", "1", "dir.INF"), 0u);
    EXPECT_TRUE(fs::is_directory("dir.INF"));
    EXPECT_FALSE(fs::exists("dir.INF.tmp"));

    ScratchDir::write("y.INF", OLD_INFO);
    fs::create_directory("y.INF.tmp");
    EXPECT_EQ(profile_set("Main", "New", "1", "y.INF"), 0u);
    EXPECT_EQ(ScratchDir::read("y.INF"), OLD_INFO);
    EXPECT_TRUE(fs::is_directory("y.INF.tmp")) << "a directory in the temporary file's place was removed";

    EXPECT_EQ(profile_set("Main", "New", "1", "missing-dir/z.INF"), 0u);
}

}  // namespace
}  // namespace kavlo
