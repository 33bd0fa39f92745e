// The doctor's console text.
#include <algorithm>

#include "text.h"

namespace kavlo::doctor {

namespace {

// A short name of each kind, for the summary.
const char* kind_name(Kind kind) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a kind added without a name; the empty string after the switch is reached only by a value
    // outside those listed.
    switch (kind) {
    case Kind::empty_file: return "an empty file";
    case Kind::byte_order_mark: return "a byte-order mark";
    case Kind::wide_text: return "UTF-16 or UTF-32 text";
    case Kind::utf8_characters: return "characters that are not ASCII";
    case Kind::single_byte_characters: return "bytes above 0x7F";
    case Kind::control_characters: return "control characters";
    case Kind::cr_line_ends: return "CR line ends";
    case Kind::mixed_line_ends: return "mixed line ends";
    case Kind::no_final_line_end: return "no line end at the end";
    case Kind::blank_lines: return "blank lines";
    case Kind::separator_rows: return "rows of separators";
    case Kind::separator: return "the separator";
    case Kind::column_count: return "column counts";
    case Kind::long_lines: return "long lines";
    case Kind::header_row: return "a header row";
    case Kind::duplicate_key: return "a repeated LRNID";
    case Kind::doubled_quotes: return "doubled quotes";
    case Kind::misplaced_quotes: return "misplaced quotes";
    case Kind::quoted_tab_values: return "quoted values";
    case Kind::lost_zeros: return "lost leading zeros";
    }
    return "";
}

// The label's width sets the indent of all that follows it, so text lines up under the title
// whatever the number: "9. " indents by three spaces and "12. " by four, with wrapped details two
// further in, past their dash.
void finding_text(std::string& out, const Finding& f, const std::string& label) {
    wrap(out, f.title, label, std::string(label.size(), ' '));
    const std::string indent(label.size(), ' ');
    for (const std::string& detail : f.details) wrap(out, detail, indent + "- ", indent + "  ");
    if (!f.effect.empty()) wrap(out, f.effect, indent, indent);
    if (!f.fix.empty()) wrap(out, "Fix: " + f.fix, indent, indent);
}

}  // namespace

std::string summary_line(const Diagnosis& d, std::string_view file_name) {
    std::string text = "kavlo-kit doctor: " + std::string(file_name) + ": ";
    const unsigned problems = d.problems();
    // Relies on problems() counting just the findings that are not notes; a larger count would
    // make this unsigned difference wrap round.
    const std::size_t notes = d.findings.size() - problems;
    if (problems == 0) {
        text += "nothing found";
    } else {
        std::vector<Kind> named;
        for (const Finding& f : d.findings) {
            // A kind is named once, at its first finding, while the number in front counts them
            // all: two findings of blank lines and one of long lines give "3 problems: blank
            // lines, long lines". An empty list marks the first name, which is why the kind is
            // pushed only after the text is added.
            if (f.note || std::find(named.begin(), named.end(), f.kind) != named.end()) continue;
            text += (named.empty() ? plural(problems, "problem", "problems") + ": " : std::string(", ")) +
                    kind_name(f.kind);
            named.push_back(f.kind);
        }
    }
    if (notes != 0) text += ", " + plural(notes, "note", "notes");
    return text;
}

std::string render_text(const Diagnosis& d, std::string_view file_name, const std::vector<std::string>& remarks) {
    std::string out = "kavlo-kit doctor: " + std::string(file_name) + ", " + plural(d.lines, "line", "lines") +
                      ", read as " + d.read_as;
    // A file of no lines gets no word on line ends, since there was no line to end.
    if (d.line_ends == "none") out += d.lines != 0 ? ", no line end" : "";
    else out += ", line ends " + d.line_ends;
    out += "\n";
    for (const std::string& remark : remarks) wrap(out, remark, "", "");
    // Problems are numbered from 1 in a pass of their own and notes follow in a second one, so a
    // note lying between two problems leaves no gap in the numbers.
    unsigned number = 0;
    for (const Finding& f : d.findings) {
        if (f.note) continue;
        out += "\n";
        finding_text(out, f, std::to_string(++number) + ". ");
    }
    for (const Finding& f : d.findings) {
        if (!f.note) continue;
        out += "\n";
        finding_text(out, f, "Note: ");
    }
    for (Remedy r : remedies_of(d.findings)) {
        const RemedySteps steps = remedy_steps(r);
        out += "\n" + steps.title + "\n";
        wrap(out, steps.calc, "  LibreOffice Calc: ", "    ");
        wrap(out, steps.excel, "  Excel: ", "    ");
    }
    out.append("\n").append(summary_line(d, file_name)).append("\n");
    return out;
}

}  // namespace kavlo::doctor
