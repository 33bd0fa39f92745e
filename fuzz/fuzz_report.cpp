// fuzz_report: an error file of arbitrary bytes through kavlo-report: its reader, the
// gathering of counts, the signs of what happened to the data file (with the fixture
// kit's lists) and its three outputs. The first byte of the input chooses a column
// header to put before the rest (or none), so that every form's line reader is
// reached, and the layout the run was told (-tc, -tf, -tt); the rest is the file.
// Besides sanitizer reports, a page holding more than one script element (its own) or
// a bidi control as a character, counts that do not add up, a records table whose rows
// are not the breaches, or a finding that is a note or is not bounded are faults
// ("fuzz_report: ..." and an abort).
//
// Build and run (clang, preset "fuzz"):
//   cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_report
//   mkdir -p build-fuzz/corpus/report
//   build-fuzz/fuzz/fuzz_report -close_fd_mask=2 -max_total_time=120 \
//       build-fuzz/corpus/report fuzz/seeds/report
// -close_fd_mask=2 hides the "skipped" lines the reader writes on standard error.
// Reproduce a crash with build-fuzz/fuzz/fuzz_report <crash-file>.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doctor.h"
#include "error_file.h"
#include "first_aid.h"
#include "html_page.h"
#include "report_model.h"

using namespace kavlo::report;

namespace {

kavlo::doctor::KitLists& kit_lists() {
    static kavlo::doctor::KitLists lists;
    return lists;
}

// The most detail lines a finding has: a line a field for lost zeros, a few more.
constexpr std::size_t MOST_DETAILS = 65 + 8;

const char* const HEADERS[] = {
    "",
    "\r\n\r\nRecord   ID               Fld Abbrev   Error  Sev.  Data\r\n",
    "\r\n\r\nRecord   ID               Fld Abbrev   Error  Sev. Error Text                        Data\r\n",
    "\r\n\r\nRecord   ID               Fld Abbrev   Rule   Sev. Error Text                       Data\r\n",
    "Record,ID,Fld,Abbrev,Error,Sev.,Data,English Text of Rule\r\n",
    "Record   ID               Fld Abbrev   Error  Sev. Data                                     English Text of Rule\r\n",
    "\r\n\r\nRecord   ID               Fld Abbrev   Error  Sev.                                                                                                 Data\r\n",
};

void fault(const char* what) {
    std::fprintf(stderr, "fuzz_report: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!kit_lists().load(KAVLO_FUZZ_KIT)) fault("cannot read the fuzz kit's 05046va.csv");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr std::size_t headers = sizeof HEADERS / sizeof HEADERS[0];
    std::string file = HEADERS[data[0] % headers];
    file.append(reinterpret_cast<const char*>(data + 1), size - 1);

    Report report(&kit_lists());
    RunInfo info;
    info.path = "05046.INF";
    info.switches = {std::vector<std::string>{"-tc", "-tf", "-tt"}[data[0] / headers % 3]};
    std::size_t run = report.add_run(info);
    Report::Intake intake = report.intake(run, InputFile());
    std::string records_csv;
    const KitTexts no_texts;
    {
        RecordsCsv records([&](std::string_view bytes) { records_csv.append(bytes); }, no_texts, false);
        TeeSink both(intake, records);
        read_error_bytes(file, both);
    }
    complete_run(report.run(run).info, {}, {}, &kit_lists(), report.run(run).first_aid);  // no file is read
    report.finish();

    std::uint64_t by_rule = 0, by_field = 0;
    for (const RuleRow& rule : report.rules()) by_rule += rule.count;
    for (const auto& [number, field] : report.fields()) by_field += field.errors + field.warnings;
    std::uint64_t total = report.total_errors() + report.total_warnings();
    if (by_rule != total || by_field != total) fault("the counts per rule and per field differ from the totals");
    if (report.top_records().size() > report.total_records()) fault("more top records than records");

    for (const kavlo::doctor::Finding& finding : report.runs()[0].first_aid.findings()) {
        if (finding.note) fault("a note among what probably went wrong");
        if (finding.details.size() > MOST_DETAILS) fault("a finding with more detail lines than it may have");
    }

    std::string page = make_page(report, no_texts);
    if (page.find("<script") != page.rfind("<script")) fault("a second script element in the page");
    // U+202A to U+202E and U+2066 to U+2069, as UTF-8: they would reorder the text.
    for (std::size_t at = page.find("\xE2\x80"); at != std::string::npos; at = page.find("\xE2\x80", at + 1))
        if (at + 2 < page.size() && static_cast<unsigned char>(page[at + 2]) >= 0xAA &&
            static_cast<unsigned char>(page[at + 2]) <= 0xAE)
            fault("a bidi embedding or override in the page");
    for (std::size_t at = page.find("\xE2\x81"); at != std::string::npos; at = page.find("\xE2\x81", at + 1))
        if (at + 2 < page.size() && static_cast<unsigned char>(page[at + 2]) >= 0xA6 &&
            static_cast<unsigned char>(page[at + 2]) <= 0xA9)
            fault("a bidi isolate in the page");
    make_csv(report, no_texts);
    // One row a breach after the header: rows end in CR LF, and a value may hold a
    // line end of its own only inside quotes, so count the rows by their starts.
    std::uint64_t rows = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < records_csv.size(); ++i) {
        if (records_csv[i] == '"') quoted = !quoted;
        else if (!quoted && records_csv[i] == '\n') ++rows;
    }
    if (rows != total + 1) fault("the records table does not hold one row a breach");
    return 0;
}
