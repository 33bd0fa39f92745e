// The outputs of kavlo-report: the HTML page, the per-rule table and the table of
// every breach for a spreadsheet.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kit_texts.h"
#include "report_model.h"

namespace kavlo::report {

// The short text shown for a rule: the kit's, else the one the error lines carry.
std::string_view rule_short_text(const RuleRow& rule, const KitTexts& texts);
// The long text: the kit's, else the message of the full-text forms (-uc, -uf).
std::string_view rule_long_text(const RuleRow& rule, const KitTexts& texts);

// One self-contained page: inline CSS and SVG, readable without its script, which a
// content security policy lets run by its hash while it blocks anything else
// (scripts, and loading from anywhere at all). It opens with a verdict in words, what
// probably went wrong with the data file (Run::first_aid) and the warnings of how the
// run ended; it names files by their names alone, never by a directory of the machine
// it was made on. Lines end in CR LF.
std::string make_page(const Report& report, const KitTexts& texts);

// "Rule,Field,Abbrev,Severity,Count,Short text" and a line per rule, most frequent
// first; lines end in CR LF.
std::string make_csv(const Report& report, const KitTexts& texts);

// --records-csv: one row a breach, as the error files hold them ("Line,Record
// key,Field,Field name,Value,Rule,Severity,Short text", a "Run" column first when
// there are several runs), CR LF line ends. Rows are handed to `write` in blocks as the
// files are read, so that a file of any size costs no memory.
class RecordsCsv : public ErrorFileSink {
public:
    RecordsCsv(std::function<void(std::string_view)> write, const KitTexts& texts, bool with_run);
    ~RecordsCsv() override;
    void start_run(std::size_t run) { run_ = run; }
    void flush();

    void outcome(const Outcome& outcome) override;
    void structure_error(const StructureError&) override {}
    void note(Note, std::uint64_t) override {}
    void unknown_line(std::uint64_t, std::string_view) override {}

private:
    std::function<void(std::string_view)> write_;
    const KitTexts& texts_;
    bool with_run_;
    std::size_t run_ = 0;
    std::string buffer_;
};

// The page's script (with LF line ends) and the policy that admits it, for the tests.
std::string page_script();
std::string content_security_policy();

}  // namespace kavlo::report
