// Putting texts from error files and kits into the page, a spreadsheet file and
// messages. They come from the data file in the end, so nothing in them is trusted:
// markup is escaped, and bytes that are not printable text are shown as \xNN.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavlo::report {

// HTML text or attribute value: & < > " ' escaped; control bytes and bytes that are
// not part of valid UTF-8 become "\xNN", and characters that are invisible or would
// change how the text around them is shown (bidi controls, zero-width characters,
// line separators, C1 controls) their code point, "U+202E": each marked up as such
// outside attributes, and never applied.
void append_html(std::string& out, std::string_view text, bool attribute = false);
std::string html(std::string_view text);

// Whether a character is one that append_html shows by its code point.
bool shown_as_code_point(char32_t c);

// One column of a comma-separated line, quoted (quotes doubled) when it holds a
// comma, a quote, a line end or blanks at either end. A text that a spreadsheet
// would take for a formula (it begins with =, +, -, @, a tab or a CR) gets an
// apostrophe before it, which spreadsheets read as "this cell is text".
std::string csv_column(std::string_view text);

// For standard error: printable ASCII as is, other bytes as \xNN, at most `limit`
// characters of the text and "..." after a longer one.
std::string printable(std::string_view text, std::size_t limit);

// "%08lu", as the error files print line numbers.
std::string line_number(std::uint64_t line);

}  // namespace kavlo::report
