// Putting texts from error files and kits into the page, a spreadsheet file and
// messages. They come from the data file in the end, so nothing in them is trusted:
// markup is escaped, and bytes that are not printable text are shown as \xNN.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavlo::report {

// HTML text or attribute value: & < > " ' escaped; control bytes and bytes that are
// not part of valid UTF-8 become "\xNN" (marked up as such outside attributes).
void append_html(std::string& out, std::string_view text, bool attribute = false);
std::string html(std::string_view text);

// One column of a comma-separated line, quoted (quotes doubled) when it holds a
// comma, a quote, a line end or blanks at either end.
std::string csv_column(std::string_view text);

// For standard error: printable ASCII as is, other bytes as \xNN, at most `limit`
// characters of the text and "..." after a longer one.
std::string printable(std::string_view text, std::size_t limit);

// "%08lu", as the error files print line numbers.
std::string line_number(std::uint64_t line);

}  // namespace kavlo::report
