// Checks on the shape of a value, shared by the field rules.
#pragma once
#include <cstdint>

namespace kavlo {

struct Date {
    std::int32_t year;
    std::int32_t month;
    std::int32_t day;
};

// Pattern units: n digit, C letter, A letter or digit, w white space, ?c the
// character c itself. The value's length plus the pattern's question marks must be
// the pattern's length.
int match_pattern(const char* pattern, const char* value);
// The field's value is a full-width number from low to high.
int check_numeric_range(unsigned field_index, std::uint32_t low, std::uint32_t high);
// The value of the field under validation is 1 to 60 bytes from 32 to 127.
int check_free_text();
// The raw text of the field under validation is a postcode with a listed outward code.
int check_postcode();
// The raw text of the field under validation is a student identifier with a good check digit.
int check_lrnid_digit();
// d/m/yyyy or d-m-yyyy (one or two digits for day and month) or yyyymmdd, from
// 1900 on; 99/99/9999 stands for an unknown date and is accepted.
int parse_date(unsigned field_index, Date* date);
// The date as dd/mm/yyyy, or "" when it does not parse; the next call overwrites it.
const char* format_date(unsigned field_index);
int is_leap_year(std::uint32_t year);

}  // namespace kavlo
