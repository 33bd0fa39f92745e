#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "profile/profile_store.h"
#include "unit/scratch_dir.h"

namespace kavlo {
namespace {

using test::ScratchDir;

struct SetCase {
    const char* what;
    std::string before;  // NO_FILE: the file does not exist
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

const std::string NO_FILE = "<none>";
const std::string LONG_PIECE(1021, 'a');  // "k=" and these make one 1023-character read

const SetCase set_cases[] = {
    {"a missing file is created", NO_FILE, "Main", "ExitCode", "1", "[Main]\r\nExitCode=1\r\n\r\n"},
    {"every rewrite reverses sections and entries", "[A]\na=1\nb=2\n[B]\nc=3\n", "B", "c", "4",
     "[B]\r\nc=4\r\n\r\n[A]\r\nb=2\r\na=1\r\n\r\n"},
    {"names are found ignoring case and keep their spelling", "[Main]\r\nExitCode=1\r\n", "main", "exitcode", "0",
     "[Main]\r\nExitCode=0\r\n\r\n"},
    {"a new key goes first, as the caller spelled it", "[Main]\nA=1\n", "MAIN", "NewKey", "v",
     "[Main]\r\nNewKey=v\r\nA=1\r\n\r\n"},
    {"blanks around the equals sign belong to key and value", "[S]\nName = Smith\n", "S", "Name", "x",
     "[S]\r\nName=x\r\nName = Smith\r\n\r\n"},
    {"the value runs from the first equals sign", "[S]\nEmail=a=b\n", "S", "Other", "1",
     "[S]\r\nOther=1\r\nEmail=a=b\r\n\r\n"},
    {"a last line without a line end keeps its characters", "[S]\nk=last", "S", "z", "1",
     "[S]\r\nz=1\r\nk=last\r\n\r\n"},
    {"a CR without a LF after it is no line end", "[S]\nk=v\r", "S", "z", "1",
     "[S]\r\nz=1\r\nk=v\r\r\n\r\n"},
    {"lines before the first section, remarks and empty lines go", "x=1\n\n[S]\nremark\n\n\nk=v\n", "S", "k", "w",
     "[S]\r\nk=w\r\n\r\n"},
    {"text after the closing bracket is ignored; [ without ] is a key", "[S] note\n[T=2\n", "S", "k", "1",
     "[S]\r\nk=1\r\n[T=2\r\n\r\n"},
    {"of two sections of a name the one read later is used", "[Control]\na=1\n[Control]\na=2\n", "Control", "a", "3",
     "[Control]\r\na=3\r\n\r\n[Control]\r\na=1\r\n\r\n"},
    {"a shorter value leaves nothing of the old file", "[S]\nk=" + std::string(200, 'v') + "\n", "S", "k", "x",
     "[S]\r\nk=x\r\n\r\n"},
    {"a line over 1023 characters is read as pieces", "[S]\nk=" + LONG_PIECE + "j=2\n", "S", "n", "1",
     "[S]\r\nn=1\r\nj=2\r\nk=" + LONG_PIECE + "\r\n\r\n"},
};

// Nothing of one operation's file is left for the next: a key set in a new file
// afterwards is all that file holds.
void expect_nothing_carried_over() {
    EXPECT_EQ(profile_set("Fresh", "k", "1", "fresh.INF"), 1u);
    EXPECT_EQ(ScratchDir::read("fresh.INF"), "[Fresh]\r\nk=1\r\n\r\n");
    std::filesystem::remove("fresh.INF");
}

TEST(ProfileStore, SetRewritesTheFileAsExpected) {
    for (const SetCase& c : set_cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir("profile");
        if (c.before != NO_FILE) ScratchDir::write("x.INF", c.before);
        EXPECT_EQ(profile_set(c.section, c.key, c.value, "x.INF"), 1u);
        EXPECT_EQ(ScratchDir::read("x.INF"), c.after);
        expect_nothing_carried_over();
    }
}

TEST(ProfileStore, LoadCreatesAMissingFileEmpty) {
    ScratchDir dir("profile");
    ProfileStore store;
    EXPECT_EQ(store.load("new.ctl"), 1u);
    EXPECT_TRUE(store.sections.empty());
    EXPECT_TRUE(std::filesystem::exists("new.ctl"));
    EXPECT_EQ(ScratchDir::read("new.ctl"), "");
}

// A store read from a file holds it front first; saved, it is the file reversed;
// cleared, it holds nothing and saves an empty file.
TEST(ProfileStore, LoadSaveAndClearAStoreOfItsOwn) {
    ScratchDir dir("profile");
    ScratchDir::write("s.ctl", "[A]\na=1\nb=2\n[B]\nc=3\n");
    ProfileStore store;
    store.load("s.ctl");
    ASSERT_EQ(store.sections.size(), 2u);
    EXPECT_EQ(store.sections[0].name, "B");
    ASSERT_EQ(store.sections[1].entries.size(), 2u);
    EXPECT_EQ(store.sections[1].entries[0].key, "b");
    EXPECT_EQ(store.sections[1].entries[1].value, "1");
    EXPECT_EQ(store.save("t.ctl"), 1u);
    EXPECT_EQ(ScratchDir::read("t.ctl"), "[B]\r\nc=3\r\n\r\n[A]\r\nb=2\r\na=1\r\n\r\n");
    EXPECT_EQ(store.clear(), 1u);
    EXPECT_TRUE(store.sections.empty());
    store.save("t.ctl");
    EXPECT_EQ(ScratchDir::read("t.ctl"), "");
    EXPECT_EQ(ScratchDir::read("s.ctl"), "[A]\na=1\nb=2\n[B]\nc=3\n");
}

TEST(ProfileStore, AnEmptyFileNameIsNeverWritten) {
    ScratchDir dir("profile");
    EXPECT_EQ(profile_set("Main", "ExitCode", "1", ""), 1u);
    char out[32] = "z";
    EXPECT_EQ(profile_get("Main", "ExitCode", out, ""), 0u);
    EXPECT_STREQ(out, "");
    ProfileStore store;
    store.load("");
    store.sections.push_back(ProfileSection{"Main", {{"ExitCode", "1"}}});
    EXPECT_EQ(store.save(""), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.root()));
}

struct GetCase {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
    std::uint32_t length;
};

TEST(ProfileStore, GetCopiesAtMost31Characters) {
    ScratchDir dir("profile");
    ScratchDir::write("c.ctl",
                      "[Control]\r\nOld=stale\r\n[Control]\r\nLong=" + std::string(40, 'L') +
                          "\r\nShort=ab\r\nEmpty=\r\n");
    const std::string thirty_one(31, 'L');
    const GetCase cases[] = {
        {"a 40-character value gives its first 31", "Control", "Long", thirty_one.c_str(), 31},
        {"case is ignored", "CONTROL", "short", "ab", 2},
        {"an empty value", "Control", "Empty", "", 0},
        {"an absent key", "Control", "None", "", 0},
        {"an absent section", "Other", "Short", "", 0},
        {"only the section read later is searched", "Control", "Old", "", 0},
    };
    for (const GetCase& c : cases) {
        SCOPED_TRACE(c.what);
        char out[32];
        std::memset(out, 'z', sizeof out);
        EXPECT_EQ(profile_get(c.section, c.key, out, "c.ctl"), c.length);
        EXPECT_STREQ(out, c.value);
        expect_nothing_carried_over();
    }
}

// A document set key by key is the file that as many one-key rewrites of a fresh file
// make, byte for byte, whatever the order of sections and keys, names repeated in
// other cases, values replaced. (Only where a rewrite reads back what it wrote: a
// value with a line end, or a line too long for one read, comes back from a rewrite
// in pieces, which the document, never reading its file, does not make.)
TEST(ProfileDocument, IsTheFileThatItsSetsWouldRewrite) {
    ScratchDir dir("profile");
    std::mt19937 random(21);
    const char* const sections[] = {"Main", "MAIN", "Args", "Time", "Flags", ""};
    const char* const keys[] = {"Key", "key", "nArgs", "Arg000", "A", ""};
    const std::string values[] = {"1", "", "a b", "=", "x=y", std::string(900, 'v')};
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove("rewritten.INF");
        ProfileDocument document;
        const int sets = static_cast<int>(random() % 40);
        for (int i = 0; i < sets; ++i) {
            const std::string& value = values[random() % 6];
            const char* section = sections[random() % 6];
            const std::string key = std::string(keys[random() % 6]) + std::to_string(random() % 3);
            ASSERT_EQ(profile_set(section, key.c_str(), value.c_str(), "rewritten.INF"), 1u);
            document.set(section, key, value);
        }
        ASSERT_TRUE(document.write("written.INF"));
        EXPECT_EQ(ScratchDir::read("written.INF"), sets ? ScratchDir::read("rewritten.INF") : "");
    }
}

// A key appended goes last, and leaves every other line where it was.
TEST(ProfileDocument, AppendLeavesTheOtherLinesInPlace) {
    ScratchDir dir("profile");
    ProfileDocument document;
    document.set("Main", "A", "1");
    document.set("Main", "B", "2");
    document.set("Args", "C", "3");
    ASSERT_TRUE(document.write("before.INF"));
    document.append("Flags", "New", "4");
    document.append("main", "Later", "5");
    document.append("Main", "b", "6");  // a key there already keeps its place
    ASSERT_TRUE(document.write("after.INF"));
    EXPECT_EQ(ScratchDir::read("before.INF"), "[Args]\r\nC=3\r\n\r\n[Main]\r\nA=1\r\nB=2\r\n\r\n");
    EXPECT_EQ(ScratchDir::read("after.INF"),
              "[Args]\r\nC=3\r\n\r\n[Main]\r\nA=1\r\nB=6\r\nLater=5\r\n\r\n[Flags]\r\nNew=4\r\n\r\n");
}

}  // namespace
}  // namespace kavlo
