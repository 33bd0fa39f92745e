// The command line, read in-process: the settings each switch leaves, the message
// and exit status of each malformed line, and the small formatting rules of the
// fatal paths and the end of run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/faults.h"
#include "common/settings.h"
#include "input/field_table.h"
#include "run/driver.h"
#include "run/fatal.h"
#include "run/finish.h"
#include "run/switches.h"

namespace kavlo {
namespace {

// What one command line left behind. When no fault is found, ended stays false and status stays 0,
// so a case that expects -1, 2 or 3 also proves that the fault was reported.
struct SwitchResult {
    bool ended = false;  // read_switches found a fault
    int status = 0;      // the exit status the run reports it with
    std::string err;
    Settings settings;
};

// The switches read into a fresh run's settings; an internal error is reported as
// the run driver reports it.
SwitchResult read(std::vector<std::string> args) {
    auto run = std::make_unique<Run>();
    run->program_name = "kv";
    // The program name takes argv[0], so a case lists only what follows it. args is the function's
    // own copy, and this insertion must come before the loop below, since it can move the strings
    // that argv points into.
    args.insert(args.begin(), "kv");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    // The null closes the array as it does for main, and is not in the count, which comes from
    // args.
    argv.push_back(nullptr);
    SwitchResult result;
    run->console.capture();
    const CommandLineFault fault =
        read_switches(run->settings, run->console.err, run->program_name, static_cast<int>(args.size()), argv.data());
    if (fault.number != 0) {
        result.ended = true;
        // The rest of the line is read after a fault, so a later -f may have changed the mode by
        // now. The fault carries the mode it was met in, and that is put back before the report
        // picks its wording and status.
        run->settings.automated = fault.automated;
        result.status = report_internal_error(*run, fault.number);
    }
    // Taken after the report, so that err holds the switch's own message followed by the line the
    // report adds.
    result.err = run->console.err.captured();
    result.settings = run->settings;
    return result;
}

using S = const Settings&;

// One line that must be read without a fault. holds is a std::function rather than a plain pointer
// because one case captures a local string.
struct Accepted {
    std::vector<std::string> args;
    std::function<bool(S)> holds;
    const char* what;
};

// Each case is read into a new Run, so no setting passes from one case to the next.
TEST(Switches, SetWhatEachSwitchSays) {
    const std::string long_name(600, 'n');
    // The wrapped numbers follow from keeping the low 32 bits: 99999999999 less 23 times 2^32 is
    // 1215752191, and -4294967286 is 10 above -2^32, so 10 is left. A value held at the 64-bit
    // maximum has those bits all set, 4294967295, and one held at -2^63 has them all clear, 0.
    // Field numbers start at 1 and marked at 0, so -i65 sets marked[64]. -g12 must set country 1
    // and leave country 2 alone.
    const Accepted cases[] = {
        {{"d.csv"}, [](S s) { return s.data_file == "d.csv" && s.error_limit == 1000 &&
                                     s.warning_level == 10 && s.input_format == INPUT_COMMA &&
                                     s.reference_dir == "../" && s.ignored_count == 0 &&
                                     !s.marked[0] && !s.marked[64]; }, "defaults"},
        {{"-E5"}, [](S s) { return s.error_limit == 5; }, "capital letter"},
        {{"-e"}, [](S s) { return s.error_limit == 0; }, "no digits read as 0"},
        {{"-e \t+7x"}, [](S s) { return s.error_limit == 7; }, "blanks, sign, trailing text"},
        {{"-e-1"}, [](S s) { return s.error_limit == 4294967295u; }, "negative kept as u32"},
        // Read into 64 bits and cut to the low 32 on every platform, whatever width long has.
        {{"-i4294967297"}, [](S s) { return s.marked[0] && !s.marked[1]; }, "field 2^32+1 is field 1"},
        {{"-f3000000000"}, [](S s) { return s.batch_number == 3000000000u; }, "batch above 2^31"},
        {{"-e99999999999"}, [](S s) { return s.error_limit == 1215752191u; }, "beyond 32 bits wraps"},
        {{"-e99999999999999999999"}, [](S s) { return s.error_limit == 4294967295u; }, "beyond 64 bits saturates"},
        {{"-e-99999999999999999999"}, [](S s) { return s.error_limit == 0; }, "below -2^63 saturates"},
        {{"-w-4294967286"}, [](S s) { return s.warning_level == 10; }, "negative beyond 32 bits"},
        {{"-w"}, [](S s) { return s.warning_level == 0; }, "-w alone"},
        {{"-a64", "-d2", "-s99"}, [](S s) { return s.allocation_step == 64 && s.debug_level == 2; }, "-a -d -s"},
        {{"-TF"}, [](S s) { return s.input_format == INPUT_FIXED; }, "-TF"},
        {{"-tT"}, [](S s) { return s.input_format == INPUT_TAB; }, "-tT"},
        {{"-tf", "-tc"}, [](S s) { return s.input_format == INPUT_COMMA; }, "later switch wins"},
        {{"-ut", "-x", "-v", "-h", "-r"}, [](S s) { return s.output_format == OUTPUT_UT && s.explain &&
                                                      s.verbose && s.database_format && s.raw; }, "-ut keeps output switches"},
        {{"-x", "-v", "-h", "-r", "-uc"}, [](S s) { return s.output_format == OUTPUT_COMMA_TEXT && !s.explain &&
                                                      !s.verbose && !s.database_format && !s.raw; }, "-uc after them"},
        {{"-UF", "-x", "-v"}, [](S s) { return s.output_format == OUTPUT_FIXED_TEXT && !s.explain &&
                                          !s.verbose; }, "-uf before them"},
        {{"-f12"}, [](S s) { return s.automated && s.batch_number == 12; }, "-f with a number"},
        {{"-F"}, [](S s) { return s.automated && s.batch_number == 0; }, "-f alone"},
        {{"-uc", "-v", "-b", "-c", "-d3", "-y", "-z", "-f1"}, [](S s) {
             // Here -f1 stands last, so every setting made before it that is tested here must give
             // way: -uc becomes fixed text, -d3 goes back to 0, and -v, -b, -c, -y and -z are
             // cleared, while raw, explain and quiet come on though no switch asked for them.
             return s.output_format == OUTPUT_FIXED_TEXT && s.raw && s.explain && s.quiet && !s.verbose &&
                    !s.wait_for_key && !s.control_file && s.debug_level == 0 &&
                    !s.structure_errors_allowed && !s.no_validation; }, "-f settles the switches it overrides"},
        {{"-g6", "-L5", "-g12"}, [](S s) { return s.country[6] && s.country[5] && s.country[1] &&
                                             !s.country[2]; }, "countries"},
        {{"-i1", "-I65", "-i1"}, [](S s) { return s.marked[0] && s.marked[64] && !s.marked[1]; }, "-i accumulates"},
        {{"-j33332", "-J33333"}, [](S s) { return s.rule_ignored(33332) && s.rule_ignored(33333) &&
                                                  !s.rule_ignored(33334); }, "-j accumulates"},
        {{"-b", "-c", "-n", "-q", "-y", "-z"}, [](S s) { return s.wait_for_key && s.control_file &&
                                                          s.only_marked && s.quiet &&
                                                          s.structure_errors_allowed && s.no_validation; }, "flags"},
        {{"-o" + long_name, "-p" + long_name + "/", long_name}, [&](S s) {
             // Compared over all 600 characters, so a name cut to a shorter buffer would fail. The
             // directory is given with its final slash and must not gain a second one.
             return s.record_output == long_name && s.reference_dir == long_name + "/" &&
                    s.data_file == long_name; }, "long names kept whole"},
        {{"", "-ofile"}, [](S s) { return s.data_file.empty() && s.record_output == "file"; }, "empty name"},
    };
    for (const Accepted& c : cases) {
        SwitchResult outcome = read(c.args);
        EXPECT_FALSE(outcome.ended) << c.what << ": " << outcome.err;
        EXPECT_EQ(outcome.err, "") << c.what;
        EXPECT_TRUE(c.holds(outcome.settings)) << c.what;
    }
}

// One line that must be refused, with the whole error text, since the wording and line breaks are
// part of what is checked.
struct Refused {
    std::vector<std::string> args;
    int status;
    std::string err;
};

// Two kinds of report are expected. Before any -f, a message and the numbered line appear and the
// status is -1; once -f has been read, only the coded line appears and the status is the error
// number itself.
TEST(Switches, RefuseMalformedLinesWithTheirInternalError) {
    const std::string unknown = "Unknown command line switch: ";
    const std::string ierr3 = "kv- Internal Error: #3\n";
    // The middle of the coded line, between eight digits and the error number. Those digits stay
    // 00000000 here even though -f1 gave a batch number.
    const std::string hashes = " #############    ### ######## ";
    // An empty argument still takes the data file's place, so b.csv after it is one file too many.
    // Field numbers are cut to 32 bits before the range test and the message: 4294967296 is
    // reported as 0. The cases with -k and -f1 in both orders show that only a -f met before the
    // fault changes the report.
    const Refused cases[] = {
        {{"a.csv", "b.csv"}, -1, "Too many input files: b.csv\nkv- Internal Error: #2\n"},
        {{"", "b.csv"}, -1, "Too many input files: b.csv\nkv- Internal Error: #2\n"},
        {{"-tx"}, -1, unknown + "-tx\n" + ierr3},
        {{"-t"}, -1, unknown + "-t\n" + ierr3},
        {{"-uq"}, -1, unknown + "-uq\n" + ierr3},
        {{"-g0"}, -1, unknown + "-g0\n" + ierr3},
        {{"-g7"}, -1, unknown + "-g7\n" + ierr3},
        {{"-l"}, -1, unknown + "-l\n" + ierr3},
        {{"-k"}, -1, unknown + "-k\n" + ierr3},
        {{"-M1"}, -1, unknown + "-M1\n" + ierr3},
        {{"-"}, -1, unknown + "-\n" + ierr3},
        {{"-1"}, -1, unknown + "-1\n" + ierr3},
        {{"-i0"}, -1, "Field number out of range 0\n" + ierr3},
        {{"-i66"}, -1, "Field number out of range 66\n" + ierr3},
        {{"-i99999999999999999999"}, -1, "Field number out of range 4294967295\n" + ierr3},
        {{"-i4294967296"}, -1, "Field number out of range 0\n" + ierr3},
        {{"-k", "-f1"}, -1, unknown + "-k\n" + ierr3},
        {{"-f1", "-k"}, 3, "00000000" + hashes + "3      ####   #\n"},
        {{"-f1", "a.csv", "b.csv"}, 2, "00000000" + hashes + "2      ####   #\n"},
        {{"-f1", "-i99"}, 3, "00000000" + hashes + "3      ####   #\n"},
    };
    for (const Refused& c : cases) {
        SwitchResult outcome = read(c.args);
        EXPECT_TRUE(outcome.ended) << c.args.front();
        EXPECT_EQ(outcome.status, c.status) << c.args.front();
        EXPECT_EQ(outcome.err, c.err) << c.args.front();
    }
}

// After the first fault the rest of the line is still read, without a word, so that
// the run knows the files it names; the fault is reported in the mode it was met in.
TEST(Switches, TheLineIsReadWholeAfterAFault) {
    // Three faults stand on this line, and only the first is reported. -f9 comes after it, so the
    // status is still -1, yet the batch number is kept, and b.csv does not displace a.csv.
    SwitchResult before_f = read({"-k", "-i99", "-f9", "a.csv", "b.csv"});
    EXPECT_EQ(before_f.err, "Unknown command line switch: -k\nkv- Internal Error: #3\n");
    EXPECT_EQ(before_f.status, -1);
    EXPECT_EQ(before_f.settings.batch_number, 9u);
    EXPECT_EQ(before_f.settings.data_file, "a.csv");
    // The second file is the first fault, met after -f1, so the status is 2 and not the 3 that -k
    // would give. The later -f12 still replaces batch 1.
    SwitchResult after_f = read({"-f1", "x.csv", "y.csv", "-k", "-f12"});
    EXPECT_EQ(after_f.status, 2);
    EXPECT_EQ(after_f.settings.batch_number, 12u);
}

TEST(Switches, IgnoreListHoldsSixtyFourRules) {
    std::vector<std::string> args;
    // Distinct rule numbers from 33300 upwards; the last of 64 is 33363, which is looked up below
    // to show that the final place is usable.
    for (unsigned i = 0; i < MAX_IGNORED_RULES; ++i) args.push_back("-j" + std::to_string(33300 + i));
    SwitchResult full = read(args);
    EXPECT_FALSE(full.ended);
    EXPECT_TRUE(full.settings.rule_ignored(33363));
    EXPECT_EQ(full.settings.ignored_count, MAX_IGNORED_RULES);

    // One rule more than the list holds, which must end in a fault and not be dropped in silence.
    args.push_back("-j33400");
    SwitchResult over = read(args);
    EXPECT_EQ(over.status, -1);
    // This message has no line break of its own, so the numbered line follows straight after the
    // full stop.
    EXPECT_EQ(over.err, "Too many rules to ignore.kv- Internal Error: #3\n");
}

// The list is empty but argv still holds the program name. The status of -1 shows that this counts
// as a fault, though no internal error line may be written for it.
TEST(Switches, NoArgumentsWriteTheUsageTextOnly) {
    SwitchResult outcome = read({});
    EXPECT_EQ(outcome.status, -1);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with these lines.
    EXPECT_EQ(outcome.err.rfind("KAVLO Record Validation Program. \nValidation Rules Version 1.4\n", 0), 0u);
    EXPECT_NE(outcome.err.find("Usage: kv <filename> [switches]\n\nSwitches are:\n"), std::string::npos);
    EXPECT_EQ(outcome.err.find("Internal Error"), std::string::npos);
    const std::string last = "\t-y\tAllows Data Structure Errors in data\n";
    EXPECT_EQ(outcome.err.substr(outcome.err.size() - last.size()), last);
}

// Numbers run from 1 and the array from 0, hence n - 1. A number on either side of the range gives
// an empty string, not null.
TEST(FatalPaths, InternalErrorsHaveTheirNames) {
    const char* names[] = {"IERR_USAGE", "IERR_MINPUT", "IERR_SWITCH", "IERR_FINPUT", "IERR_FOUTPUT", "IERR_MEMORY"};
    for (std::uint32_t n = 1; n <= 6; ++n) EXPECT_STREQ(internal_error_name(n), names[n - 1]);
    EXPECT_STREQ(internal_error_name(0), "");
    EXPECT_STREQ(internal_error_name(7), "");
}

// Each run of line breaks between text becomes one space, and runs at either end are dropped: the
// carriage returns and line feeds around a and b leave "a b". A tab is kept as it is.
TEST(FatalPaths, StructureErrorValueIsOneLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"Zero length line(ln= 00000007) in Data File.", "Zero length line(ln= 00000007) in Data File."},
        {"Only 64 fields in Line 00000003\n", "Only 64 fields in Line 00000003"},
        {"\nIllegal character (\t) in Data File, Line 1 at position 6.\nProcessing terminated due to illegal character.\n",
         "Illegal character (\t) in Data File, Line 1 at position 6. Processing terminated due to illegal character."},
        {"\r\n\r\na\r\r\n\nb\n\r", "a b"},
        {"\n\r\n", ""},
    };
    for (const auto& [message, line] : cases) EXPECT_EQ(one_line(message), line) << message;
}

// The byte is read as signed and then widened to 32 bits: 0x9C is 156, or -100 as a signed byte,
// and 2^32 - 100 is 4294967196. Bytes below 0x80 keep their value.
TEST(EndOfRun, ChecksumIsASignedByteWidened) {
    EXPECT_EQ(checksum_text_value(0x9C), 4294967196u);
    EXPECT_EQ(checksum_text_value(0x41), 65u);
    EXPECT_EQ(checksum_text_value(0x80), 4294967168u);
    EXPECT_EQ(checksum_text_value(0xFF), 4294967295u);
    EXPECT_EQ(checksum_text_value(0x00), 0u);
}

}  // namespace
}  // namespace kavlo
