/*
 * Turns a finished Report into one self-contained HTML page, and the same results into CSV. Page's
 * build() calls a method for each section in reading order, and each appends to one string that is
 * given its CR LF line ends at the very end. Fixed markup and numbers go in through raw(), while
 * wording from the data, the kit or the files goes through text(), which escapes it. The verdict
 * and the notices both rest on early_end and info_of_this_run, so they agree on how a run ended
 * and on whose counts to trust. Style and script are embedded, and the script is admitted by a
 * hash taken from the same constant. RecordsCsv stands apart: it takes outcomes one at a time and
 * writes them out in large pieces.
 */
#include "html_page.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "first_aid.h"
#include "sha256.h"
#include "text.h"

namespace kavlo::report {

namespace {

// Every line of the outputs ends in CR LF; the parts are written with "\n" and
// turned at the end (no text from the data keeps a raw line end: it is escaped).
std::string crlf(std::string_view text) {
    std::string out;
    // Room for one line end in every 16 characters; a text with more of them still comes out
    // right, as the string then grows by itself.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // The input must hold bare LF: a CR LF already in it would come out as CR CR LF.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Plain digits without separators, for ids, coordinates, data-sort values and CSV columns, where
// the commas of count() would break the number.
std::string number(std::uint64_t n) { return std::to_string(n); }

// "1,234,567": counts as a person reads them.
std::string count(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left from it on are a multiple of three. For
        // 1234567 that is at i = 1 (six left) and i = 4 (three left), giving 1,234,567; the test i
        // > 0 keeps 123 from becoming ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// "1 error", "25 errors".
std::string counted(std::uint64_t n, const char* one, const char* many) {
    // Only exactly 1 takes the singular, so zero reads "0 errors".
    return count(n) + " " + (n == 1 ? one : many);
}

// Pads the field number with zeros to three digits, so field 7 gives "007 " and then its name. A
// longer number keeps all its digits, and the buffer has room for the ten of a 32-bit value, the
// space and the end mark.
std::string field_label(unsigned field, std::string_view name) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03u ", field);
    return digits + std::string(name);
}

// Six digits with leading zeros, so rule 5046 reads "005046". This is the label alone: the anchors
// use number(), so the id is rule-5046, and a link must be built the same way.
std::string rule_label(std::uint32_t rule) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06u", rule);
    return digits;
}

// Severity 10 is the first that counts as an error. rule_row tests the same limit for the colour
// of the cell, so the two must change together.
const char* severity_word(std::uint32_t severity) { return severity >= 10 ? "Error" : "Warning"; }

// Put into the page as it stands, so it must not hold a closing style tag. The class names are a
// contract with the code below: good, unsure and bad come from level_class, stop and warn from
// Notice::kind, and "some" from a total above zero. On narrow screens the rule table loses its
// head and each row becomes a block; the column names then come from the data-label attributes
// that rule_row writes.
constexpr const char* STYLE = R"css(
:root { --error: #b3261e; --warning: #8a5300; --good: #1e6b34; --ink: #1c1c1c; --muted: #5f6368; --line: #d9d9d9; --band: #f5f6f7; --link: #1f4e99; }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, Arial, sans-serif; color: var(--ink); background: #fff; }
header { background: #23395d; color: #fff; padding: 16px 24px; }
header h1 { margin: 0; font-size: 22px; font-weight: 600; }
header p { margin: 4px 0 0; opacity: .85; overflow-wrap: anywhere; }
main { max-width: 1280px; margin: 0 auto; padding: 8px 24px 40px; }
a { color: var(--link); }
h2 { font-size: 20px; margin: 32px 0 8px; border-bottom: 2px solid #23395d; padding-bottom: 4px; }
h3 { font-size: 16px; margin: 20px 0 6px; }
p.note { color: var(--muted); margin: 6px 0 12px; max-width: 60em; }
code, .mono { font-family: ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; font-size: 13px; }
.verdict { margin: 20px 0 12px; padding: 14px 18px; border-radius: 6px; border-left: 8px solid; }
.verdict p { margin: 0; font-size: 19px; font-weight: 600; }
.verdict ul { margin: 8px 0 0; padding-left: 20px; }
.verdict.bad { background: #fdecea; border-color: var(--error); }
.verdict.good { background: #e7f4ea; border-color: var(--good); }
.verdict.unsure { background: #fff4e0; border-color: #c77c00; }
.notice { margin: 10px 0; padding: 10px 14px; border: 1px solid; border-radius: 6px; max-width: 62em; }
.notice p { margin: 0; }
.notice strong { display: block; margin-bottom: 2px; }
.notice.stop { background: #fdecea; border-color: #e8a39d; }
.notice.warn { background: #fff4e0; border-color: #e6b35c; }
.first-aid h2 { margin-top: 20px; }
ol.findings { margin: 8px 0 16px; padding-left: 1.8em; max-width: 62em; }
ol.findings > li { margin: 0 0 12px; padding: 10px 14px; border: 1px solid #b9c8e3; border-left: 6px solid var(--link); border-radius: 6px; background: #f3f6fb; }
ol.findings p { margin: 4px 0 0; }
ol.findings p.title { margin: 0; }
ol.findings ul { margin: 4px 0 0; padding-left: 20px; overflow-wrap: anywhere; }
.remedy { max-width: 62em; }
.remedy h3 { margin: 16px 0 4px; }
.remedy dl { margin: 0; }
.remedy dt { font-weight: 600; margin-top: 6px; }
.remedy dd { margin: 2px 0 0 1.2em; }
.totals { display: flex; flex-wrap: wrap; gap: 12px; margin: 16px 0; padding: 0; }
.totals div { border: 1px solid var(--line); border-radius: 6px; padding: 10px 18px; min-width: 150px; background: var(--band); }
.totals dt { font-size: 13px; color: var(--muted); }
.totals dd { margin: 0; font-size: 26px; font-weight: 600; }
.totals .errors.some dd, .totals .structure.some dd { color: var(--error); }
.totals .warnings.some dd { color: var(--warning); }
.wide { overflow-x: auto; }
table { border-collapse: collapse; margin: 8px 0 16px; }
th, td { border: 1px solid var(--line); padding: 5px 8px; vertical-align: top; text-align: left; }
th { background: #e8ecf2; font-weight: 600; }
tbody tr:nth-child(even) { background: var(--band); }
td.num, th.num { text-align: right; font-variant-numeric: tabular-nums; }
table.facts th { width: 13em; }
table.facts td { overflow-wrap: anywhere; }
table.rules td.meaning { min-width: 18em; max-width: 42em; }
table.rules td.meaning strong { display: block; font-weight: 600; }
table.rules td.meaning p { margin: 4px 0 0; }
table.rules td.rule, table.rules td.field, table.rules td.sev, table.records td:not(:last-child) { white-space: nowrap; }
.sev-error { color: var(--error); font-weight: 600; }
.sev-warning { color: var(--warning); font-weight: 600; }
ol.lines { margin: 0; padding-left: 0; list-style: none; white-space: nowrap; }
details { margin-top: 4px; }
details summary { cursor: pointer; color: var(--link); }
details ol.lines { max-height: 24em; overflow: auto; }
.more { color: var(--muted); }
.byte { background: #fde7e4; color: var(--error); border-radius: 3px; padding: 0 2px; }
.missing { color: var(--muted); font-style: italic; }
figure { margin: 8px 0 16px; }
figcaption { color: var(--muted); font-size: 13px; }
svg.chart { width: 100%; max-width: 900px; height: auto; }
svg.chart text { font: 13px ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; fill: var(--ink); }
svg.chart .error { fill: var(--error); }
svg.chart .warning { fill: #b86e00; }
th button { all: inherit; cursor: pointer; padding: 0; border: 0; background: none; }
th[aria-sort="ascending"] button::after { content: " \25B2"; }
th[aria-sort="descending"] button::after { content: " \25BC"; }
#rule-filter { font: inherit; padding: 4px 8px; width: 24em; max-width: 100%; margin: 4px 0; }
footer { margin-top: 40px; color: var(--muted); font-size: 13px; }
@media (max-width: 960px) {
  header { padding: 12px 14px; }
  main { padding: 4px 12px 32px; }
  .totals div { min-width: 0; flex: 1 1 9em; padding: 8px 12px; }
  table.rules, table.rules tbody, table.rules tr, table.rules td { display: block; }
  table.rules thead { display: none; }
  table.rules tr { border: 1px solid var(--line); border-radius: 6px; margin: 0 0 12px; padding: 6px 10px; }
  table.rules td { border: 0; padding: 2px 0; }
  table.rules td.rule, table.rules td.field, table.rules td.sev, table.rules td.count { display: inline-block; margin-right: 1.2em; }
  table.rules td[data-label]::before { content: attr(data-label) ": "; color: var(--muted); font-weight: normal; }
  table.rules td.meaning { min-width: 0; max-width: none; }
  ol.lines { white-space: normal; overflow-wrap: anywhere; }
}
@media print { header { background: none; color: var(--ink); } details ol.lines { max-height: none; } #rule-filter { display: none; } }
)css";

// Adds sorting and a rule filter; the tables can be read without it, since the script itself
// creates the buttons and the input. A cell's data-sort wins over its text, because
// Number("1,234") or Number("Error (10)") is not a number. A first click sorts a "num" column
// downwards and others upwards, and another click on the same heading turns the order round. Rows
// are moved, not copied, so the filter's list of rows stays valid after a sort. The text must not
// hold a closing script tag.
constexpr const char* SCRIPT = R"js(
(function () {
  "use strict";
  function key(row, index) {
    var cell = row.cells[index];
    if (!cell) return "";
    var sort = cell.getAttribute("data-sort");
    return sort !== null ? sort : cell.textContent.trim();
  }
  function sortTable(table, heading, index) {
    var numeric = heading.classList.contains("num");
    var current = heading.getAttribute("aria-sort");
    var ascending = current ? current === "descending" : !numeric;
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    rows.sort(function (a, b) {
      var x = key(a, index), y = key(b, index);
      var order = numeric ? Number(x) - Number(y) : x.localeCompare(y);
      return ascending ? order : -order;
    });
    rows.forEach(function (row) { body.appendChild(row); });
    Array.prototype.forEach.call(table.tHead.rows[0].cells, function (cell) { cell.removeAttribute("aria-sort"); });
    heading.setAttribute("aria-sort", ascending ? "ascending" : "descending");
  }
  Array.prototype.forEach.call(document.querySelectorAll("table.sortable"), function (table) {
    if (!table.tHead || !table.tBodies.length) return;
    Array.prototype.forEach.call(table.tHead.rows[0].cells, function (heading, index) {
      var button = document.createElement("button");
      button.type = "button";
      button.textContent = heading.textContent;
      button.title = "Sort by this column";
      heading.textContent = "";
      heading.appendChild(button);
      button.addEventListener("click", function () { sortTable(table, heading, index); });
    });
  });
  var rules = document.getElementById("rule-table");
  if (rules && rules.tBodies.length) {
    var input = document.createElement("input");
    input.type = "search";
    input.id = "rule-filter";
    input.placeholder = "Filter rules: number, field or text";
    input.setAttribute("aria-label", "Filter the rules");
    var shown = document.createElement("span");
    shown.className = "more";
    rules.parentNode.insertBefore(input, rules);
    rules.parentNode.insertBefore(shown, rules);
    var rows = Array.prototype.slice.call(rules.tBodies[0].rows);
    input.addEventListener("input", function () {
      var query = input.value.trim().toLowerCase();
      var visible = 0;
      rows.forEach(function (row) {
        var match = !query || row.textContent.toLowerCase().indexOf(query) !== -1;
        row.hidden = !match;
        if (match) visible += 1;
      });
      shown.textContent = query ? " " + visible + " of " + rows.length + " rules" : "";
    });
  }
})();
)js";

// ---- What the page says of a run, in words.

enum class Level { Good, Unsure, Bad };

// The results are class names that STYLE defines under .verdict. The order of the enumerators
// matters too: verdict() takes the greatest level as the worst, so a new level must be placed by
// its gravity.
const char* level_class(Level level) {
    switch (level) {
        case Level::Good: return "good";
        case Level::Unsure: return "unsure";
        case Level::Bad: return "bad";
    }
    // Reached only by a value outside the enumerators; it then gets the cautious look rather than
    // the good one.
    return "unsure";
}

// One run's standing and the sentence that says so. The sentence is not escaped yet, so it must
// reach the page through text().
struct Judgement {
    Level level;
    std::string sentence;  // plain text
};

// The counts the program itself kept, when its information file is of this run; else
// those of the lines in the error file.
std::uint64_t run_errors(const Run& run) {
    // A count that the information file lacks falls back to the error file's, even when the
    // information file is of this run. The verdict can therefore differ from the totals on the
    // page, which own_run_notices then explains.
    return info_of_this_run(run) && run.info.errors ? *run.info.errors : run.errors;
}
std::uint64_t run_warnings(const Run& run) {
    return info_of_this_run(run) && run.info.warnings ? *run.info.warnings : run.warnings;
}

std::string info_name(const RunInfo& info) { return shown_name(info.path.filename()); }

// The words are separated by single spaces, each passed through shown_argument first; an empty
// list gives an empty string, so callers test for that before they build a sentence around it.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + shown_argument(word);
    return out;
}

// Why an information file that is there or not cannot vouch for the error file.
std::string standing_reason(const RunInfo& info) {
    // Each answer is a clause that judge() sets after "No errors in this error file, but", so it
    // starts in lower case and has no full stop. SameRun has no reason to give and yields an empty
    // string.
    const std::string name = info_name(info);
    switch (info.standing) {
        case InfoStanding::Absent: return "no information file (" + name + ") beside it says how many records were checked";
        case InfoStanding::Unreadable: return "its information file (" + name + ") cannot be read";
        case InfoStanding::LaterRun:
            return "it is older than the run that " + name + " records" +
                   (info.internal_error ? ", which failed (" + *info.internal_error + ")" : "");
        case InfoStanding::EarlierRun: return "it was written after the run that " + name + " records";
        case InfoStanding::OtherData: return name + " records a run over another data file";
        case InfoStanding::SameRun: break;
    }
    return "";
}

// The errors may be the program's own count while the records are counted apart from it. When
// there would be more records than errors, the records are left out, since the sentence would
// contradict itself: 25 errors and 12 records give "25 errors in 12 records", but 3 errors and 5
// records give just "3 errors".
std::string errors_found(const Run& run, std::uint64_t errors) {
    std::string found = counted(errors, "error", "errors");
    if (run.records_with_errors > 0 && run.records_with_errors <= errors)
        found += " in " + counted(run.records_with_errors, "record", "records");
    return found;
}

Judgement judge_early_end(const Run& run, const EarlyEnd& end, std::uint64_t errors) {
    std::string s = "Not ready to submit: ";
    if (end.kind == EarlyEnd::Kind::StructureError) {
        s += "a data structure error ";
        s += end.certain ? "stopped the run" : "probably stopped the run";
        if (end.line) s += " at line " + count(*end.line);
        // After a structure error the unchecked rest is counted in lines; after the error limit,
        // below, it is counted in records.
        if (end.unchecked) s += ", leaving " + counted(*end.unchecked, "line", "lines") + " unchecked";
        if (errors > 0) s += "; before it, " + errors_found(run, errors);
    } else {
        s += errors_found(run, errors) + ", and the run ";
        s += end.certain ? "stopped" : "may have stopped";
        s += " at the error limit";
        if (end.checked > 0) s += " after " + counted(end.checked, "record", "records");
        if (end.unchecked) s += ", leaving " + counted(*end.unchecked, "record", "records") + " unchecked";
    }
    return {Level::Bad, s + "."};
}

// The first test that applies decides, so their order is the ranking of the reasons. What makes a
// run bad comes before what merely leaves it in doubt, and Good is reached only when the
// information file is of this run, gives a record count above zero and names no switch that leaves
// rules out.
Judgement judge(const Run& run) {
    const RunInfo& info = run.info;
    const bool own = info_of_this_run(run);
    const std::uint64_t errors = run_errors(run), warnings = run_warnings(run);
    // Tested before the errors, because a run cut short says nothing of the rest of its data file,
    // however few errors it found before that.
    EarlyEnd end = early_end(run);
    if (end.kind != EarlyEnd::Kind::None) return judge_early_end(run, end, errors);
    // Only the run's own information file can charge it with an internal error. A failure recorded
    // for a later run is worded in the next test instead, as the failure of that other run.
    if (own && info.internal_error)
        return {Level::Bad, "Not ready to submit: the run ended with an internal error (" + *info.internal_error + ")" +
                                (errors > 0 ? ", after " + errors_found(run, errors) : "") + "."};
    // The error file is out of date here whatever it holds, so the run is judged bad even with no
    // errors in it.
    if (info.standing == InfoStanding::LaterRun)
        return {Level::Bad, "Not ready to submit: " +
                                (info.internal_error ? "the latest run failed (" + *info.internal_error + "), and this"
                                                     : std::string("a later run left no error file, and this")) +
                                " error file is of an earlier run" +
                                (errors > 0 ? " (" + errors_found(run, errors) + ")." : ".")};
    // Errors settle the matter even when the information file is not of this run; the doubts below
    // matter only for a file that shows none.
    if (errors > 0) return {Level::Bad, "Not ready to submit: " + errors_found(run, errors) + "."};
    if (!own) return {Level::Unsure, "No errors in this error file, but " + standing_reason(info) + "."};
    // Without a record count, a run over nothing would look the same as a run without errors, so
    // the page does not call it good.
    if (!info.records)
        return {Level::Unsure, "No errors in this error file, but " + info_name(info) +
                                   " does not say how many records were checked."};
    if (*info.records == 0) return {Level::Unsure, "No record was checked: the data file has none."};
    std::string s = "No errors found in " + counted(*info.records, "record", "records");
    // The sentence still gives the number of records, but the level drops to Unsure, because the
    // rules or fields that the switches left out may hide errors.
    if (!info.leaves_out.empty())
        return {Level::Unsure, s + ", but not every rule was checked (" + joined(info.leaves_out) + ")."};
    // Warnings are mentioned and do not lower the level: 200 records with 3 warnings are still
    // Good.
    if (warnings > 0) s += "; " + counted(warnings, "warning", "warnings") + " to look at";
    return {Level::Good, s + "."};
}

// ---- The page.

struct Notice {
    // Also the CSS class of the box, written with raw(), so it must stay one of the fixed words
    // that STYLE knows. The title and the text are plain and are escaped by Page::notices.
    const char* kind;  // "stop" or "warn"
    std::string title;
    std::string text;
};

// Builds the page in out_, to which every section appends. It keeps references to the report and
// the texts, so both must outlive it, and build() is meant for one call for each object, since
// out_ is not emptied in between.
class Page {
public:
    explicit Page(const Report& report, const KitTexts& texts) : report_(report), texts_(texts) {}
    std::string build();

private:
    // Appends its arguments from left to right without escaping them. Use it for literals, numbers
    // and fixed words only; a name or value from the data given to it could open a tag. Each
    // argument must convert to a string_view, so a number goes through number() or count() first.
    template <typename... Parts>
    void raw(const Parts&... parts) {
        (out_.append(std::string_view(parts)), ...);
    }
    // The way in for file names, keys, values, messages and whole sentences, even those built
    // here, since they may contain such names.
    void text(std::string_view s) { append_html(out_, s); }
    // For a string placed between the quotes of an attribute; the policy in head() needs it, as it
    // has quote characters of its own.
    void attr(std::string_view s) { append_html(out_, s, true); }
    // Decides whether runs are labelled at all. Where a table gains a Run column, its head and its
    // rows must both ask this, or the cells no longer stand under their headings.
    bool several_runs() const { return report_.runs().size() > 1; }

    std::string run_title(const Run& run) const;
    void head();
    void verdict();
    void first_aid();
    void first_aid_of(std::size_t index, const Run& run);
    void finding(const doctor::Finding& finding);
    void remedy(doctor::Remedy remedy);
    void notices();
    void totals();
    void run_section(std::size_t index, const Run& run);
    void info_facts(const Run& run);
    void structure_errors(const Run& run);
    void structure_row(const StructureError& block);
    void field_chart();
    void rule_table();
    void rule_row(const RuleRow& rule);
    void sample_line(const Sample& sample);
    void record_table();
    void footer();

    const Report& report_;
    const KitTexts& texts_;
    std::string out_;
};

// The names of the run's files joined by " + ", as one run can have its errors and warnings in
// separate files. The result is plain text for text().
std::string Page::run_title(const Run& run) const {
    std::string title;
    for (const InputFile& file : run.files) title += (title.empty() ? "" : " + ") + shown_name(file.path);
    return title;
}

// Leaves the body and main elements open; build() closes main, body and html after the footer.
void Page::head() {
    std::string title;
    for (const Run& run : report_.runs()) title += (title.empty() ? "" : ", ") + run_title(run);
    raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    // A policy given in a meta element governs only what follows it, so it must stand before the
    // style and the script.
    raw("<meta http-equiv=\"Content-Security-Policy\" content=\"");
    attr(content_security_policy());
    raw("\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    raw("<meta name=\"generator\" content=\"kavlo-report\">\n<title>Validation report: ");
    text(title);
    // The empty data: icon keeps the browser from asking for a favicon file; the policy's img-src
    // allows it.
    raw("</title>\n<link rel=\"icon\" href=\"data:,\">\n<style>");
    raw(STYLE);
    raw("</style>\n</head>\n<body>\n<header>\n<h1>Validation report</h1>\n<p>");
    text(title);
    raw("</p>\n</header>\n<main>\n");
}

// Where the run stands, in one sentence; with several runs, one for each under a
// sentence for them all.
void Page::verdict() {
    std::vector<Judgement> judgements;
    Level level = Level::Good;
    std::size_t bad = 0;
    for (const Run& run : report_.runs()) {
        judgements.push_back(judge(run));
        // The worst level colours the whole box, so one bad run among good ones makes it bad.
        level = std::max(level, judgements.back().level);
        if (judgements.back().level == Level::Bad) ++bad;
    }
    // A single run speaks for itself; several get a summary here and their own sentences in the
    // list below. With one bad run of three it reads "Not ready to submit: 1 of the 3 runs needs
    // attention."
    std::string headline;
    if (judgements.size() == 1) headline = judgements[0].sentence;
    else if (level == Level::Bad)
        headline = "Not ready to submit: " + count(bad) + " of the " + count(judgements.size()) + " runs " +
                   (bad == 1 ? "needs" : "need") + " attention.";
    else if (level == Level::Good) headline = "No errors found in any of the " + count(judgements.size()) + " runs.";
    else headline = "No errors in the error files, but not every run can be judged.";
    raw("<section class=\"verdict ", level_class(level), "\" id=\"verdict\">\n<p>");
    text(headline);
    raw("</p>\n");
    if (judgements.size() > 1) {
        raw("<ul>\n");
        for (std::size_t i = 0; i < judgements.size(); ++i) {
            // The targets are the headings of run_section, which get these ids under the same
            // condition of more than one run.
            raw("<li><a href=\"#run-", number(i + 1), "\">Run ", number(i + 1), "</a> (");
            text(run_title(report_.runs()[i]));
            raw("): ");
            text(judgements[i].sentence);
            raw("</li>\n");
        }
        raw("</ul>\n");
    }
    raw("</section>\n");
}

// How the run ended before the end of its data file, and what to do.
std::optional<Notice> early_end_notice(const Run& run) {
    // Gives the details of the end that the verdict only names. A run that reached its end yields
    // nullopt, and so no box.
    const EarlyEnd end = early_end(run);
    const bool own = info_of_this_run(run);
    if (end.kind == EarlyEnd::Kind::StructureError) {
        std::string where = end.line ? "line " + count(*end.line) : "a line";
        std::string text = end.certain ? "The data file is badly formed at " + where + ", and the run ended there"
                                       : "The error file holds a data structure error at " + where +
                                             ": unless the run was given -y, it ended there";
        if (end.unchecked && end.line)
            text += ": lines " + count(*end.line) + " to " + count(end.checked + *end.unchecked) + " (" +
                    counted(*end.unchecked, "line", "lines") + ") were not checked";
        else
            text += ", and the lines after it were not checked";
        text += ". Mend the line (the table of data structure errors below says what is wrong with it; "
                "section 4 of the guide explains each message) and run the program again.";
        return Notice{"stop", "The run stopped before the end of the data file", text};
    }
    if (end.kind != EarlyEnd::Kind::ErrorLimit) return std::nullopt;
    const std::uint64_t limit = own ? run.info.error_limit : DEFAULT_ERROR_LIMIT;
    std::string text;
    // Three degrees of knowledge: without the run's own information file the stop is only inferred
    // from the number of errors; with it and a known rest, the unchecked records are counted; with
    // it alone, the text says that they could not be.
    if (!own)
        text = "The error file holds " + counted(run.errors, "error", "errors") + ", as many as the error limit (" +
               count(DEFAULT_ERROR_LIMIT) + " unless -e gave another): the run probably stopped there, with "
               "records left unchecked.";
    else if (end.unchecked)
        text = "The run stopped after " + counted(end.checked, "record", "records") + ", at its limit of " +
               counted(limit, "error", "errors") + " (-e): " + counted(*end.unchecked, "record", "records") +
               " of the data file were not checked.";
    else
        text = "The run reached its limit of " + counted(limit, "error", "errors") + " (-e) after " +
               counted(end.checked, "record", "records") +
               ": any records after them were not checked (the data file is not at hand to count them).";
    return Notice{"stop", "The error limit stopped the run", text + " Run again with -e0 to check every record."};
}

// Why the information file cannot vouch for the error file, when it cannot.
std::optional<Notice> standing_notice(const Run& run) {
    // Speaks for each standing but SameRun, for which there is nothing to explain. LaterRun is the
    // one that says "stop", because the page then shows results that a newer run has overtaken;
    // the others leave the error file valid and only take facts away.
    const RunInfo& info = run.info;
    const std::string inf = info_name(info);
    switch (info.standing) {
        case InfoStanding::Absent:
            return Notice{"warn", "No information file",
                          "There is no " + inf + " beside the error file, so this page cannot say which data "
                          "file was checked, how many records it had, or when. A run writes one: if it is "
                          "missing, the files were moved, or a later run failed. Make sure that this error "
                          "file is the one of the run you mean."};
        case InfoStanding::Unreadable:
            return Notice{"warn", "The information file cannot be read", inf + " " + info.problem + "."};
        case InfoStanding::LaterRun:
            return Notice{"stop", "This error file is not of the latest run",
                          inf + " records a run that ended " +
                              (info.written ? "at " + local_time_text(*info.written) : "later") +
                              (info.internal_error ? " and failed (" + *info.internal_error + ")" : "") +
                              ", after this error file was written. That run did not write this error file, so "
                              "what the page shows is of an earlier run. Run the program again and make the "
                              "report of its error file."};
        case InfoStanding::EarlierRun:
            return Notice{"warn", "The information file is of an earlier run",
                          "The error file was written after " + inf +
                              ", so the information file is not of the run that wrote the error file, and its "
                              "facts are left out."};
        case InfoStanding::OtherData: {
            std::string other;
            // Takes the first name in the structure errors that is not the information file's data
            // file, compared in full; both are then shown without their directories.
            for (const std::string& name : run.block_data_files)
                if (name != info.data_file && other.empty()) other = name;
            return Notice{"warn", "The information file is of another data file",
                          inf + " records a run over " + base_name(info.data_file) +
                              ", but the data structure errors in the error file name " + base_name(other) +
                              ": its facts are left out."};
        }
        case InfoStanding::SameRun: break;
    }
    return std::nullopt;
}

// What the run's own information file says that the person must know.
void own_run_notices(const Run& run, std::vector<Notice>& notices) {
    // Adds to the caller's list, and its checks are independent, so a run can get several of
    // these. Call it only when the information file is of this run, as run_notices does; otherwise
    // another run's facts would be laid on this one.
    const RunInfo& info = run.info;
    const std::string inf = info_name(info);
    if (info.internal_error)
        notices.push_back({"stop", "The run ended with an internal error",
                           inf + " records internal error " + *info.internal_error +
                               ": the run stopped before its end, and its files may be incomplete. Section 3 of the "
                               "guide says what each internal error means."});
    if (!info.leaves_out.empty())
        notices.push_back({"warn", "Not every rule was checked",
                           "The run was given " + joined(info.leaves_out) +
                               ": -i and -n leave fields out, -j ignores a rule and -z checks no rule at all. Run "
                               "without them before you submit."});
    // A count that the information file does not give cannot differ. Warnings are not compared
    // when the warnings file stopped at its limit: a difference is expected then, and run_section
    // explains it beside the counts.
    const bool errors_differ = info.errors && *info.errors != run.errors;
    const bool warnings_differ = info.warnings && *info.warnings != run.warnings && !run.warning_limit;
    if (errors_differ || warnings_differ)
        notices.push_back(
            {"warn", "The error file holds other counts than the program's",
             "The program counted " + counted(info.errors.value_or(0), "error", "errors") + " and " +
                 counted(info.warnings.value_or(0), "warning", "warnings") + "; the error file holds " +
                 counted(run.errors, "error", "errors") + " and " + counted(run.warnings, "warning", "warnings") +
                 ". A warning level of -w100 or above writes no error line, -h writes only the lines above the "
                 "warning level, and -v writes warnings that the program does not count. The verdict goes by the "
                 "program's count."});
}

// The order is the order on the page: how the run ended, then whether the information file fits,
// then what that file reports.
std::vector<Notice> run_notices(const Run& run) {
    std::vector<Notice> notices;
    if (std::optional<Notice> notice = early_end_notice(run)) notices.push_back(*notice);
    if (std::optional<Notice> notice = standing_notice(run)) notices.push_back(*notice);
    if (info_of_this_run(run)) own_run_notices(run, notices);
    return notices;
}

// ---- What probably went wrong, in the doctor's words.

bool has_first_aid(const Run& run) { return !run.first_aid.findings().empty(); }

// Where the findings come from, and what else may be learnt.
std::string first_aid_source(const FirstAid& aid) {
    // Findings made from the data file need no more explanation. Those made from the error file
    // name the reason, which not_read gives as a clause to follow "since", and the doctor's
    // command when a data file is known by name.
    if (aid.from_data_file)
        return "Found in the data file, " + aid.data_name + ", by the checks of kavlo-kit doctor.";
    std::string text = "Read from the error file alone" +
                       (aid.not_read.empty() ? std::string(".")
                                             : ": the data file was not read, since " + aid.not_read + ".");
    if (!aid.command.empty()) text += " To learn more, run " + aid.command + " where the data file is.";
    return text;
}

// The run's row on the checks of its data file.
std::string first_aid_fact(const FirstAid& aid) {
    // The findings are those of the data file when it was read and otherwise the error file's
    // signs, so the same number is worded as problems in one case and as signs in the other. None
    // found in the error file is put as "no sign of a fault", a weaker claim than that of a check
    // of the data itself.
    const std::size_t found = aid.findings().size();
    if (aid.from_data_file)
        return found == 0 ? "by the checks of kavlo-kit doctor: nothing found in " + aid.data_name
                          : "by the checks of kavlo-kit doctor: " + counted(found, "problem", "problems") +
                                " found in " + aid.data_name;
    return (aid.not_read.empty() ? std::string("not read") : "not read, since " + aid.not_read) +
           "; the error file shows " +
           (found == 0 ? std::string("no sign of a fault in it") : counted(found, "sign of a fault", "signs of faults"));
}

// One list item. Details, effect and fix are each left out when empty, so that no empty list or
// bare "Fix:" label is shown.
void Page::finding(const doctor::Finding& f) {
    raw("<li class=\"finding\"><p class=\"title\"><strong>");
    text(f.title);
    raw("</strong></p>\n");
    if (!f.details.empty()) {
        raw("<ul>");
        for (const std::string& detail : f.details) {
            raw("<li>");
            text(detail);
            raw("</li>");
        }
        raw("</ul>\n");
    }
    if (!f.effect.empty()) {
        raw("<p>");
        text(f.effect);
        raw("</p>\n");
    }
    if (!f.fix.empty()) {
        raw("<p class=\"fix\"><strong>Fix:</strong> ");
        text(f.fix);
        raw("</p>\n");
    }
    raw("</li>\n");
}

// The steps come from the doctor's library by the kind of remedy, not from a single finding, so
// one block can serve several findings.
void Page::remedy(doctor::Remedy r) {
    const doctor::RemedySteps steps = doctor::remedy_steps(r);
    raw("<div class=\"remedy\">\n<h3>");
    text(steps.title);
    raw("</h3>\n<dl>\n<dt>LibreOffice Calc</dt><dd>");
    text(steps.calc);
    raw("</dd>\n<dt>Excel</dt><dd>");
    text(steps.excel);
    raw("</dd>\n</dl>\n</div>\n");
}

// Index counts from 0 and is shown from 1. The heading carries no id, because run-1, run-2 and so
// on belong to run_section and an id must be unique in the page.
void Page::first_aid_of(std::size_t index, const Run& run) {
    if (several_runs()) {
        raw("<h3>Run ", number(index + 1), ": ");
        text(run_title(run));
        raw("</h3>\n");
    }
    raw("<p class=\"note\">");
    text(first_aid_source(run.first_aid));
    raw("</p>\n<ol class=\"findings\">\n");
    for (const doctor::Finding& f : run.first_aid.findings()) finding(f);
    raw("</ol>\n");
}

// First, since the rest of the page is often only their consequence: each finding
// with what the program made of it and the fix, then the fixes' steps in the words of
// the spreadsheets people use. Each finding's lines are few, as the doctor keeps them.
void Page::first_aid() {
    // The findings of all runs are gathered before the remedies are chosen, so the steps stand
    // once below all the runs instead of under each of them.
    std::vector<doctor::Finding> all;
    for (const Run& run : report_.runs())
        all.insert(all.end(), run.first_aid.findings().begin(), run.first_aid.findings().end());
    // Without findings the whole section is left out, its id too. run_section writes its link to
    // that id only for a run that has findings, so the link has its target.
    if (all.empty()) return;
    raw("<section id=\"what-went-wrong\" class=\"first-aid\">\n<h2>What probably went wrong</h2>\n");
    for (std::size_t i = 0; i < report_.runs().size(); ++i)
        if (has_first_aid(report_.runs()[i])) first_aid_of(i, report_.runs()[i]);
    for (doctor::Remedy r : doctor::remedies_of(all)) remedy(r);
    raw("</section>\n");
}

void Page::notices() {
    bool any = false;
    for (std::size_t i = 0; i < report_.runs().size(); ++i) {
        for (const Notice& notice : run_notices(report_.runs()[i])) {
            // The section is opened by the first notice and closed only if it was opened, so a
            // report without notices gets no empty section.
            if (!any) raw("<section id=\"notices\">\n");
            any = true;
            raw("<div class=\"notice ", notice.kind, "\" role=\"note\"><p><strong>");
            if (several_runs()) raw("Run ", number(i + 1), ": ");
            text(notice.title);
            raw("</strong>");
            text(notice.text);
            raw("</p></div>\n");
        }
    }
    if (any) raw("</section>\n");
}

// Four tiles with totals over all the runs, taken from the report and not from the information
// files, so they can differ from the verdict's numbers.
void Page::totals() {
    struct Tile {
        const char* cls;
        const char* label;
        std::uint64_t value;
    };
    const Tile tiles[] = {
        {"errors", "Errors", report_.total_errors()},
        {"warnings", "Warnings", report_.total_warnings()},
        {"records", "Records reported", report_.total_records()},
        {"structure", "Data structure errors", report_.total_structure_errors()},
    };
    raw("<dl class=\"totals\" id=\"totals\">\n");
    for (const Tile& tile : tiles) {
        // The class "some" marks a total above zero; STYLE colours it for errors, structure errors
        // and warnings, and leaves the records plain.
        raw("<div class=\"", tile.cls, tile.value > 0 ? " some" : "", "\"><dt>", tile.label, "</dt><dd>",
            number(tile.value), "</dd></div>\n");
    }
    raw("</dl>\n");
    raw("<p class=\"note\">The counts are those of the lines in the error file: every error "
        "is written, a warning only with -w9 or lower (and always in automated mode). With -v "
        "every validated field is written; the fields that passed are not counted as breaches. "
        "A record is reported when it has at least one breach.</p>\n");
}

// What the information file says of the run, when it is of this run.
void Page::info_facts(const Run& run) {
    const RunInfo& info = run.info;
    // The label is written raw and must be a literal; the value is escaped, since it may hold a
    // file name or switches.
    auto fact = [&](const char* label, const std::string& value, bool numeric = false) {
        raw("<tr><th>", label, "</th><td", numeric ? " class=\"num\"" : "", ">");
        text(value);
        raw("</td></tr>\n");
    };
    std::string standing;
    switch (info.standing) {
        case InfoStanding::Absent: standing = "none beside the error file"; break;
        case InfoStanding::Unreadable: standing = "cannot be read"; break;
        case InfoStanding::SameRun: standing = "of this run"; break;
        case InfoStanding::LaterRun: standing = "of a later run"; break;
        case InfoStanding::EarlierRun: standing = "of an earlier run"; break;
        case InfoStanding::OtherData: standing = "of a run over another data file"; break;
    }
    // For the run's own information file the time appears further down as "Run ended", so it is
    // given here only for the other standings.
    if (info.written && info.standing != InfoStanding::SameRun)
        standing += ", written " + local_time_text(*info.written);
    fact("Information file", info_name(info) + ": " + standing);
    // The row above is shown in every case, to say why facts are missing. The ones below would
    // describe another run, so they stop here unless the file is of this one.
    if (!info_of_this_run(run)) return;
    if (!info.data_file.empty())
        fact("Data file", base_name(info.data_file) +
                              (info.data_lines ? " (" + counted(*info.data_lines, "line", "lines") + ")" : ""));
    const EarlyEnd end = early_end(run);
    // The count recorded by the program comes first. If it is missing and a structure error at a
    // known line ended the run, the number checked up to there takes its place, with the line
    // named; otherwise the row says that none was recorded.
    if (info.records) fact("Records checked", count(*info.records), true);
    else if (end.kind == EarlyEnd::Kind::StructureError && end.line)
        fact("Records checked", count(end.checked) + " (the run stopped at line " + count(*end.line) + ")");
    else fact("Records checked", "not recorded");
    if (info.written) fact("Run ended", local_time_text(*info.written));
    fact("Program version", info.version ? *info.version : std::string("not recorded (automated mode)"));
    // An absent rules version drops the row, while an absent program version, just above, is
    // explained in its row.
    if (info.rules_version) fact("Rules version", *info.rules_version);
    // A run that a data structure error ended records no arguments.
    fact("Switches", info.arguments.empty() ? std::string("not recorded")
                     : info.switches.empty() ? std::string("none")
                                             : joined(info.switches));
}

// Draws a table of facts for one run, then the notes that qualify its counts, then its structure
// errors. The heading and its id are written only with several runs, which is also when the
// verdict links to them.
void Page::run_section(std::size_t index, const Run& run) {
    if (several_runs()) {
        raw("<h3 id=\"run-", number(index + 1), "\">Run ", number(index + 1), ": ");
        text(run_title(run));
        raw("</h3>\n");
    }
    raw("<div class=\"wide\"><table class=\"facts\">\n<tbody>\n");
    for (const InputFile& file : run.files) {
        raw("<tr><th>Error file</th><td><code>");
        text(shown_name(file.path));
        raw("</code>: ");
        text(format_name(file.format));
        raw(", ", count(file.lines), file.lines == 1 ? " line" : " lines");
        // A file whose time cannot be had simply loses the "written" part.
        if (std::optional<std::time_t> time = file_time(file.path)) {
            raw(", written ");
            text(local_time_text(*time));
        }
        raw("</td></tr>\n");
    }
    info_facts(run);
    raw("<tr><th>Data file checked</th><td>");
    text(first_aid_fact(run.first_aid));
    if (has_first_aid(run)) raw(": <a href=\"#what-went-wrong\">What probably went wrong</a>");
    raw("</td></tr>\n");
    auto fact = [&](const char* label, std::uint64_t value) {
        raw("<tr><th>", label, "</th><td class=\"num\">", count(value), "</td></tr>\n");
    };
    fact("Records reported", run.records_reported);
    fact("Errors", run.errors);
    fact("Warnings", run.warnings);
    // Passed fields come only from a run with -v; for other runs two rows of zeros would suggest a
    // check that was not asked for.
    if (run.passes > 0) {
        fact("Records validated (-v)", run.records_validated);
        fact("Fields passed (-v)", run.passes);
    }
    fact("Data structure errors", run.structure_error_count);
    raw("</tbody>\n</table></div>\n");

    if (run.no_errors_note) raw("<p class=\"note\">The errors file says: No errors in data.</p>\n");
    if (run.no_warnings_note) raw("<p class=\"note\">The warnings file says: No Warnings in data.</p>\n");
    if (run.warning_limit)
        raw("<p class=\"note sev-warning\">The warnings file stopped at its limit of ", count(*run.warning_limit),
            " warnings (the error limit, -e): later warnings are not in it, so the warning counts "
            "here can be lower than the run's. The summary file counts them all.</p>\n");
    for (const InputFile& file : run.files) {
        if (file.unknown_lines == 0) continue;
        raw("<p class=\"note sev-error\">", count(file.unknown_lines), " line(s) of <code>");
        text(shown_name(file.path));
        raw("</code> match no error file format and were skipped: line");
        for (std::uint64_t line : file.unknown_first) raw(" ", number(line));
        // Only the first line numbers are kept, while the count covers all. With 12 skipped lines
        // and 5 numbers kept, the note lists the five and adds "and more".
        if (file.unknown_lines > file.unknown_first.size()) raw(" and more");
        raw(".</p>\n");
    }
    structure_errors(run);
}

void Page::structure_row(const StructureError& block) {
    raw("<tr><td class=\"num mono\">");
    // A line of 0 means that the message gave none, since data lines count from 1.
    if (block.data_line) raw(line_number(block.data_line));
    else raw("<span class=\"missing\">not given</span>");
    raw("</td><td>");
    std::string_view message = block.message;
    // Splits the message at its line ends and puts a break before each part but the first. "a\nb"
    // gives a, a break and b; a line end at the very end adds no break, as nothing is left after
    // it. The flag lets an empty message pass once and end cleanly.
    for (bool first = true; !message.empty() || first; first = false) {
        std::size_t end = message.find('\n');
        if (!first) raw("<br>");
        text(message.substr(0, end));
        message = end == std::string_view::npos ? std::string_view() : message.substr(end + 1);
    }
    raw("</td></tr>\n");
}

// The first blocks and the last; the ones between are counted, not listed.
void Page::structure_errors(const Run& run) {
    // Besides omitting an empty table, this return guards the arithmetic below: with no blocks,
    // size() - 1 would wrap round to a huge number.
    if (run.structure_errors.empty()) return;
    raw("<div class=\"wide\"><table class=\"structure\" id=\"structure-errors\">\n<thead><tr><th class=\"num\">"
        "Data line</th><th>Data structure error</th></tr></thead>\n<tbody>\n");
    const auto& blocks = run.structure_errors;
    // The count covers all the blocks and is never to be less than the number kept, as the
    // subtraction is unsigned. When some are missing, the last one kept is the last of the file:
    // with 500 counted and 21 kept, 20 are listed, 479 are reported as unlisted, and the 21st
    // closes the table.
    const std::uint64_t unlisted = run.structure_error_count - blocks.size();
    const std::size_t head = unlisted > 0 ? blocks.size() - 1 : blocks.size();
    for (std::size_t i = 0; i < head; ++i) structure_row(blocks[i]);
    if (unlisted > 0) {
        raw("<tr><td></td><td class=\"more\">... and ", counted(unlisted, "more data structure error", "more data structure errors"),
            ", not listed here: every one is in the error file. The last one:</td></tr>\n");
        structure_row(blocks.back());
    }
    raw("</tbody>\n</table></div>\n");
}

// Horizontal bars, one per field that has a breach, in record order: the errors and
// then the warnings of the field, each named and counted in text beside them.
void Page::field_chart() {
    raw("<section id=\"fields\">\n<h2>Breaches per field</h2>\n");
    const auto& fields = report_.fields();
    if (fields.empty()) {
        raw("<p>No field has a breach.</p>\n</section>\n");
        return;
    }
    // Starts at 1 so that the scaling below never divides by zero.
    std::uint64_t most = 1;
    bool warnings = false;
    for (const auto& [number, row] : fields) {
        most = std::max(most, row.errors + row.warnings);
        warnings = warnings || row.warnings > 0;
    }
    // The legend needs 26 units above the bars and is drawn only if some field has warnings;
    // otherwise 4 are enough. The 110 added to the width leave room for the totals to the right of
    // the longest bar. Three fields with warnings make a drawing 870 wide and 26 + 66 + 4 = 96
    // high.
    const int label_width = 160, bar_width = 600, row_height = 22, top = warnings ? 26 : 4;
    const int width = label_width + bar_width + 110;
    const int height = top + row_height * static_cast<int>(fields.size()) + 4;
    raw("<figure>\n<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 ",
        number(width), " ", number(height), "\" width=\"", number(width), "\" height=\"",
        number(height), "\" aria-labelledby=\"field-chart-title\">\n");
    raw("<title id=\"field-chart-title\">Breaches per field, in record order</title>\n");
    if (warnings)
        raw("<rect class=\"error\" x=\"", number(label_width), "\" y=\"6\" width=\"12\" height=\"12\"/>"
            "<text x=\"", number(label_width + 18), "\" y=\"17\">errors</text>"
            "<rect class=\"warning\" x=\"", number(label_width + 90), "\" y=\"6\" width=\"12\" height=\"12\"/>"
            "<text x=\"", number(label_width + 108), "\" y=\"17\">warnings</text>\n");
    int y = top;
    // The key is bound as field here because the body calls number(), which a binding of that
    // name, as in the loop above, would hide.
    for (const auto& [field, row] : fields) {
        // Scales to the field with the most breaches, which gets 600 units. With 1,200 as the
        // most, 300 give 150, while 1 would round down to 0 and is raised to 2 so that it can
        // still be seen. Zero stays 0 and draws no bar.
        auto scaled = [&](std::uint64_t n) {
            return n == 0 ? 0 : std::max<std::uint64_t>(2, n * bar_width / most);
        };
        std::uint64_t error_width = scaled(row.errors), warning_width = scaled(row.warnings);
        std::string label = field_label(field, row.name);
        raw("<g><title>");
        text(label);
        raw(": ", number(row.errors), " errors, ", number(row.warnings), " warnings</title>");
        raw("<text x=\"", number(label_width - 8), "\" y=\"", number(y + 15), "\" text-anchor=\"end\">");
        text(label);
        raw("</text>");
        if (error_width)
            raw("<rect class=\"error\" x=\"", number(label_width), "\" y=\"", number(y + 3),
                "\" width=\"", number(error_width), "\" height=\"16\"/>");
        // The warnings begin where the errors end, so the two read as one bar, and the total
        // stands 6 units after it.
        if (warning_width)
            raw("<rect class=\"warning\" x=\"", number(label_width + error_width), "\" y=\"",
                number(y + 3), "\" width=\"", number(warning_width), "\" height=\"16\"/>");
        raw("<text x=\"", number(label_width + error_width + warning_width + 6), "\" y=\"",
            number(y + 15), "\">", number(row.errors + row.warnings), "</text></g>\n");
        y += row_height;
    }
    raw("</svg>\n<figcaption>Each bar is one field's breaches (errors, then warnings), fields in "
        "record order.</figcaption>\n</figure>\n</section>\n");
}

// The value stands between angle brackets, which shows an empty value and blanks at its ends. A
// value that was cut ends in "..." inside the brackets, so it is not taken for the whole.
void Page::sample_line(const Sample& sample) {
    raw("<li>");
    if (several_runs()) raw("run ", number(sample.run + 1), ": ");
    raw(line_number(sample.line));
    raw(" ");
    text(sample.key.empty() ? std::string_view("(no key)") : std::string_view(sample.key));
    raw(" &lt;");
    text(sample.value);
    raw(sample.value_cut ? "...&gt;</li>" : "&gt;</li>");
}

// The row's id is the target of the links in record_table. Severity and count carry data-sort
// because their visible text, such as "Error (10)" or "1,234", does not sort as a number.
void Page::rule_row(const RuleRow& rule) {
    raw("<tr id=\"rule-", number(rule.rule), "\"><td class=\"rule mono\" data-label=\"Rule\">", rule_label(rule.rule),
        "</td><td class=\"field mono\" data-label=\"Field\">");
    text(field_label(rule.field, rule.name));
    raw("</td><td class=\"sev ", rule.severity >= 10 ? "sev-error" : "sev-warning", "\" data-sort=\"",
        number(rule.severity), "\">", severity_word(rule.severity), " (", number(rule.severity),
        ")</td><td class=\"count num\" data-label=\"Count\" data-sort=\"", number(rule.count), "\">", count(rule.count),
        "</td><td class=\"meaning\"><strong>");
    std::string_view short_text = rule_short_text(rule, texts_);
    if (short_text.empty()) raw("<span class=\"missing\">no short text</span>");
    else text(short_text);
    raw("</strong>");
    std::string_view long_text = rule_long_text(rule, texts_);
    if (!long_text.empty()) {
        raw("<p>");
        text(long_text);
        raw("</p>");
    }
    raw("</td><td class=\"lines\"><ol class=\"lines mono\">");
    // The lines come in three tiers: those shown at once, those kept but folded away, and those
    // only counted. If 5 are shown at once and 100 kept, a rule broken 1,000 times shows 5, folds
    // "95 more lines" and says "and 900 more".
    const std::size_t shown = std::min(rule.samples.size(), RULE_SAMPLES);
    for (std::size_t i = 0; i < shown; ++i) sample_line(rule.samples[i]);
    raw("</ol>");
    if (rule.samples.size() > shown) {
        raw("<details><summary>", counted(rule.samples.size() - shown, "more line", "more lines"),
            "</summary><ol class=\"lines mono\">");
        for (std::size_t i = shown; i < rule.samples.size(); ++i) sample_line(rule.samples[i]);
        raw("</ol></details>");
    }
    if (rule.count > rule.samples.size())
        raw("<p class=\"more\">and ", count(rule.count - rule.samples.size()),
            " more, not listed here: kavlo-report --records-csv lists every one</p>");
    raw("</td></tr>\n");
}

void Page::rule_table() {
    raw("<section id=\"rules\">\n<h2>Breaches per rule</h2>\n");
    // Returns before the table is opened, so its id is missing from such a page; the script tests
    // for that before it adds the filter.
    if (report_.rules().empty()) {
        raw("<p>No rule was broken.</p>\n</section>\n");
        return;
    }
    raw("<p class=\"note\">Most frequent first. Under each rule, the lines that broke it: line number, record key "
        "and value; the first ", number(RULE_SAMPLES), " are shown, and the next ones, up to ", count(RULE_LINES),
        " lines in all, open with a click.</p>\n");
    // The columns must keep the order of the cells in rule_row, as the script sorts by position.
    // "sortable" and "rule-table" are the names by which it finds the table.
    raw("<table class=\"rules sortable\" id=\"rule-table\">\n<thead><tr><th>Rule</th><th>Field</th>"
        "<th class=\"num\">Severity</th><th class=\"num\">Count</th><th>What it means</th>"
        "<th>Lines</th></tr></thead>\n<tbody>\n");
    // The rows are taken in the report's order, which is what the note above describes; nothing is
    // sorted here.
    for (const RuleRow& rule : report_.rules()) rule_row(rule);
    raw("</tbody>\n</table>\n</section>\n");
}

void Page::record_table() {
    raw("<section id=\"records\">\n<h2>Records with the most breaches</h2>\n");
    // The report has already chosen and ordered these records; the script can reorder them later
    // in the browser.
    const auto& records = report_.top_records();
    if (records.empty()) {
        raw("<p>No record has a breach.</p>\n</section>\n");
        return;
    }
    raw("<p class=\"note\">The first ", number(TOP_RECORDS),
        ", most breaches first; among equals, in line order.</p>\n");
    raw("<div class=\"wide\"><table class=\"records sortable\">\n<thead><tr>");
    if (several_runs()) raw("<th class=\"num\">Run</th>");
    raw("<th class=\"num\">Line</th><th>Key</th><th class=\"num\">Breaches</th><th>Rules</th></tr></thead>\n<tbody>\n");
    for (const RecordRow& record : records) {
        raw("<tr>");
        // Goes with the Run heading above under the same condition, so that a cell's index still
        // matches its heading when the script sorts.
        if (several_runs()) raw("<td class=\"num\">", number(record.run + 1), "</td>");
        raw("<td class=\"num mono\" data-sort=\"", number(record.line), "\">", line_number(record.line),
            "</td><td class=\"mono\">");
        text(record.key);
        raw("</td><td class=\"num\">", number(record.count), "</td><td class=\"mono\">");
        for (std::size_t i = 0; i < record.rules.size(); ++i) {
            // The number and its link are written in any case; the field's name follows only when
            // the rule is found.
            const RuleRow* rule = report_.find_rule(record.rules[i]);
            raw(i == 0 ? "" : ", ");
            raw("<a href=\"#rule-", number(record.rules[i]), "\">", rule_label(record.rules[i]), "</a>");
            if (rule) {
                raw(" ");
                text(rule->name);
            }
        }
        raw("</td></tr>\n");
    }
    raw("</tbody>\n</table></div>\n</section>\n");
}

void Page::footer() {
    raw("<footer>\n<p>Made by kavlo-report. ");
    // An empty source path means that no such file was loaded. The footer then says where the
    // texts on the page come from instead, so that a short or missing explanation can be
    // understood.
    if (texts_.short_source.empty()) raw("No 05046.bin was found: the short texts are those of the error lines. ");
    else {
        raw("Short texts from <code>");
        text(shown_name(texts_.short_source));
        raw("</code>. ");
    }
    if (texts_.long_source.empty()) raw("No 05046rl.csv was found: no long texts but the messages of -uc and -uf lines.");
    else {
        raw("Long texts from <code>");
        text(shown_name(texts_.long_source));
        raw("</code>.");
    }
    raw("</p>\n</footer>\n");
}

// Call order is page order. The verdict comes first, then the likely cause and the notices, as
// they tell how to read the counts and tables after them.
std::string Page::build() {
    head();
    verdict();
    first_aid();
    notices();
    raw("<section id=\"run\">\n<h2>The run</h2>\n");
    totals();
    for (std::size_t i = 0; i < report_.runs().size(); ++i) run_section(i, report_.runs()[i]);
    raw("</section>\n");
    field_chart();
    rule_table();
    record_table();
    footer();
    // The script stands after all the tables because it looks for them as soon as it runs. Nothing
    // may be written between the tags but SCRIPT itself, not even a line end: the hash in the
    // policy covers the whole content, and one character more would make the browser refuse it.
    raw("</main>\n<script>");
    raw(SCRIPT);
    raw("</script>\n</body>\n</html>\n");
    // Done once over the finished page, so the methods above need to write only "\n".
    return crlf(out_);
}

}  // namespace

// The kit's wording wins over the one found in the error lines. The result is a view of a string
// held by one of the arguments, so it must not outlive them.
std::string_view rule_short_text(const RuleRow& rule, const KitTexts& texts) {
    if (const std::string* text = texts.short_text(rule.rule)) return *text;
    return rule.short_text;
}

// The same choice for the long text, with the message of the error lines in second place. It can
// be empty, and rule_row then omits the paragraph.
std::string_view rule_long_text(const RuleRow& rule, const KitTexts& texts) {
    if (const std::string* text = texts.long_text(rule.rule)) return *text;
    return rule.message;
}

std::string page_script() { return SCRIPT; }

// The browser hashes the script as its parser sees it, with every CR LF read as LF,
// so the hash is of the script with LF line ends whatever the file holds.
std::string content_security_policy() {
    // Hashes the same constant that build() writes, so a change to the script needs no change
    // here. All else is refused by default: styles are allowed inline for the embedded sheet,
    // images only as data: for the icon, and a script only if its SHA-256 matches.
    std::string script = page_script();
    auto digest = sha256(script);
    return "default-src 'none'; style-src 'unsafe-inline'; img-src data:; script-src 'sha256-" +
           base64(digest.data(), digest.size()) + "'";
}

std::string make_page(const Report& report, const KitTexts& texts) { return Page(report, texts).build(); }

// One row for each rule, in the report's order. It writes CR LF itself and does not go through
// crlf(), which would double the CR. Names and texts pass through csv_column because they may hold
// commas or quotes; the numbers are written without grouping for the same reason.
std::string make_csv(const Report& report, const KitTexts& texts) {
    std::string out = "Rule,Field,Abbrev,Severity,Count,Short text\r\n";
    for (const RuleRow& rule : report.rules()) {
        out += number(rule.rule) + "," + number(rule.field) + "," + csv_column(rule.name) + "," +
               number(rule.severity) + "," + number(rule.count) + "," +
               csv_column(rule_short_text(rule, texts)) + "\r\n";
    }
    return out;
}

// ---- The records table

RecordsCsv::RecordsCsv(std::function<void(std::string_view)> write, const KitTexts& texts, bool with_run)
    : write_(std::move(write)), texts_(texts), with_run_(with_run) {
    // The heading goes into the buffer like a row, so a run without a breach still gets a file
    // with its heading. The Run column must be chosen here for good, since outcome() adds its cell
    // by the same flag.
    buffer_ = with_run_ ? "Run," : "";
    buffer_ += "Line,Record key,Field,Field name,Value,Rule,Severity,Short text\r\n";
}

// Writes what is left in the buffer. The function given for writing, and whatever it writes to,
// must therefore still exist when this object goes, and it must not throw, since an exception that
// leaves a destructor ends the program.
RecordsCsv::~RecordsCsv() { flush(); }

// Adds one row for a breach and passes over fields that were validated without one. The cells
// follow the order of the heading written by the constructor, and the run is counted from 1 as on
// the page.
void RecordsCsv::outcome(const Outcome& o) {
    if (!o.breach()) return;
    if (with_run_) buffer_ += number(run_ + 1) + ",";
    buffer_ += number(o.line) + ",";
    buffer_ += csv_column(o.key) + ",";
    buffer_ += number(o.field) + ",";
    buffer_ += csv_column(o.name) + ",";
    // Marks a cut value with the same "..." as the page does, so that it is not taken for the full
    // value.
    buffer_ += csv_column(o.value_cut ? std::string(o.value) + "..." : std::string(o.value)) + ",";
    buffer_ += number(o.rule) + ",";
    buffer_ += o.error() ? "Error," : "Warning,";
    // The same preference as in rule_short_text, the kit's text before the line's own, so both
    // outputs word a rule alike.
    const std::string* text = texts_.short_text(o.rule);
    buffer_ += csv_column(text ? std::string_view(*text) : o.short_text) + "\r\n";
    // Writes at 1 MiB (1,048,576 bytes), which keeps the memory bounded however many breaches
    // there are. The test comes after a finished row, so each piece handed over ends at a row's
    // end.
    if (buffer_.size() >= (1u << 20)) flush();
}

// An empty buffer is not handed on, so flushing twice, or in the destructor just after a flush,
// writes nothing extra.
void RecordsCsv::flush() {
    if (!buffer_.empty()) write_(buffer_);
    buffer_.clear();
}

}  // namespace kavlo::report
