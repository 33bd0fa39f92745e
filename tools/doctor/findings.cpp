// The findings a tally holds, worded once: what was found and where, what the program
// does with it, and what to do. The order is the order a person should deal with them:
// how the file was saved first, then its lines, then its values.
#include <algorithm>

#include "text.h"

namespace kavlo::doctor {

namespace {

// Any fix that says "see below" must also put the matching Remedy into f.remedies, because the
// steps shown below are taken from the remedies the findings list (remedies_of). A fix with the
// words and no remedy would point at nothing.
const char* const SAVE_AGAIN = "Save the file again as plain CSV (see below)";
// Being a const char*, like SAVE_AGAIN, it cannot be added to a string literal. That is why the
// code below wraps one side in std::string wherever neither operand of the first + is a string
// yet.
const char* const NO_REPAIR = "kavlo-kit repair leaves this as it is.";

// Turns the counts and samples of one tally into findings. The tally is read and never changed;
// each member function looks at its own part of it and appends to out, so the order of the calls
// is the order of the findings.
struct Words {
    // A reference, not a copy: the tally has to live as long as this object does.
    const Tally& t;
    std::vector<Finding> out;

    // The reference returned points into out, and the next add may move the vector's elements.
    // Finish one finding before adding another, as the functions below do by giving each finding a
    // block or a branch of its own.
    Finding& add(Kind kind, std::string title) {
        // The values follow the order of Finding's members: kind, note, title, details, effect,
        // fix, remedies. A member put into Finding has to be matched here. Note starts as false,
        // so a finding counts as a problem unless notes() changes that.
        out.push_back({kind, false, std::move(title), {}, {}, {}, {}});
        return out.back();
    }
    // One detail line per place kept, "line 7, EMPNAME: text", and the rest counted.
    static void places(Finding& f, const Sample& sample) {
        // A place without text gives its position alone, with no colon after it.
        for (const Place& p : sample.first) f.details.push_back(place_text(p) + (p.text.empty() ? "" : ": " + p.text));
        // A sample counts every occurrence but keeps the first few places. With 12 counted and 5
        // kept the line reads "and 7 more". The test also keeps the unsigned subtraction from
        // wrapping round.
        if (sample.count > sample.first.size())
            f.details.push_back("and " + count_text(sample.count - sample.first.size()) + " more");
    }
    // The same, each place's text a count of `unit`.
    static void counted_places(Finding& f, const Sample& sample, const char* unit) {
        // The unit is joined on directly, so it must begin with a space: the text 64 and the unit
        // " columns" give "64 columns".
        for (const Place& p : sample.first) f.details.push_back(place_text(p) + ": " + p.text + unit);
        if (sample.count > sample.first.size())
            f.details.push_back("and " + count_text(sample.count - sample.first.size()) + " more");
    }
    // UTF-8 characters and stray single bytes together. encoding() asks for it to learn whether
    // wide text could be written as plain ASCII.
    std::uint64_t non_ascii() const { return t.utf8_characters.count + t.single_bytes.count; }

    // Each of these adds nothing when the tally holds nothing for its subject, so findings_of can
    // call them all without testing first.
    void empty_file();
    void encoding();
    // The result has to reach column_count, which stays silent when another layout already
    // accounts for the odd counts.
    bool separator();
    void quoted_tab_values();
    void cr_line_ends();
    void long_lines();
    void quotes();
    void column_count(bool layout_explained);
    void header_row();
    void empty_rows();
    void characters();
    void lost_zeros();
    void duplicates();
    void notes();
};

void Words::empty_file() {
    // With a tally made from an error file, zero lines does not show that the data file was empty,
    // so nothing is said.
    if (t.from_error_file || t.lines != 0) return;
    Finding& f = add(Kind::empty_file, "The file is empty");
    f.effect = "kavlo-validate finds no record to check.";
    f.fix = "Export the data again.";
}

void Words::encoding() {
    // Tested before the mark alone, since UTF-16 and UTF-32 text may carry a mark as well. Such a
    // file is reported as wide_text with or without one, which leaves the UTF-8 mark, EF BB BF,
    // for the second branch.
    if (is_wide(t.encoding)) {
        const std::string name(encoding_name(t.encoding));
        Finding& f = add(Kind::wide_text, "The file is " + name + " text" +
                                              (has_mark(t.encoding) ? ", with a byte-order mark" : "") +
                                              ": more than one byte a character");
        // The four UTF-32 encodings are left out because the detail speaks of UTF-16 exports.
        if (t.encoding != Encoding::utf32le && t.encoding != Encoding::utf32be && t.encoding != Encoding::utf32le_bom &&
            t.encoding != Encoding::utf32be_bom)
            f.details.push_back("This is what \"Unicode text\" and \"UTF-16\" exports write.");
        // Without a mark the trouble is the zero byte in every ASCII character: A is 41 00 in
        // little-endian UTF-16 and 00 41 in big-endian.
        f.effect = has_mark(t.encoding)
                       ? "kavlo-validate reads one byte a character: it stops at line 1, position 1, with an illegal "
                         "character (the first byte of the mark)."
                       : "kavlo-validate reads one byte a character, and a zero byte ends a line's text for it: it "
                         "soon stops with Zero length line.";
        // Repair is offered when the whole text can become ASCII. One character above 0x7F, or
        // text that does not decode properly, is enough to switch to the other advice, since
        // repair then leaves the file untouched.
        if (non_ascii() == 0 && !t.invalid_wide_text) {
            f.fix = "Run kavlo-kit repair, which writes it as plain text (every character in it is ASCII); or "
                    "save the file again as plain CSV (see below).";
        } else {
            f.fix = std::string(SAVE_AGAIN) + ", once the characters that are not ASCII are replaced. kavlo-kit "
                                              "repair cannot write them as plain text, so it leaves the file as it is.";
        }
        // Set for both fixes, because both send the reader to the steps for saving as plain CSV.
        f.remedies = {Remedy::save_as_csv};
    } else if (has_mark(t.encoding)) {
        Finding& f = add(Kind::byte_order_mark, "A byte-order mark (UTF-8) before the first record");
        f.details.push_back("Three bytes, EF BB BF, that \"CSV UTF-8\" exports put first.");
        f.effect = "kavlo-validate reads them as illegal characters: it stops at line 1, position 1, with an "
                   "illegal character (the byte 0xEF).";
        f.fix = "Run kavlo-kit repair, which takes the mark off; or save the file again as plain CSV without a "
                "byte-order mark (see below).";
        f.remedies = {Remedy::save_as_csv};
    }
}

// Whether the lines look like another layout than the one the program is told to
// read; true when that explains the lines' column counts.
bool Words::separator() {
    // Gives each layout finding the save-as-CSV remedy to begin with. Branches whose cure is a
    // different switch, not a new export, clear it again so that no needless steps are shown.
    auto finding = [&](std::string title) -> Finding& {
        Finding& f = add(Kind::separator, std::move(title));
        f.remedies = {Remedy::save_as_csv};
        return f;
    };
    // The first branch that fits wins, so a file gets at most one separator finding. What the
    // tally worked out from whole lines comes before the weaker sign at the end, an error file's
    // lines of one field.
    if (t.layout == Layout::comma && t.separator == ';') {
        Finding& f = finding("The file is separated by semicolons, not commas");
        f.details.push_back(plural(t.semicolon_rows, "line has", "lines have") + " 65 columns at semicolons.");
        f.effect = "kavlo-validate reads a line without commas as one field: it stops at the first record with "
                   "Only 1 fields in Line n.";
        f.fix = std::string(SAVE_AGAIN) + ", with a comma as the field delimiter. " + NO_REPAIR;
    } else if (t.layout == Layout::comma && t.separator == '\t') {
        Finding& f = finding("The file is separated by tabs, not commas");
        f.details.push_back(plural(t.tab_rows, "line has", "lines have") + " 65 columns at tabs.");
        f.effect = "kavlo-validate takes a tab for an illegal character, even with -tt: it stops at the first tab.";
        f.fix = std::string(SAVE_AGAIN) + ", with a comma as the field delimiter. " + NO_REPAIR;
    } else if (t.layout == Layout::tab && t.tab_rows != 0) {
        // Reported even though -tt asked for tabs: the program rejects the tab character itself,
        // so the switch does not help and the cure is still a comma-separated file.
        Finding& f = finding("The file is tab-separated");
        f.details.push_back(plural(t.tab_rows, "line has", "lines have") + " 65 columns at tabs.");
        f.effect = "kavlo-validate takes a tab for an illegal character, even with -tt: it stops at the first tab "
                   "unless -y is given, and then reports every tab.";
        f.fix = std::string(SAVE_AGAIN) + ", with a comma as the field delimiter, and run kavlo-validate without "
                                          "-tt. " + NO_REPAIR;
    } else if (t.layout != Layout::comma && t.comma_rows > 0) {
        // Reached for -tt and -tf. Under -tt, lines with 65 columns at tabs have already been
        // caught by the branch above, so commas are considered when no such line exists.
        Finding& f = finding("The file looks comma-separated");
        f.details.push_back(plural(t.comma_rows, "line has", "lines have") + " 65 columns at commas.");
        f.effect = std::string("kavlo-validate was told to read ") +
                   (t.layout == Layout::fixed ? "fixed-length records (-tf)" : "tab-separated input (-tt)") + ".";
        f.fix = std::string("Run kavlo-validate (and kavlo-kit doctor) without ") +
                (t.layout == Layout::fixed ? "-tf" : "-tt") + ".";
        f.remedies.clear();
        // True silences column_count: its counts were taken against the wrong layout, such as
        // comma-separated lines measured against 292 characters, and would repeat the same mistake
        // as a second problem.
        return true;
    } else if (t.layout == Layout::comma && t.fixed_rows > 0 && t.fixed_rows * 2 >= t.records) {
        // At least half of the records must look fixed-length: 3 of 6 is enough (6 >= 6), 2 of 6
        // is not (4 < 6). The test for more than zero keeps a file without records out, where 0 >=
        // 0 would hold.
        Finding& f = finding("The file looks fixed-length");
        f.details.push_back(plural(t.fixed_rows, "line holds", "lines hold") +
                            " 292 characters or more and no separator.");
        f.effect = "kavlo-validate reads a line without commas as one field: it stops at the first record with "
                   "Only 1 fields in Line n.";
        f.fix = "Run kavlo-validate (and kavlo-kit doctor) with -tf.";
        f.remedies.clear();
        return true;
    } else if (t.structure_one_field.count != 0) {
        // The text begins with a small letter, for use inside a sentence. Here it opens the title,
        // so its first letter is made a capital in place.
        std::string lines = lines_text(t.structure_one_field);
        lines[0] = 'L';
        Finding& f = finding(lines + (t.structure_one_field.count == 1 ? " reads" : " read") + " as one field");
        f.details.push_back("The lines are separated by something else than commas (semicolons or tabs), or "
                            "the file is fixed-length.");
        f.effect = "kavlo-validate stops with Only 1 fields in Line n.";
        // Both cures are offered because a line read as one field does not show whether it holds
        // another separator or is a fixed-length record.
        f.fix = std::string(SAVE_AGAIN) + ", with a comma as the field delimiter; or run kavlo-validate with -tf "
                                          "if the file is fixed-length.";
    }
    // The semicolon, tab and one-field cases arrive here too, so column_count still words whatever
    // short or long lines the tally holds for them.
    return false;
}

void Words::quoted_tab_values() {
    if (t.quoted_tab_values.count == 0) return;
    Finding& f = add(Kind::quoted_tab_values, plural(t.quoted_tab_values.count, "value is", "values are") +
                                                  " in double quotes");
    // The values are listed because the program would compare them with the quotes included, so a
    // valid code in quotes no longer matches.
    places(f, t.quoted_tab_values);
    f.effect = "In tab-separated input quotes have no meaning: kavlo-validate reads them as part of the values.";
    f.fix = "Save as comma-separated CSV (see below). " + std::string(NO_REPAIR);
    f.remedies = {Remedy::save_as_csv};
}

void Words::cr_line_ends() {
    // A nonzero count promises at least one place in cr_lines, whose text is a decimal number.
    // Below, front() must not meet an empty list, and std::stoull throws on text that does not
    // start with a number.
    if (t.cr == 0) return;
    Finding& f = add(Kind::cr_line_ends, plural(t.cr, "line ends", "lines end") +
                                            " with a carriage return alone (CR), as old programs write");
    f.details.push_back(lines_text(t.cr_lines) + ".");
    if (t.crlf + t.lf != 0)
        f.details.push_back("The others end with " + std::string(t.crlf != 0 ? "CR LF" : "LF") +
                            (t.crlf != 0 && t.lf != 0 ? " or LF" : "") + ".");
    // The first such line is where the program stops. The place's text is the number of characters
    // before the CR, and positions count from 1, so a text of 300 gives position 301.
    const Place& first = t.cr_lines.first.front();
    f.effect = "kavlo-validate takes a CR alone for part of a line, not its end: it reads line " +
               std::to_string(first.line) + " and those after it as one line, and stops there with an illegal "
                                            "character (^M) at position " +
               std::to_string(std::stoull(first.text) + 1) + ".";
    f.fix = "Run kavlo-kit repair, which ends every line with CR LF; or save the file again as plain CSV (see below).";
    f.remedies = {Remedy::save_as_csv};
}

void Words::long_lines() {
    if (t.long_lines.count == 0) return;
    Finding& f = add(Kind::long_lines, plural(t.long_lines.count, "line is", "lines are") +
                                           " longer than 4,094 characters");
    // Each place's text is the line's length, shown as a number of characters.
    counted_places(f, t.long_lines, " characters");
    // A line of 5,000 characters is read as two pieces, 4,094 and 906, so the program's numbers
    // are one ahead for the lines that follow; one of 10,000 makes three pieces and puts them two
    // ahead.
    f.effect = "kavlo-validate reads a line in pieces of 4,094 characters and counts each piece as a line, so from "
               "there on its line numbers run ahead of these.";
    f.fix = "A record is a few hundred characters long: look for records joined into one line. " +
            std::string(NO_REPAIR);
}

void Words::quotes() {
    // Kept apart from other misplaced quotes because the cause is known and the cure differs: the
    // spreadsheet wrote correct CSV, but the program ends the value at the first quote of the pair
    // and then meets the second where a separator should stand.
    if (t.doubled_quotes.count != 0) {
        Finding& f = add(Kind::doubled_quotes, plural(t.doubled_quotes.count, "line has", "lines have") +
                                                   " a doubled quote (\"\") inside a quoted value");
        places(f, t.doubled_quotes);
        f.details.push_back("A spreadsheet writes a value that holds a double quote in quotes, with the quote "
                            "doubled: \"The \"\"Red\"\" Lion\".");
        f.effect = "kavlo-validate takes the first of the two for the end of the value: it stops at the first such "
                   "line with Illegal character (\") in Data File, which names no field.";
        f.fix = "Replace the double quotes inside values by single quotes, or take them out (Find & Replace), then "
                "save again. " + std::string(NO_REPAIR);
    }
    // Quotes followed by more text and quotes never closed make one finding, since they share
    // their effect and fix. The title gives the sum, and the details list the two samples one
    // after the other.
    const std::uint64_t wrong = t.misplaced_quotes.count + t.unclosed_quotes.count;
    if (wrong == 0) return;
    Finding& f = add(Kind::misplaced_quotes, plural(wrong, "quote stands", "quotes stand") +
                                                 (wrong == 1 ? " where kavlo-validate cannot read it"
                                                             : " where kavlo-validate cannot read them"));
    places(f, t.misplaced_quotes);
    // Written out here instead of through places(), so that a fixed phrase takes the place of the
    // sample's text. The line for the rest says "more quotes that do not close" to show which of
    // the two samples it counts.
    for (const Place& p : t.unclosed_quotes.first) f.details.push_back(place_text(p) + ": a quote that does not close");
    if (t.unclosed_quotes.count > t.unclosed_quotes.first.size())
        f.details.push_back("and " + count_text(t.unclosed_quotes.count - t.unclosed_quotes.first.size()) +
                            " more quotes that do not close");
    f.effect = "A quote opens a stretch in which kavlo-validate reads commas as text, and the quote that closes it "
               "must end the value: otherwise it stops with Illegal character (\"), or the line has too few fields.";
    f.fix = std::string("Take the quote out of the value, or put the whole value in quotes. A quote that does not "
                        "close is often a cell that holds a line break (Alt+Enter), which splits its record in two. ") +
            NO_REPAIR;
}

void Words::column_count(bool layout_explained) {
    // Set when separator() has already told the person to run with another switch.
    if (layout_explained) return;
    // Tab-separated input shares the wording for columns with comma-separated input; fixed-length
    // input alone is measured in characters.
    const bool fixed = t.layout == Layout::fixed;
    // An error file tells how many fields a short fixed-length line holds, not its length.
    const char* unit = fixed ? (t.from_error_file ? " full fields" : " characters") : " columns";
    // Short and long lines are separate findings of the same kind, and a file can have both, so
    // code that looks findings up by kind must expect two.
    if (t.fewer_columns.count != 0) {
        Finding& f = add(Kind::column_count,
                         plural(t.fewer_columns.count, "line has", "lines have") +
                             (fixed ? " fewer than 292 characters" : " fewer than 65 columns"));
        counted_places(f, t.fewer_columns, unit);
        f.effect = fixed ? "kavlo-validate stops at the first with Only n full field(s) in Line n, a data structure error."
                         : "kavlo-validate stops at the first with Only n fields in Line n, a data structure error.";
        f.fix = fixed ? "Pad each record to 292 characters (an editor may have cut the spaces at the end). "
                      : "Put back the columns those lines lack: a record has 65. ";
        // Each fix above ends with a space so that this sentence can follow it directly.
        f.fix += NO_REPAIR;
    }
    if (t.more_columns.count != 0) {
        Finding& f = add(Kind::column_count,
                         plural(t.more_columns.count, "line has", "lines have") +
                             (fixed ? " more than 292 characters" : " more than 65 columns"));
        counted_places(f, t.more_columns, unit);
        if (fixed) {
            f.effect = "kavlo-validate ignores every character after the 292nd.";
            f.fix = "Check that the records' fields stand in their columns (fields.md lists them). ";
        } else {
            // For example, an unquoted comma in the tenth value makes 66 columns: that value fills
            // columns 10 and 11, the old column 11 becomes 12, and so on, until the last field
            // holds the old 64th value, a comma and the old 65th.
            f.effect = "kavlo-validate reads the 65th column and all after it as SIC2007, which then fails its "
                       "rules. Most often a comma inside a value that is not in quotes has moved every later "
                       "field one column to the right.";
            f.fix = "Put values that hold a comma in double quotes (save with the string delimiter \"), or take "
                    "the comma out. ";
        }
        f.fix += "kavlo-kit repair does not split a line again.";
    }
}

void Words::header_row() {
    // A plain flag, not a sample, because a header can stand on the first line alone.
    if (!t.header_row) return;
    Finding& f = add(Kind::header_row, "The first line holds field names: a header row");
    f.effect = "kavlo-validate checks it as a record (line 1 then breaks about 62 rules), and every line number "
               "in its error file counts it.";
    f.fix = "Delete the first row before saving. " + std::string(NO_REPAIR);
}

void Words::empty_rows() {
    // Repair removes empty rows after the last record and leaves those between records. For none
    // at the end the sentence is NO_REPAIR, for one "removes the one after the last record", for
    // three "removes the 3". Both returns must be std::string, since the lambda's return type is
    // deduced from them.
    auto repair = [](std::uint64_t at_end) {
        if (at_end == 0) return std::string(NO_REPAIR);
        return "kavlo-kit repair removes the " + (at_end == 1 ? std::string("one") : count_text(at_end)) +
               " after the last record.";
    };
    // Empty lines and lines of spaces are counted together although the program treats them
    // differently, which is why the effect describes both.
    if (t.blank_lines.count != 0) {
        Finding& f = add(Kind::blank_lines, plural(t.blank_lines.count, "blank line", "blank lines"));
        f.details.push_back(lines_text(t.blank_lines) + ".");
        f.effect = "An empty line stops kavlo-validate with Zero length line, a data structure error, and the records "
                   "after it are not checked; a line of spaces is checked as a record of blank fields (65 errors).";
        f.fix = "Delete the blank lines. " + repair(t.trailing_blank_lines);
    }
    if (t.separator_rows.count != 0) {
        Finding& f = add(Kind::separator_rows, plural(t.separator_rows.count, "row holds", "rows hold") +
                                                   " only separators (,,,,)");
        f.details.push_back(lines_text(t.separator_rows) + ".");
        f.effect = "kavlo-validate checks each as a record of blank fields: 65 errors a row.";
        f.fix = "Delete those rows in the spreadsheet: select the rows below the last record and delete them "
                "(Calc: Sheet > Delete Rows; Excel: Home > Delete > Delete Sheet Rows), then save again. " +
                repair(t.trailing_separator_rows);
    }
}

void Words::characters() {
    auto fields = [&]() {
        std::string list;
        // The loop runs one step past the last field on purpose: slot FIELD_COUNT counts
        // characters in columns beyond the record. field_table has no entry for it, so the name is
        // chosen before the table is indexed. The result reads like "In EMPNAME (3), beyond the
        // last field (1)."
        for (unsigned k = 0; k <= FIELD_COUNT; ++k) {
            if (t.non_ascii_fields[k] == 0) continue;
            if (!list.empty()) list += ", ";
            list += (k == FIELD_COUNT ? std::string("beyond the last field") : std::string(field_table[k].name)) +
                    " (" + count_text(t.non_ascii_fields[k]) + ")";
        }
        return list.empty() ? list : "In " + list + ".";
    };
    // Left empty when no line count is known, so the title does not claim "on 0 lines". The one
    // count serves both findings below.
    const std::string lines = t.non_ascii_lines == 0 ? "" : ", on " + plural(t.non_ascii_lines, "line", "lines");
    const char* effect = "kavlo-validate accepts plain ASCII only: it stops at the first with an illegal character "
                         "at a byte position.";
    // The two escapes are the UTF-8 bytes of an e with an acute accent. A hex escape runs on for
    // as long as hex digits follow, so the space after it matters: joined to "by", the b would be
    // taken into the number.
    const std::string fix = "Replace each by its plain form (\xC3\xA9 by e, a curly quote by a straight one) with "
                            "Find & Replace, then save again. kavlo-kit repair never changes a letter.";
    if (t.utf8_characters.count != 0) {
        Finding& f = add(Kind::utf8_characters, plural(t.utf8_characters.count, "character is", "characters are") +
                                                    " not ASCII (UTF-8 text)" + lines);
        places(f, t.utf8_characters);
        if (!fields().empty()) f.details.push_back(fields());
        f.effect = effect;
        f.fix = fix;
    }
    if (t.single_bytes.count != 0) {
        Finding& f = add(Kind::single_byte_characters,
                         plural(t.single_bytes.count, "byte is", "bytes are") +
                             " above 0x7F and not UTF-8: likely Windows-1252 or Latin-1 text" + lines);
        places(f, t.single_bytes);
        // The field counts cover UTF-8 characters and single bytes together, so they are listed
        // once, under the first of the two findings that appears.
        if (t.utf8_characters.count == 0 && !fields().empty()) f.details.push_back(fields());
        f.effect = effect;
        f.fix = fix;
    }
    // Control characters are ASCII, so they have a sample of their own and do not enter the field
    // list above.
    if (t.controls.count != 0) {
        Finding& f = add(Kind::control_characters,
                         plural(t.controls.count, "control character", "control characters") + " inside lines");
        places(f, t.controls);
        f.effect = "kavlo-validate stops at the first with an illegal character.";
        f.fix = "Take them out of the values (a tab or another control character pasted into a cell), then save "
                "again. " + std::string(NO_REPAIR);
    }
}

void Words::lost_zeros() {
    // Here values counts every suspect value, marked those standing on lines whose RECID reads
    // 5046, and fields the fields with at least one suspect value.
    std::uint64_t values = 0, marked = 0;
    unsigned fields = 0;
    for (const ZeroTally& z : t.zeros) {
        values += z.values.count;
        marked += z.marked;
        // Adds 1 or 0, the comparison's result.
        fields += z.values.count != 0;
    }
    if (values == 0) return;
    const std::string where = plural(values, "value", "values") + " of " + plural(fields, "field", "fields");
    // A value that becomes valid once padded may still be a typing slip. RECID reading 5046
    // instead of 05046 is the evidence that a spreadsheet took the column for numbers, so the
    // title blames one only when such lines exist.
    Finding& f = add(Kind::lost_zeros, t.marked_lines != 0
                                           ? "Leading zeros lost in " + where +
                                                 ": a spreadsheet read these columns as numbers"
                                           : where + (values == 1 ? " is" : " are") +
                                                 " shorter than the field, and valid with leading zeros");
    for (unsigned k = 0; k < FIELD_COUNT; ++k) {
        const Sample& s = t.zeros[k].values;
        if (s.count == 0) continue;
        // Taking the first place is sound because fields with a count of zero were skipped and a
        // counted sample keeps at least one place.
        f.details.push_back(std::string(field_table[k].name) + ": " + plural(s.count, "value", "values") +
                            ", such as " + s.first.front().text + " (" + lines_text(s) + ")");
    }
    if (t.marked_lines != 0) {
        f.details.push_back("RECID reads 5046 on " + plural(t.marked_lines, "line", "lines") +
                            ": the mark of a spreadsheet that read it as a number.");
    } else {
        f.details.push_back("RECID keeps its leading zero, so these may be slips made by hand.");
    }
    f.effect = t.zeros[RECID].values.count != 0
                   ? "kavlo-validate reports each as an invalid value, RECID (rule 33548) on every such record, so "
                     "that a run soon stops at its error limit."
                   : "kavlo-validate reports each as an invalid value.";
    // The advice follows what repair will do. Of 40 values, 40 marked means repair restores all;
    // 35 marked means it restores 35 and leaves 5 to be checked; none marked means each is to be
    // typed back by hand.
    if (marked == values) {
        f.fix = "Import the file with every column as text and save it again (see below); or run kavlo-kit repair, "
                "which puts these zeros back.";
    } else if (marked != 0) {
        f.fix = "Import the file with every column as text and save it again (see below); kavlo-kit repair puts "
                "back the zeros of the " + plural(marked, "value", "values") +
                " on lines whose RECID reads 5046, and leaves the others, which may be slips made by hand.";
    } else {
        f.fix = "Check each value named and type its zeros back; kavlo-kit repair leaves them, since nothing shows "
                "that a spreadsheet took them away.";
    }
    // Slips made by hand are typed back, not imported again.
    if (marked != 0) f.remedies = {Remedy::import_as_text, Remedy::save_as_csv};
}

void Words::duplicates() {
    if (t.duplicates.count == 0) return;
    Finding& f = add(Kind::duplicate_key, plural(t.duplicates.count, "line repeats", "lines repeat") +
                                              " the LRNID of an earlier line");
    places(f, t.duplicates);
    // The program accepts these lines, yet the finding is not a note: a student entered twice is a
    // mistake in the data, so it counts among the problems.
    f.effect = "The collection's rules look at one record at a time, so kavlo-validate passes a student entered "
               "twice.";
    f.fix = "Keep one line per student: compare the lines named and delete the copies. " + std::string(NO_REPAIR);
}

void Words::notes() {
    // With any CR-alone line this note is dropped, because cr_line_ends has then already named the
    // other line ends and given a fix that makes them all alike.
    if (t.crlf != 0 && t.lf != 0 && t.cr == 0) {
        Finding& f = add(Kind::mixed_line_ends, "Line ends are mixed: " + plural(t.crlf, "line ends", "lines end") +
                                                    " with CR LF, " + count_text(t.lf) + " with LF alone");
        // Keeps the finding out of Diagnosis::problems(), which counts those that are not notes.
        f.note = true;
        f.effect = "Harmless: kavlo-validate reads both.";
        f.fix = "Nothing to do; kavlo-kit repair ends every line with CR LF.";
    }
    // Lines are numbered from 1, so the total printed in the title is also the last line's number.
    // A tally made from an error file is left out.
    if (t.final_line_end_missing && !t.from_error_file) {
        Finding& f = add(Kind::no_final_line_end, "The last line (line " + std::to_string(t.lines) +
                                                      ") has no line end");
        f.note = true;
        f.effect = "Harmless: kavlo-validate reads the last line all the same.";
        f.fix = "Nothing to do.";
    }
}

}  // namespace

// Runs every check over one finished tally. To place a new finding, put its call where a person
// should deal with it, since nothing sorts the list afterwards.
std::vector<Finding> findings_of(const Tally& tally) {
    Words w{tally, {}};
    w.empty_file();
    w.encoding();
    // Must come before column_count, which needs the answer. The calls between them do not depend
    // on it and stand where they do for the reading order.
    const bool layout_explained = w.separator();
    w.cr_line_ends();
    w.long_lines();
    w.quotes();
    w.quoted_tab_values();
    w.column_count(layout_explained);
    w.header_row();
    w.empty_rows();
    w.characters();
    w.lost_zeros();
    w.duplicates();
    w.notes();
    return w.out;
}

}  // namespace kavlo::doctor
