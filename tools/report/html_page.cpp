#include "html_page.h"

#include <algorithm>
#include <cstdio>

#include "sha256.h"
#include "text.h"

namespace kavlo::report {

namespace {

// Every line of the outputs ends in CR LF; the parts are written with "\n" and
// turned at the end (no text from the data keeps a raw line end: it is escaped).
std::string crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string number(std::uint64_t n) { return std::to_string(n); }

std::string field_label(unsigned field, std::string_view name) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03u ", field);
    return digits + std::string(name);
}

std::string rule_label(std::uint32_t rule) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06u", rule);
    return digits;
}

const char* severity_word(std::uint32_t severity) { return severity >= 10 ? "Error" : "Warning"; }

constexpr const char* STYLE = R"css(
:root { --error: #b3261e; --warning: #b86e00; --ink: #1c1c1c; --muted: #5f6368; --line: #d9d9d9; --band: #f5f6f7; }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, Arial, sans-serif; color: var(--ink); background: #fff; }
header { background: #23395d; color: #fff; padding: 18px 28px; }
header h1 { margin: 0; font-size: 24px; font-weight: 600; }
header p { margin: 4px 0 0; opacity: .85; }
main { max-width: 1280px; margin: 0 auto; padding: 8px 28px 40px; }
h2 { font-size: 20px; margin: 32px 0 8px; border-bottom: 2px solid #23395d; padding-bottom: 4px; }
h3 { font-size: 16px; margin: 20px 0 6px; }
p.note { color: var(--muted); margin: 6px 0 12px; max-width: 60em; }
code, .mono { font-family: ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; font-size: 13px; }
.totals { display: flex; flex-wrap: wrap; gap: 12px; margin: 16px 0; padding: 0; }
.totals div { border: 1px solid var(--line); border-radius: 6px; padding: 10px 18px; min-width: 150px; background: var(--band); }
.totals dt { font-size: 13px; color: var(--muted); }
.totals dd { margin: 0; font-size: 26px; font-weight: 600; }
.totals .errors dd { color: var(--error); }
.totals .warnings dd { color: var(--warning); }
table { border-collapse: collapse; margin: 8px 0 16px; }
th, td { border: 1px solid var(--line); padding: 5px 8px; vertical-align: top; text-align: left; }
th { background: #e8ecf2; font-weight: 600; }
tbody tr:nth-child(even) { background: var(--band); }
td.num, th.num { text-align: right; font-variant-numeric: tabular-nums; }
table.facts th { width: 14em; }
table.rules td.long { max-width: 34em; }
table.rules td:nth-child(-n+3), table.records td:not(:last-child) { white-space: nowrap; }
.sev-error { color: var(--error); font-weight: 600; }
.sev-warning { color: var(--warning); font-weight: 600; }
ol.lines { margin: 0; padding-left: 0; list-style: none; max-height: 12.5em; overflow: auto; white-space: nowrap; }
.more { color: var(--muted); }
.byte { background: #fde7e4; color: var(--error); border-radius: 3px; padding: 0 2px; }
.missing { color: var(--muted); font-style: italic; }
figure { margin: 8px 0 16px; }
figcaption { color: var(--muted); font-size: 13px; }
svg.chart { width: 100%; max-width: 900px; height: auto; }
svg.chart text { font: 13px ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; fill: var(--ink); }
svg.chart .error { fill: var(--error); }
svg.chart .warning { fill: var(--warning); }
th button { all: inherit; cursor: pointer; padding: 0; border: 0; background: none; }
th[aria-sort="ascending"] button::after { content: " \25B2"; }
th[aria-sort="descending"] button::after { content: " \25BC"; }
#rule-filter { font: inherit; padding: 4px 8px; width: 24em; max-width: 100%; margin: 4px 0; }
footer { margin-top: 40px; color: var(--muted); font-size: 13px; }
@media print { header { background: none; color: var(--ink); } ol.lines { max-height: none; } #rule-filter { display: none; } }
)css";

// Sorting by a click on a column's heading, and a filter over the rule table. The
// page reads the same without it.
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

class Page {
public:
    explicit Page(const Report& report, const KitTexts& texts) : report_(report), texts_(texts) {}
    std::string build();

private:
    template <typename... Parts>
    void raw(const Parts&... parts) {
        (out_.append(std::string_view(parts)), ...);
    }
    void text(std::string_view s) { append_html(out_, s); }
    void attr(std::string_view s) { append_html(out_, s, true); }

    std::string run_title(const Run& run) const;
    void head();
    void totals();
    void run_section(std::size_t index, const Run& run);
    void structure_errors(const Run& run);
    void field_chart();
    void rule_table();
    void rule_row(const RuleRow& rule);
    void record_table();
    void footer();

    const Report& report_;
    const KitTexts& texts_;
    std::string out_;
};

std::string Page::run_title(const Run& run) const {
    std::string title;
    for (const InputFile& file : run.files) title += (title.empty() ? "" : " + ") + file.path;
    return title;
}

void Page::head() {
    std::string title;
    for (const Run& run : report_.runs()) title += (title.empty() ? "" : ", ") + run_title(run);
    raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    raw("<meta http-equiv=\"Content-Security-Policy\" content=\"");
    attr(content_security_policy());
    raw("\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    raw("<meta name=\"generator\" content=\"kavlo-report\">\n<title>Validation report: ");
    text(title);
    raw("</title>\n<link rel=\"icon\" href=\"data:,\">\n<style>");
    raw(STYLE);
    raw("</style>\n</head>\n<body>\n<header>\n<h1>Validation report</h1>\n<p>");
    text(title);
    raw("</p>\n</header>\n<main>\n");
}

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
        raw("<div class=\"");
        raw(tile.cls);
        raw("\"><dt>");
        raw(tile.label);
        raw("</dt><dd>");
        raw(number(tile.value));
        raw("</dd></div>\n");
    }
    raw("</dl>\n");
    raw("<p class=\"note\">The counts are those of the lines in the error file: every error "
        "is written, a warning only with -w9 or lower (and always in automated mode). With -v "
        "every validated field is written; the fields that passed are not counted as breaches. "
        "A record is reported when it has at least one breach.</p>\n");
}

void Page::run_section(std::size_t index, const Run& run) {
    if (report_.runs().size() > 1) {
        raw("<h3 id=\"run-", number(index + 1), "\">Run ", number(index + 1), ": ");
        text(run_title(run));
        raw("</h3>\n");
    }
    raw("<table class=\"facts\">\n<tbody>\n");
    for (const InputFile& file : run.files) {
        raw("<tr><th>Error file</th><td><code>");
        text(file.path);
        raw("</code>: ");
        text(format_name(file.format));
        raw(", ", number(file.lines), " lines</td></tr>\n");
    }
    auto fact = [&](const char* label, std::uint64_t value) {
        raw("<tr><th>");
        raw(label);
        raw("</th><td class=\"num\">", number(value), "</td></tr>\n");
    };
    fact("Records reported", run.records_reported);
    fact("Errors", run.errors);
    fact("Warnings", run.warnings);
    if (run.passes > 0) {
        fact("Records validated (-v)", run.records_validated);
        fact("Fields passed (-v)", run.passes);
    }
    fact("Data structure errors", run.structure_errors.size());
    raw("</tbody>\n</table>\n");

    if (run.no_errors_note) raw("<p class=\"note\">The errors file says: No errors in data.</p>\n");
    if (run.no_warnings_note) raw("<p class=\"note\">The warnings file says: No Warnings in data.</p>\n");
    if (run.warning_limit)
        raw("<p class=\"note sev-warning\">The warnings file stopped at its limit of ",
            number(*run.warning_limit),
            " warnings (the error limit, -e): later warnings are not in it, so the warning counts "
            "here can be lower than the run's. The summary file counts them all.</p>\n");
    for (const InputFile& file : run.files) {
        if (file.unknown_lines == 0) continue;
        raw("<p class=\"note sev-error\">", number(file.unknown_lines), " line(s) of <code>");
        text(file.path);
        raw("</code> match no error file format and were skipped: line");
        for (std::uint64_t line : file.unknown_first) raw(" ", number(line));
        if (file.unknown_lines > file.unknown_first.size()) raw(" and more");
        raw(".</p>\n");
    }
    structure_errors(run);
}

void Page::structure_errors(const Run& run) {
    if (run.structure_errors.empty()) return;
    raw("<table class=\"structure\">\n<thead><tr><th class=\"num\">Data line</th>"
        "<th>Data structure error</th></tr></thead>\n<tbody>\n");
    for (const StructureError& block : run.structure_errors) {
        raw("<tr><td class=\"num mono\">");
        if (block.data_line) raw(line_number(block.data_line));
        else raw("<span class=\"missing\">not given</span>");
        raw("</td><td>");
        std::string_view message = block.message;
        for (bool first = true; !message.empty() || first; first = false) {
            std::size_t end = message.find('\n');
            if (!first) raw("<br>");
            text(message.substr(0, end));
            message = end == std::string_view::npos ? std::string_view() : message.substr(end + 1);
        }
        raw("</td></tr>\n");
    }
    raw("</tbody>\n</table>\n");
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
    std::uint64_t most = 1;
    bool warnings = false;
    for (const auto& [number, row] : fields) {
        most = std::max(most, row.errors + row.warnings);
        warnings = warnings || row.warnings > 0;
    }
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
    for (const auto& [field, row] : fields) {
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

void Page::rule_row(const RuleRow& rule) {
    const bool several_runs = report_.runs().size() > 1;
    raw("<tr id=\"rule-", number(rule.rule), "\"><td class=\"mono\">", rule_label(rule.rule),
        "</td><td class=\"mono\">");
    text(field_label(rule.field, rule.name));
    raw("</td><td class=\"");
    raw(rule.severity >= 10 ? "sev-error" : "sev-warning");
    raw("\" data-sort=\"", number(rule.severity), "\">");
    raw(severity_word(rule.severity));
    raw(" (", number(rule.severity), ")</td><td class=\"num\">", number(rule.count), "</td><td>");
    std::string_view short_text = rule_short_text(rule, texts_);
    if (short_text.empty()) raw("<span class=\"missing\">none</span>");
    else text(short_text);
    raw("</td><td class=\"long\">");
    std::string_view long_text = rule_long_text(rule, texts_);
    if (long_text.empty()) raw("<span class=\"missing\">none</span>");
    else text(long_text);
    raw("</td><td><ol class=\"lines mono\">");
    for (const Sample& sample : rule.samples) {
        raw("<li>");
        if (several_runs) raw("run ", number(sample.run + 1), ": ");
        raw(line_number(sample.line));
        raw(" ");
        text(sample.key.empty() ? std::string_view("(no key)") : std::string_view(sample.key));
        raw(" &lt;");
        text(sample.value);
        raw(sample.value_cut ? "...&gt;</li>" : "&gt;</li>");
    }
    if (rule.count > rule.samples.size())
        raw("<li class=\"more\">and ", number(rule.count - rule.samples.size()), " more</li>");
    raw("</ol></td></tr>\n");
}

void Page::rule_table() {
    raw("<section id=\"rules\">\n<h2>Breaches per rule</h2>\n");
    if (report_.rules().empty()) {
        raw("<p>No rule was broken.</p>\n</section>\n");
        return;
    }
    raw("<p class=\"note\">Most frequent first. The lines are the first ", number(RULE_SAMPLES),
        " records that broke the rule: line number, record key and value.</p>\n");
    raw("<table class=\"rules sortable\" id=\"rule-table\">\n<thead><tr><th>Rule</th><th>Field</th>"
        "<th class=\"num\">Severity</th><th class=\"num\">Count</th><th>Short text</th>"
        "<th>Long text</th><th>First lines</th></tr></thead>\n<tbody>\n");
    for (const RuleRow& rule : report_.rules()) rule_row(rule);
    raw("</tbody>\n</table>\n</section>\n");
}

void Page::record_table() {
    raw("<section id=\"records\">\n<h2>Records with the most breaches</h2>\n");
    const auto& records = report_.top_records();
    if (records.empty()) {
        raw("<p>No record has a breach.</p>\n</section>\n");
        return;
    }
    const bool several_runs = report_.runs().size() > 1;
    raw("<p class=\"note\">The first ", number(TOP_RECORDS),
        ", most breaches first; among equals, in line order.</p>\n");
    raw("<table class=\"records sortable\">\n<thead><tr>");
    if (several_runs) raw("<th class=\"num\">Run</th>");
    raw("<th class=\"num\">Line</th><th>Key</th><th class=\"num\">Breaches</th><th>Rules</th></tr></thead>\n<tbody>\n");
    for (const RecordRow& record : records) {
        raw("<tr>");
        if (several_runs) raw("<td class=\"num\">", number(record.run + 1), "</td>");
        raw("<td class=\"num mono\" data-sort=\"", number(record.line), "\">", line_number(record.line),
            "</td><td class=\"mono\">");
        text(record.key);
        raw("</td><td class=\"num\">", number(record.count), "</td><td class=\"mono\">");
        for (std::size_t i = 0; i < record.rules.size(); ++i) {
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
    raw("</tbody>\n</table>\n</section>\n");
}

void Page::footer() {
    raw("<footer>\n<p>Made by kavlo-report. ");
    if (texts_.short_source.empty()) raw("No 05046.bin was found: the short texts are those of the error lines. ");
    else {
        raw("Short texts from <code>");
        text(texts_.short_source.string());
        raw("</code>. ");
    }
    if (texts_.long_source.empty()) raw("No 05046rl.csv was found: no long texts but the messages of -uc and -uf lines.");
    else {
        raw("Long texts from <code>");
        text(texts_.long_source.string());
        raw("</code>.");
    }
    raw("</p>\n</footer>\n");
}

std::string Page::build() {
    head();
    raw("<section id=\"run\">\n<h2>The run</h2>\n");
    totals();
    for (std::size_t i = 0; i < report_.runs().size(); ++i) run_section(i, report_.runs()[i]);
    raw("</section>\n");
    field_chart();
    rule_table();
    record_table();
    footer();
    raw("</main>\n<script>");
    raw(SCRIPT);
    raw("</script>\n</body>\n</html>\n");
    return crlf(out_);
}

}  // namespace

std::string_view rule_short_text(const RuleRow& rule, const KitTexts& texts) {
    if (const std::string* text = texts.short_text(rule.rule)) return *text;
    return rule.short_text;
}

std::string_view rule_long_text(const RuleRow& rule, const KitTexts& texts) {
    if (const std::string* text = texts.long_text(rule.rule)) return *text;
    return rule.message;
}

std::string page_script() { return SCRIPT; }

// The browser hashes the script as its parser sees it, with every CR LF read as LF,
// so the hash is of the script with LF line ends whatever the file holds.
std::string content_security_policy() {
    std::string script = page_script();
    auto digest = sha256(script);
    return "default-src 'none'; style-src 'unsafe-inline'; img-src data:; script-src 'sha256-" +
           base64(digest.data(), digest.size()) + "'";
}

std::string make_page(const Report& report, const KitTexts& texts) { return Page(report, texts).build(); }

std::string make_csv(const Report& report, const KitTexts& texts) {
    std::string out = "Rule,Field,Abbrev,Severity,Count,Short text\r\n";
    for (const RuleRow& rule : report.rules()) {
        out += number(rule.rule) + "," + number(rule.field) + "," + csv_column(rule.name) + "," +
               number(rule.severity) + "," + number(rule.count) + "," +
               csv_column(rule_short_text(rule, texts)) + "\r\n";
    }
    return out;
}

}  // namespace kavlo::report
