// Checks on the shape of a value, shared by the field rules. Each reads only what
// it is given.
#pragma once
#include <cstdint>
#include <string_view>

#include "refdata/code_set.h"

namespace kavlo {

struct Date {
    std::int32_t year;
    std::int32_t month;
    std::int32_t day;
};

// Pattern units: n digit, C letter, A letter or digit, w white space, ?c the
// character c itself. The value's length plus the pattern's question marks must be
// the pattern's length.
int match_pattern(std::string_view pattern, std::string_view value);
// The value is a number of exactly `width` digits from low to high.
int check_numeric_range(std::string_view value, std::uint32_t width, std::uint32_t low, std::uint32_t high);
// The value is 1 to 60 bytes from 32 to 127.
int check_free_text(std::string_view value);
// The raw text (a value at its declared width) is a postcode whose outward code is
// in the postcode list.
int check_postcode(std::string_view raw, const CodeSet& postcodes);
// The raw text (a value at its declared width of `width`) is a student identifier
// with a good check digit.
int check_lrnid_digit(std::string_view raw, std::uint32_t width);
// d/m/yyyy or d-m-yyyy (one or two digits for day and month) or yyyymmdd, from
// 1900 on; 99/99/9999 stands for an unknown date and is accepted.
int parse_date(std::string_view value, Date* date);

// A date as dd/mm/yyyy, or "" when it does not parse.
struct DateText {
    char text[16];
};
DateText format_date(std::string_view value);
int is_leap_year(std::uint32_t year);

}  // namespace kavlo
