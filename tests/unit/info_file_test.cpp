// The information file and the files beside it, as a hostile directory or command
// line meets them: argument texts escaped, files made only where nothing is, the name
// claimed against other runs, old keys never left as the run's own, and the file
// written once at each point where the run must have it on disk, however many keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/characters.h"
#include "common/faults.h"
#include "common/platform.h"
#include "run/driver.h"
#include "run/info_file.h"
#include "unit/captured_run.h"
#include "unit/scratch_dir.h"
#include "unit/support.h"

namespace kavlo {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

#if defined(_WIN32)
constexpr bool links_possible = false;  // they need privileges there
#else
constexpr bool links_possible = true;
#endif

TEST(EscapedControls, NoByteOfAnArgumentCanEndOrStartALine) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain.csv", "plain.csv"},
        {"a\nb\r\nc", "a\\x0Ab\\x0D\\x0Ac"},
        {std::string("nul\0tab\tesc\x1b del\x7f", 17), "nul\\x00tab\\x09esc\\x1B del\\x7F"},
        {"C:\\data\\x.csv", "C:\\data\\x.csv"},  // a backslash is left as it is
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 letters stay
        {"next\xc2\x85line \xc2\x9f", "next\\xC2\\x85line \\xC2\\x9F"},  // C1 controls in UTF-8
        {"\xc2", "\xc2"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(escaped_controls(text), shown) << text;
}

// Nothing in a new file's place is ever opened: a file, a link to one, a link that
// leads nowhere, a directory.
TEST(CreateNewFile, MakesAFileOnlyWhereNothingIs) {
    ScratchDir dir("platform");
    ScratchDir::write("taken", "old\n");
    fs::create_directory("directory");
    std::vector<std::string> taken = {"taken", "directory"};
    if (links_possible) {
        fs::create_symlink("taken", "link");
        fs::create_symlink("nowhere", "dangling");
        taken.insert(taken.end(), {"link", "dangling"});
    }
    for (const std::string& name : taken) EXPECT_EQ(create_new_file(name), nullptr) << name;
    EXPECT_EQ(ScratchDir::read("taken"), "old\n");
    EXPECT_FALSE(fs::exists("nowhere"));
    std::FILE* made = create_new_file("new");
    ASSERT_NE(made, nullptr);
    ASSERT_GE(std::fputs("x\r\n", made), 0);
    EXPECT_TRUE(flush_to_disk(made));
    std::fclose(made);
    EXPECT_EQ(ScratchDir::read("new"), "x\r\n");
}

TEST(SameExistingFile, ComparesFilesNotNames) {
    ScratchDir dir("platform");
    ScratchDir::write("a.csv", "a\n");
    ScratchDir::write("b.csv", "a\n");
    fs::create_directory("sub");
    EXPECT_TRUE(same_existing_file("a.csv", "./a.csv"));
    EXPECT_TRUE(same_existing_file("a.csv", "sub/../a.csv"));
    EXPECT_FALSE(same_existing_file("a.csv", "b.csv"));
    EXPECT_FALSE(same_existing_file("a.csv", "missing.csv"));
    EXPECT_FALSE(same_existing_file("missing.csv", "missing.csv"));
    if (links_possible) {
        fs::create_symlink("a.csv", "link.csv");
        EXPECT_TRUE(same_existing_file("link.csv", "a.csv"));
    }
}

// One claim of a name at a time; giving it up removes its file; a file that a killed
// process left is no claim; a link in its place is not followed.
TEST(ExclusiveClaim, OneHolderAtATimeAndNothingLeftBehind) {
    ScratchDir dir("platform");
    using Outcome = ExclusiveClaim::Outcome;
    {
        ExclusiveClaim first, second;
        EXPECT_EQ(first.take("x.lock"), Outcome::taken);
        EXPECT_TRUE(fs::exists("x.lock"));
        EXPECT_EQ(second.take("x.lock"), Outcome::held_elsewhere);
        EXPECT_FALSE(second.held());
        first.give_up();
        EXPECT_FALSE(fs::exists("x.lock"));
        EXPECT_EQ(second.take("x.lock"), Outcome::taken);
    }
    EXPECT_FALSE(fs::exists("x.lock")) << "a claim is given up when it goes";

    ScratchDir::write("left.lock", "");  // as a killed run leaves it
    ExclusiveClaim after_kill;
    EXPECT_EQ(after_kill.take("left.lock"), Outcome::taken);
    after_kill.give_up();
    EXPECT_FALSE(fs::exists("left.lock"));

    if (links_possible) {
        ScratchDir::write("victim.txt", "someone else's\n");
        fs::create_symlink("victim.txt", "planted.lock");
        ExclusiveClaim planted;
        EXPECT_NE(planted.take("planted.lock"), Outcome::taken);
        planted.give_up();
        EXPECT_TRUE(fs::is_symlink("planted.lock"));
        EXPECT_EQ(ScratchDir::read("victim.txt"), "someone else's\n");
    }
}

TEST(InfoFile, TakingTheNameRemovesTheOldFileOrSaysWhy) {
    ScratchDir dir("info");
    ScratchDir::write("05046.INF", "[Main]\r\nExitCode=1\r\n\r\n");
    InfoFile info;
    info.name("05046.INF", "05046.INF");
    EXPECT_EQ(info.take(), InfoFile::Taken::yes);
    EXPECT_FALSE(fs::exists("05046.INF"));

    InfoFile other;
    other.name("05046.INF", "05046.INF");
    EXPECT_EQ(other.take(), InfoFile::Taken::in_use);
    EXPECT_FALSE(other.named()) << "the other run's file is not written";
    info.release();
    EXPECT_FALSE(fs::exists("05046.INF.lock"));

    fs::create_directory("d.INF");  // no old information file: it stays
    InfoFile directory;
    directory.name("d.INF", "d.INF");
    EXPECT_EQ(directory.take(), InfoFile::Taken::yes);
    EXPECT_TRUE(fs::is_directory("d.INF"));
    EXPECT_THROW(directory.write(), OutputLost);
}

// An internal error's key goes with what the last write put on disk: keys set since
// belong to a step that did not finish.
TEST(InfoFile, AnInternalErrorIsAddedToWhatWasWritten) {
    ScratchDir dir("info");
    InfoFile info;
    info.name("7.INF", ".INF");
    info.take();
    info.set("Main", "RulesVersion", "1.4");
    info.write();
    info.set("Main", "ExitCode", "0");
    info.write_after_last("Flags", "InternalError", "IERR_FINPUT");
    EXPECT_EQ(ScratchDir::read("7.INF"), "[Flags]\r\nInternalError=IERR_FINPUT\r\n\r\n[Main]\r\nRulesVersion=1.4\r\n\r\n");
}

void lay_fixture_kit() {
    for (const char* name : {"05046va.csv", "postcode.csv", "subjcode.csv", "05046rl.csv", "05046.bin"})
        fs::copy_file(fs::path(KAVLO_FIXTURE_KIT_LAID) / name, name);
}

long temporary_steps = 0;
bool count_temporary_steps(const std::string& name) {
    if (name.rfind("05046.INF.", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
        ++temporary_steps;
    return true;
}

// Ten thousand switches, or a thousand data structure errors let through, and the
// information file is written twice all the same: once start-up is done, and at the
// end (each write is three steps: its block, putting it on the disk, its close).
TEST(InfoFile, IsWrittenOncePerPhaseHoweverManyKeys) {
    ScratchDir dir("info");
    lay_fixture_kit();
    std::string data;
    for (int i = 0; i < 1000; ++i) data += "05046,1234\r\n";
    ScratchDir::write("data.csv", data);
    std::vector<std::string> switches(10000, "-q");
    switches.insert(switches.begin(), "data.csv");
    write_fault_hook = count_temporary_steps;
    temporary_steps = 0;
    const test::CapturedRun many_switches = test::run_captured(switches);
    EXPECT_EQ(temporary_steps, 6);
    temporary_steps = 0;
    const test::CapturedRun many_errors = test::run_captured({"data.csv", "-q", "-y", "-e0"});
    EXPECT_EQ(temporary_steps, 6);
    write_fault_hook = nullptr;
    EXPECT_EQ(many_switches.status, 0);
    EXPECT_EQ(many_errors.status, 0);
    const std::string info = ScratchDir::read("05046.INF");
    EXPECT_NE(info.find("\r\nNumberOfRecords=1000\r\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\r\nDataStructureError=Only 2 fields in Line 00001000\r\n"), std::string::npos);
}

// A run in a directory whose information file another run holds says so, and touches
// none of that run's files.
TEST(InfoFile, ARunInADirectoryAnotherRunHoldsSaysSo) {
    ScratchDir dir("info");
    lay_fixture_kit();
    ScratchDir::write("data.csv", test::csv_record() + "\r\n");
    ScratchDir::write("05046.INF", "the other run's\r\n");
    ScratchDir::write("05046.err", "the other run's\r\n");
    ExclusiveClaim other_run;
    ASSERT_EQ(other_run.take("05046.INF.lock"), ExclusiveClaim::Outcome::taken);
    const test::CapturedRun person = test::run_captured({"data.csv"});
    EXPECT_EQ(person.status, -1);
    EXPECT_NE(person.err.find("\nCan't write: 05046.INF is in use by another run\nkv- Internal Error: #5\n"),
              std::string::npos) << person.err;
    EXPECT_EQ(ScratchDir::read("05046.INF"), "the other run's\r\n");
    EXPECT_EQ(ScratchDir::read("05046.err"), "the other run's\r\n");

    ASSERT_EQ(other_run.take("00000004.INF.lock"), ExclusiveClaim::Outcome::taken);
    const test::CapturedRun automated = test::run_captured({"data.csv", "-f4", "-orecords.out"});
    EXPECT_EQ(automated.status, 4);
    EXPECT_EQ(automated.err, "Can't write: 00000004.INF is in use by another run\n"
                             "00000000 #############    ### ######## 4      ####   #\n");
    EXPECT_FALSE(fs::exists("00000004.INF"));
    EXPECT_FALSE(fs::exists("records.out"));
    other_run.give_up();
    EXPECT_EQ(test::run_captured({"data.csv", "-f4", "-orecords.out"}).status, 1);
}

}  // namespace
}  // namespace kavlo
