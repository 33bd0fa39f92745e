// Output files that lose what is written to them, input files that cannot be read,
// and the information file's rewrite through a temporary file: each failure is seen,
// once, and nothing is left half written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/faults.h"
#include "common/line_reader.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "profile/profile_store.h"
#include "unit/scratch_dir.h"

namespace kavlo {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// Steps of one named file refused from the Nth on, as a disk that has filled up or a
// failing device would refuse them. A name with a * stands for every name that begins
// with what is before it and ends with what is after it (a temporary file's).
struct Refusing {
    std::string file;
    long from = 1;
    long steps = 0;
};
Refusing refusing;

bool matches(const std::string& name, const std::string& pattern) {
    const std::size_t star = pattern.find('*');
    if (star == std::string::npos) return name == pattern;
    const std::string head = pattern.substr(0, star), tail = pattern.substr(star + 1);
    return name.size() >= head.size() + tail.size() && name.compare(0, head.size(), head) == 0 &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

bool refuse(const std::string& name) { return !matches(name, refusing.file) || ++refusing.steps < refusing.from; }

// The temporary files in the directory.
std::vector<std::string> temporary_files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") names.push_back(name);
    }
    return names;
}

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

// The rewrite goes through a temporary file, which is put on the disk and then
// replaces the file whole: when any step of it fails, the
// file is as it was, no temporary file is left, and the set says so.
TEST_F(FileFaults, AFailedRewriteLeavesTheOldFileWhole) {
    for (long step = 1; step <= 3; ++step) {  // the block, putting it on the disk, the close
        SCOPED_TRACE(step);
        ScratchDir::write("x.INF", OLD_INFO);
        refuse_writes("x.INF.*.tmp", step);
        EXPECT_EQ(profile_set("Main", "New", "2", "x.INF"), 0u);
        EXPECT_EQ(ScratchDir::read("x.INF"), OLD_INFO);
        EXPECT_TRUE(temporary_files().empty());
    }
    refuse_writes("x.INF.*.tmp", 4);
    EXPECT_EQ(profile_set("Main", "New", "2", "x.INF"), 1u);
    EXPECT_EQ(ScratchDir::read("x.INF"), "[Main]\r\nNew=2\r\nOld=1\r\n\r\n");
    EXPECT_TRUE(temporary_files().empty());
}

// An information file that cannot be read whole is not rewritten from what was read
// of it; one that is a directory, or in a directory that cannot be written, is not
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
    EXPECT_TRUE(temporary_files().empty());

    EXPECT_EQ(profile_set("Main", "New", "1", "missing-dir/z.INF"), 0u);
}

// Whatever lies where the temporary file would be made (a file, a link to one, a
// directory, a link that leads nowhere) is never opened, followed or removed: the
// rewrite makes its temporary file under the next name.
TEST_F(FileFaults, NothingInTheTemporaryFilesPlaceIsOpened) {
#if defined(_WIN32)
    GTEST_SKIP() << "links need privileges on Windows";
#endif
    const std::string taken = "y.INF." + std::to_string(process_number());
    ScratchDir::write("victim.txt", "someone else's\n");
    fs::create_symlink("victim.txt", taken + ".tmp");
    fs::create_symlink("nowhere.txt", taken + "-1.tmp");
    fs::create_directory(taken + "-2.tmp");
    ScratchDir::write(taken + "-3.tmp", "left by a killed run\n");
    EXPECT_EQ(profile_set("Main", "New", "1", "y.INF"), 1u);
    EXPECT_EQ(ScratchDir::read("y.INF"), "[Main]\r\nNew=1\r\n\r\n");
    EXPECT_EQ(ScratchDir::read("victim.txt"), "someone else's\n");
    EXPECT_TRUE(fs::is_symlink(taken + ".tmp"));
    EXPECT_TRUE(fs::is_symlink(taken + "-1.tmp"));
    EXPECT_FALSE(fs::exists("nowhere.txt"));
    EXPECT_TRUE(fs::is_directory(taken + "-2.tmp"));
    EXPECT_EQ(ScratchDir::read(taken + "-3.tmp"), "left by a killed run\n");
    EXPECT_EQ(temporary_files().size(), 4u);
}

}  // namespace
}  // namespace kavlo
