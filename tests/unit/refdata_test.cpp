/*
 * Exercises the reference data code: the string pool and the lists and sets built on it, the field
 * name lookup, the CSV list loaders, and the short and long rule texts. Tests write small input
 * files into a scratch directory, run a loader through capture(), then compare the lists, the
 * exact console text and the internal error number. Each Kit brings its own settings and reference
 * data, so a test that needs fresh state makes another Kit. Byte counts in the expected messages
 * are the characters of the entries plus 4 per entry, terminators left out.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "input/field_table.h"
#include "refdata/reference_lists.h"
#include "refdata/rule_texts.h"
#include "common/faults.h"
#include "common/settings.h"
#include "refdata/code_set.h"
#include "refdata/string_pool.h"
#include "unit/scratch_dir.h"
#include "unit/support.h"

namespace kavlo {
namespace {

using test::ScratchDir;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Copies the first count entries into strings, so a list compares by content and not by pointer;
// spare capacity beyond count is not looked at.
std::vector<std::string> entries_of(const StringList& list) {
    return std::vector<std::string>(list.items, list.items + list.count);
}

// Runs a loader with its console output captured; gives the internal error it
// raised, or 1000 when it returned.
struct Captured {
    std::uint32_t status = 1000;
    std::string said;  // what the internal error says first
    std::string out;
    std::string err;
};

// Catches InternalErrorRaised and nothing else. The loader is passed as a callable so that it
// starts after both streams are redirected.
template <typename Load>
Captured capture(Load load) {
    Captured result;
    CaptureStdout();
    CaptureStderr();
    try {
        load();
    } catch (const InternalErrorRaised& error) {
        result.status = error.number;
        result.said = error.said;
    }
    // Collected after the try block, so text printed before an internal error is kept and both
    // redirections end on that path too.
    result.out = GetCapturedStdout();
    result.err = GetCapturedStderr();
    return result;
}

// ---- string pool and lists

struct GrowthCase {
    // Goes into allocation_step. A step of 0 is expected to grow the list one entry at a time, as
    // a step of 1 does.
    std::uint32_t step;
    unsigned appended;
    std::uint32_t capacity;  // before the trim
    std::uint32_t reallocations;
};

// The first allocation is not counted as a reallocation: with step 128, 128 entries fit with 0
// growths, the 129th brings capacity 256 and 1 growth, and 300 entries need 384 and 2. With step 0
// or 1, three entries make capacity 3 after 2 growths.
TEST(StringList, GrowsByTheStepAndCountsEachGrowth) {
    const GrowthCase cases[] = {
        {128, 128, 128, 0}, {128, 129, 256, 1}, {128, 300, 384, 2}, {0, 3, 3, 2}, {1, 3, 3, 2},
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", " << c.appended << " entries");
        test::Kit kit;
        kit.settings.allocation_step = c.step;
        StringList list;
        LoadCounters counters;
        // The modulo keeps every entry one digit long, which makes the byte total below a plain
        // multiple of the number of entries.
        for (unsigned i = 0; i < c.appended; ++i)
            EXPECT_EQ(kit.refs.pool.list_append(list, std::to_string(i % 10), counters), 1);
        EXPECT_EQ(list.capacity, c.capacity);
        EXPECT_EQ(counters.reallocations, c.reallocations);
        EXPECT_EQ(counters.entries, c.appended);
        EXPECT_EQ(counters.bytes, c.appended * 5);  // one character and 4 for its pointer
        kit.refs.pool.list_trim(list);
        // Trimming gives up the spare capacity, for example 384 down to 300, and must keep the
        // entries, which the last one is read back to show.
        EXPECT_EQ(list.capacity, c.appended);
        EXPECT_STREQ(list.items[c.appended - 1], std::to_string((c.appended - 1) % 10).c_str());
    }
}

// A string takes its length plus one for the NUL, and a block of 8 accepts it while the sum stays
// below 8. The addresses show which block was used: "de" lands right behind "abc", while the two
// later strings must not follow their predecessors.
TEST(StringPool, AStringThatWouldExactlyFillTheBlockStartsANewOne) {
    test::Kit kit;
    kit.settings.allocation_step = 8;
    StringPool& pool = kit.refs.pool;
    char* first = pool.stralloc("abc");
    EXPECT_EQ(pool.stralloc("de"), first + 4);  // 4 + 3 < 8: same block
    char* full = pool.stralloc("f");            // 7 + 2 >= 8: new block
    EXPECT_NE(full, first + 7);
    char* next = pool.stralloc("ghijk");        // 2 + 6 == 8: new block again
    EXPECT_NE(next, full + 2);
    // Read back at the end because callers keep these pointers: starting a new block must leave
    // the strings in earlier blocks where they are.
    EXPECT_STREQ(first, "abc");
    EXPECT_STREQ(full, "f");
    EXPECT_STREQ(next, "ghijk");
}

// With step 4 even "abc" needs 4 bytes with its NUL and so fills a whole step, while "x" needs 2
// and fits. With step 0 no string fits a regular block. Long and short strings alternate to show
// that an oversized one does not disturb its neighbours.
TEST(StringPool, StringsLargerThanTheStepGetABlockOfTheirOwn) {
    for (std::uint32_t step : {0u, 4u}) {
        SCOPED_TRACE(step);
        test::Kit kit;
        kit.settings.allocation_step = step;
        StringList list;
        LoadCounters counters;
        const char* texts[] = {"abc", "longer than the step", "x", "another long string"};
        for (const char* text : texts) kit.refs.pool.list_append(list, text, counters);
        EXPECT_EQ(entries_of(list), std::vector<std::string>(std::begin(texts), std::end(texts)));
    }
}

// Level 8 is the highest that stays silent here, so the pair pins the threshold at 9.
TEST(StringPool, DebugLevelNineEchoesEveryString) {
    for (std::uint32_t level : {8u, 9u}) {
        test::Kit kit;
        kit.settings.debug_level = level;
        Captured run = capture([&] { kit.refs.pool.stralloc("AB1"); });
        EXPECT_EQ(run.out, level == 9 ? "stralloc: AB1\n" : "");
    }
}

// The set built from a list answers what a scan of the list answers.
TEST(LookupValidEntry, IsExactWholeStringEqualityInTheListAndItsSet) {
    // "01" is entered twice, so a duplicate must not change the answer of the list or of the set.
    // The near misses cover a prefix, a longer string, another case and a lost trailing blank.
    test::Kit kit;
    StringList list;
    LoadCounters counters;
    for (const char* code : {"01", "X", "a b ", "01"}) kit.refs.pool.list_append(list, code, counters);
    CodeSet set;
    set.build(list);
    const std::pair<const char*, int> cases[] = {
        {"01", 1}, {"0", 0}, {"010", 0}, {"X", 1}, {"x", 0}, {"a b ", 1}, {"a b", 0}, {"", 0},
    };
    for (const auto& [value, found] : cases) {
        EXPECT_EQ(lookup_valid_entry(list, value), found) << value;
        EXPECT_EQ(set.contains(value), found == 1) << value;
    }
    // The empty string was not found above and is found once it is an entry, so it is treated as
    // an ordinary value. The set is built again after the append to take in the new entry.
    kit.refs.pool.list_append(list, "", counters);
    set.build(list);
    EXPECT_EQ(lookup_valid_entry(list, ""), 1);
    EXPECT_TRUE(set.contains(""));
    EXPECT_EQ(lookup_valid_entry(StringList{}, ""), 0);
    CodeSet none;
    none.build(StringList{});
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none.contains(""));
    EXPECT_FALSE(none.contains("01"));
}

// An unknown name gives 0 and no error, so a caller cannot tell a misspelt name from a field whose
// index is 0. ValidEntriesSkipShortAndMalformedLines shows the effect: such entries end up under
// RECID.
TEST(FieldIndexByName, MatchesTheWholeNameExactly) {
    const std::pair<const char*, unsigned> cases[] = {
        {"METHOD", METHOD}, {"SIC2007", SIC2007}, {"RECID", RECID}, {"method", 0}, {"METHO", 0}, {"METHODS", 0}, {"", 0},
    };
    for (const auto& [name, index] : cases) EXPECT_EQ(field_index_by_name(name), index) << name;
}

// ---- list files

class ListFiles : public testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the directory exists before the
    // kit and outlasts it.
    ScratchDir dir{"refdata"};
    test::Kit kit;
    // These two references bind to parts of kit and so must be declared after it.
    Settings& settings = kit.settings;
    ReferenceData& refs = kit.refs;
};

// A row needs three fields to count, so "METHOD,3" is dropped, as are the blank line and the row
// with text after its closing quote. Quotes protect a comma, both LF and CRLF end a row, and the
// last row counts without a line end.
TEST_F(ListFiles, ValidEntriesSkipShortAndMalformedLines) {
    ScratchDir::write("05046va.csv",
                      "METHOD,1,one\n"
                      "METHOD,2,two\r\n"
                      "\n"
                      "METHOD,3\n"
                      "INSTID,\"12,3\",a quoted comma\n"
                      "BOGUS,Z,no such field\n"
                      "METHOD,\"4\"x,misplaced quote\n"
                      "method,5,names are case-sensitive\n"
                      "Abbrev,Code,Desc");
    Captured run = capture([&] { load_valid_entries(refs, settings); });
    EXPECT_EQ(run.status, 1000u);
    EXPECT_EQ(entries_of(refs.valid_entries[METHOD]), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(entries_of(refs.valid_entries[INSTID]), (std::vector<std::string>{"12,3"}));
    // Rows whose field name is not recognised are kept, not dropped: BOGUS, the lower-case method
    // and the heading-like last line all file their code here, in file order.
    EXPECT_EQ(entries_of(refs.valid_entries[RECID]), (std::vector<std::string>{"Z", "5", "Code"}));
    // Capacity equals the number of entries, so the loader has trimmed the list after reading.
    EXPECT_EQ(refs.valid_entries[METHOD].capacity, 2u);
    EXPECT_TRUE(refs.valid_sets[METHOD].contains("2"));
    EXPECT_FALSE(refs.valid_sets[METHOD].contains("3"));
    EXPECT_TRUE(refs.valid_sets[INSTID].contains("12,3"));
    EXPECT_TRUE(refs.valid_sets[SIC].empty());
    // The six codes 1, 2, "12,3", Z, 5 and Code have 12 characters, and 6 times 4 for the pointers
    // makes 36. Skipped rows add nothing.
    EXPECT_EQ(run.out,
              "Loading Valid Entries\n"
              "Finished Reading 6 Valid Entries.\n"
              "Valid Entries need 36 bytes of memory. 0 Reallocations were made\n\n");
}

TEST_F(ListFiles, CountersCoverOneFileEachAndAutomatedModeIsSilent) {
    ScratchDir::write("postcode.csv", "PC,AB1,a\nPC,M1,b\n");
    ScratchDir::write("subjcode.csv", "SUBJ,100100,s\n");
    Captured run = capture([&] {
        load_postcodes(refs, settings);
        load_subject_codes(refs, settings);
    });
    // AB1 and M1 give 5 + 8 = 13 bytes, 100100 gives 6 + 4 = 10. If the counters ran on from one
    // file to the next, the second report would say 3 entries and 23 bytes.
    EXPECT_EQ(run.out,
              "Loading POSTCODEs\n"
              "Finished Reading 2 POSTCODEs.\nPOSTCODEs need 13 bytes of memory. 0 Reallocations were made\n\n"
              "Loading SUBJCODEs\n"
              "Finished Reading 1 SUBJCODEs.\nSUBJCODEs need 10 bytes of memory. 0 Reallocations were made\n\n");
    EXPECT_EQ(entries_of(refs.postcodes), (std::vector<std::string>{"AB1", "M1"}));
    EXPECT_EQ(entries_of(refs.subject_codes), (std::vector<std::string>{"100100"}));
    EXPECT_TRUE(refs.postcode_set.contains("M1"));
    EXPECT_TRUE(refs.subject_set.contains("100100"));

    // A second kit, since the first already holds these postcodes. Automated mode drops the
    // messages but still loads both entries.
    test::Kit automated;
    automated.settings.automated = true;
    run = capture([&] { load_postcodes(automated.refs, automated.settings); });
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(automated.refs.postcodes.count, 2u);
}

// An empty file is no error: the messages appear with zeros, and the empty string is not taken for
// an entry.
TEST_F(ListFiles, AnEmptyFileLoadsNothing) {
    ScratchDir::write("postcode.csv", "");
    Captured run = capture([&] { load_postcodes(refs, settings); });
    EXPECT_EQ(run.out,
              "Loading POSTCODEs\n"
              "Finished Reading 0 POSTCODEs.\nPOSTCODEs need 0 bytes of memory. 0 Reallocations were made\n\n");
    EXPECT_EQ(refs.postcodes.count, 0u);
    EXPECT_EQ(lookup_valid_entry(refs.postcodes, ""), 0);
    EXPECT_FALSE(refs.postcode_set.contains(""));
}

struct PlaceCase {
    const char* what;
    std::map<std::string, std::string> files;  // relative to the scratch root
    const char* reference_dir;
    const char* found;  // the code loaded, or nullptr when the run ends
};

// The loaders run in root/work, so the default "../" is the scratch root.
TEST_F(ListFiles, PostcodesAreLookedForHereThenInTheReferenceDirectory) {
    // The directory and file name are joined as they stand, so "refs" leads to "refspostcode.csv",
    // which does not exist, while "refs/" finds the file. A null code marks the cases that must
    // end in an error.
    const PlaceCase cases[] = {
        {"current directory first", {{"work/postcode.csv", "P,HERE,x\n"}, {"postcode.csv", "P,UP,x\n"}}, "../", "HERE"},
        {"then the default ../", {{"postcode.csv", "P,UP,x\n"}}, "../", "UP"},
        {"a directory given with its separator", {{"work/refs/postcode.csv", "P,REFS,x\n"}}, "refs/", "REFS"},
        {"joined without a separator", {{"work/refs/postcode.csv", "P,REFS,x\n"}}, "refs", nullptr},
        {"found nowhere", {}, "../", nullptr},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::Kit place;
        // The previous round ended inside work, so the way back to the root comes first: the
        // removals and the names in c.files are relative to it.
        std::filesystem::current_path(dir.root());
        std::filesystem::remove_all("work");
        std::filesystem::remove("postcode.csv");
        std::filesystem::create_directory("work");
        for (const auto& [name, bytes] : c.files) ScratchDir::write(name, bytes);
        std::filesystem::current_path("work");
        place.settings.reference_dir = c.reference_dir;
        Captured run = capture([&] { load_postcodes(place.refs, place.settings); });
        if (c.found) {
            EXPECT_EQ(run.status, 1000u);
            EXPECT_EQ(entries_of(place.refs.postcodes), std::vector<std::string>{c.found});
        } else {
            EXPECT_EQ(run.status, IERR_FINPUT);
            // The message gives the bare file name, not the joined path of the second place tried.
            EXPECT_EQ(run.err, "Can't open: postcode.csv\n");
        }
    }
}

// Automated mode silences the message, not the failure: the internal error is still raised.
TEST_F(ListFiles, MissingFilesEndTheRunQuietlyInAutomatedMode) {
    settings.automated = true;
    Captured run = capture([&] { load_subject_codes(refs, settings); });
    EXPECT_EQ(run.status, IERR_FINPUT);
    EXPECT_EQ(run.err.find("Can't open"), std::string::npos);
}

TEST_F(ListFiles, ReferenceDataLoadsInItsOrder) {
    ScratchDir::write("postcode.csv", "PC,AB1,a\n");
    ScratchDir::write("subjcode.csv", "SUBJ,100100,s\n");
    ScratchDir::write("05046va.csv", "METHOD,1,one\n");

    // Without the explanation setting 05046.bin is not needed.
    Captured run = capture([&] { load_reference_data(refs, settings); });
    EXPECT_EQ(run.status, 1000u);
    EXPECT_FALSE(refs.short_texts.loaded());

    // With it, a missing 05046.bin is reported even in automated mode.
    test::Kit automated;
    // Both settings are on to show the contrast with the list files, whose missing-file message is
    // suppressed in automated mode.
    automated.settings.explain = automated.settings.automated = true;
    run = capture([&] { load_reference_data(automated.refs, automated.settings); });
    EXPECT_EQ(run.status, IERR_FINPUT);
    EXPECT_EQ(run.err, "Can't open: 05046.bin\n");

    test::Kit explained;
    explained.settings.explain = true;
    // The length 8 is given because the bytes contain NULs, at which a plain C string would end.
    // They are the count 1 and the rule number 0x8305, which is 33541; the 32 letters fill the
    // text without a terminator.
    ScratchDir::write("05046.bin", std::string("\0\0\0\1\0\0\x83\x05", 8) + std::string(32, 'T'));
    run = capture([&] { load_reference_data(explained.refs, explained.settings); });
    // One comparison of the whole output fixes the order: error strings, postcodes, subject codes,
    // valid entries.
    EXPECT_EQ(run.out,
              "Loading 1 Error Strings...Done reading 1 strings.\n\n"
              "Loading POSTCODEs\n"
              "Finished Reading 1 POSTCODEs.\nPOSTCODEs need 7 bytes of memory. 0 Reallocations were made\n\n"
              "Loading SUBJCODEs\n"
              "Finished Reading 1 SUBJCODEs.\nSUBJCODEs need 10 bytes of memory. 0 Reallocations were made\n\n"
              "Loading Valid Entries\n"
              "Finished Reading 1 Valid Entries.\nValid Entries need 5 bytes of memory. 0 Reallocations were made\n\n");
    EXPECT_TRUE(explained.refs.short_texts.loaded());
    EXPECT_EQ(explained.refs.short_texts.text(33541, explained.settings), std::string(32, 'T'));
    explained.refs.short_texts.release();
    EXPECT_FALSE(explained.refs.short_texts.loaded());
}

// ---- 05046.bin

std::string big_endian(std::uint32_t v) {
    // Each cast keeps the low byte of its shift, so 33541 becomes 00 00 83 05 whatever the byte
    // order of the host. The braces build a four-character string, NULs included.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// N (the number of texts unless given), the rule numbers, then each text in 32 bytes.
std::string bin_bytes(const std::vector<std::pair<std::uint32_t, std::string>>& texts, std::int64_t n = -1) {
    // A negative n means the real number of texts; the 64-bit type leaves the whole 32-bit range
    // free for an announced count that differs from it.
    std::string bytes = big_endian(n < 0 ? static_cast<std::uint32_t>(texts.size()) : static_cast<std::uint32_t>(n));
    for (const auto& text : texts) bytes += big_endian(text.first);
    // A text may have at most 32 bytes, because the padding length is unsigned and would wrap for
    // a longer one. One of exactly 32 gets no NUL.
    for (const auto& text : texts) bytes += text.second + std::string(32 - text.second.size(), '\0');
    return bytes;
}

struct BinCase {
    const char* what;
    std::string bytes;
    const char* out;
    std::vector<std::pair<std::uint32_t, std::string>> lookups;
    // Empty when loading must return normally; otherwise the loading must end with IERR_FINPUT and
    // this text.
    std::string refused = "";  // what the internal error that ends the loading says
};

TEST_F(ListFiles, ShortTextIndex) {
    const std::string exactly_32 = "Thirty-two characters, no NUL!!!";
    // The whole file is 4 + 3 * 4 + 3 * 32 = 112 bytes. The case that drops the last byte leaves
    // two complete texts, hence "holds only 2".
    const std::string three = bin_bytes({{33326, "One"}, {33327, "Two"}, {33328, "Three"}});
    // A rule without a text is reported in eight hexadecimal digits, so 33326 reads 0000822e. A
    // file too short for its count counts as having no texts, not as an error, whereas a count
    // larger than the contents ends the loading after its first message.
    const BinCase cases[] = {
        {"N of 0 loads silently", big_endian(0), "", {{33541, "No error for 00008305"}}},
        {"a 32-byte text is whole, a shorter one ends at its NUL",
         bin_bytes({{33326, exactly_32}, {33327, "Short"}}),
         "Loading 2 Error Strings...Done reading 2 strings.\n\n",
         {{33326, exactly_32}, {33327, "Short"}, {33328, "No error for 00008230"}}},
        {"the first of a duplicated rule wins", bin_bytes({{33326, "first"}, {33326, "second"}}),
         "Loading 2 Error Strings...Done reading 2 strings.\n\n", {{33326, "first"}}},
        {"a text cut short by the end of the file", three.substr(0, three.size() - 1),
         "Loading 3 Error Strings...", {}, "Can't read: 05046.bin announces 3 texts but holds only 2"},
        {"an absurd N", big_endian(0xFFFFFFFFu) + std::string(100, 'x'), "Loading 4294967295 Error Strings...", {},
         "Can't read: 05046.bin announces 4294967295 texts but holds only 0"},
        {"a file shorter than N itself", std::string("\0\1", 2), "", {{33326, "No error for 0000822e"}}},
        {"a rule outside the collection's numbers is not indexed, but for 0",
         bin_bytes({{7, "Seven"}, {0, "Zero"}, {33326, "One"}, {0, "Zero again"}}),
         "Loading 4 Error Strings...Done reading 4 strings.\n\n",
         {{7, "No error for 00000007"}, {0, "Zero"}, {33326, "One"}, {33670 + 1, "No error for 00008387"}}},
    };
    for (const BinCase& c : cases) {
        SCOPED_TRACE(c.what);
        Settings explain;
        explain.explain = true;
        ShortTexts texts;
        ScratchDir::write("05046.bin", c.bytes);
        ASSERT_TRUE(texts.open("05046.bin"));
        Captured run = capture([&] { texts.load(explain); });
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.status, c.refused.empty() ? 1000u : IERR_FINPUT);
        EXPECT_EQ(run.said, c.refused);
        // Refused files have no lookups listed, so this loop runs only for files that loaded.
        for (const auto& [rule, text] : c.lookups) EXPECT_EQ(texts.text(rule, explain), text) << rule;
    }
}

// A file that holds as many texts as it announces, however many (here a quarter of a
// million, most of them on no disk block at all), is read through; the index keeps
// the collection's size, and its last text is found.
TEST_F(ListFiles, ShortTextsOfAHugeFileAreIndexedWithinTheRuleRange) {
    const std::uint32_t n = 1u << 18;
    std::string head = big_endian(n);
    {
        // The inner block closes the stream, so the count is on disk before the file is resized.
        std::ofstream out("05046.bin", std::ios::binary);
        out << head;
    }
    // 4 bytes for the count and 36 per text make 9437188 bytes. The added part reads as zeros, so
    // every rule number but the one patched below is 0.
    std::filesystem::resize_file("05046.bin", 4 + 36ull * n);
    {
        // Opened for input as well as output, because output alone would truncate the file just
        // extended.
        std::fstream patch("05046.bin", std::ios::binary | std::ios::in | std::ios::out);
        // The number of text i lies at 4 + 4i and its characters at 4 + 4n + 32i. For the last one
        // that is 1048576 and 9437156, the latter 32 bytes before the end; zeros after the 13
        // characters written there terminate the text.
        patch.seekp(4 + 4ull * (n - 1));
        patch << big_endian(33326);
        patch.seekp(4 + 4ull * n + 32ull * (n - 1));
        patch << "The last text";
    }
    Settings explain;
    explain.explain = true;
    ShortTexts texts;
    ASSERT_TRUE(texts.open("05046.bin"));
    Captured run = capture([&] { texts.load(explain); });
    EXPECT_EQ(run.status, 1000u) << run.said;
    EXPECT_EQ(run.out, "Loading 262144 Error Strings...Done reading 262144 strings.\n\n");
    EXPECT_EQ(texts.text(33326, explain), "The last text");
    EXPECT_EQ(texts.text(33327, explain), "No error for 0000822f");
}

TEST_F(ListFiles, ShortTextsFollowTheExplanationSettingAndMode) {
    ScratchDir::write("05046.bin", bin_bytes({{33326, "One"}}));
    settings.explain = true;
    ShortTexts& texts = refs.short_texts;
    ASSERT_TRUE(texts.open("05046.bin"));
    // Captured just to keep the loading message out of the test's own output.
    capture([&] { texts.load(settings); });
    // The settings are consulted at each lookup, not fixed at loading. Automated mode still gives
    // a text that is found but replaces the fallback by an empty string; with explain off even a
    // found text is withheld.
    settings.automated = true;
    EXPECT_EQ(texts.text(33326, settings), "One");
    EXPECT_EQ(texts.text(33327, settings), "");
    settings.explain = false;
    EXPECT_EQ(texts.text(33326, settings), "");
    texts.release();
}

// ---- 05046rl.csv

TEST_F(ListFiles, LongTexts) {
    const std::string prefix = "33331,F,S,-,\"";
    // The prefix has 13 characters, so 1010 letters bring the piece to 1023. What follows on the
    // same line looks like a row for 33330 and must not be taken for one.
    const std::string cut_text(1023 - prefix.size(), 'a');  // fills the first piece
    const std::string fill_prefix = "33332,F,S,-,\"";
    const std::string full_text(1023 - fill_prefix.size() - 1, 'b');  // 1023 characters with the quote
    // The order of rows matters. The decoys for 33330 and 33536 stand before the real rows, so a
    // search that accepted them would return the wrong text: 4295000832 cut to 32 bits is 33536.
    // The row for 33541 is lost as the header, and the one with fewer than four commas is passed
    // over for the next 33327.
    ScratchDir::write("05046rl.csv",
                      "33541,F,S,-,\"On the first line, taken for the header\"\n"
                      "33326,F,S,-,\"Commas, inside, the quotes\"\r\n"
                      "33327,F,S,\"fewer than four commas\"\n"
                      "33327,F,S,-,\"After the short line\"\n"
                      " 33328,F,S,-,unquoted\n" +
                          prefix + cut_text + "33330,F,S,-,\"inside a longer line\"\n" +
                          fill_prefix + full_text + "\"\n"
                          "33333,F,S,-,\"After a line of exactly 1023\"\n"
                          "4295000832,F,S,-,\"2^32 + 33536: beyond 32 bits, no rule\"\n"
                          "33536,F,S,-,\"The real 33536\"\n"
                          "33330,F,S,-,\"The real 33330\"\n"
                          "33334,a,b,c,\"\n");
    LongTexts& texts = refs.long_texts;
    ASSERT_TRUE(texts.open("05046rl.csv"));
    // Asked out of file order on purpose: 33536 stands before 33330 in the file, and 33326 is
    // asked again after a miss. A lookup must therefore not depend on where the previous one
    // stopped.
    const std::pair<std::uint32_t, std::string> cases[] = {
        {33326, "Commas, inside, the quotes"},
        {33327, "After the short line"},
        {33328, "unquoted"},
        {33331, cut_text},
        {33332, full_text},
        {33333, "After a line of exactly 1023"},
        {33330, "The real 33330"},
        {33536, "The real 33536"},
        {33334, ""},
        {33541, "Long Error Message not found for Rule 33541"},
        {33326, "Commas, inside, the quotes"},
    };
    for (const auto& [rule, text] : cases) EXPECT_EQ(texts.text(rule), text) << rule;

    // Without the file every rule has the fallback.
    LongTexts missing;
    // A failed open returns false and leaves the object usable. The next check goes further and
    // asks one that was never opened, with the largest 32-bit number, which must print as unsigned
    // decimal.
    EXPECT_FALSE(missing.open("missing.csv"));
    EXPECT_EQ(missing.text(33326), "Long Error Message not found for Rule 33326");
    EXPECT_EQ(LongTexts().text(4294967295u), "Long Error Message not found for Rule 4294967295");
}

}  // namespace
}  // namespace kavlo
