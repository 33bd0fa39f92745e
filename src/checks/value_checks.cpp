#include "checks/value_checks.h"

namespace kavlo {

int match_pattern(const char*, const char*) { return 0; }
int check_numeric_range(unsigned, std::uint32_t, std::uint32_t) { return 0; }
int check_free_text() { return 0; }
int check_postcode() { return 0; }
int check_lrnid_digit() { return 0; }
int parse_date(unsigned, Date*) { return 0; }
const char* format_date(unsigned) { return ""; }
int is_leap_year(std::uint32_t) { return 0; }

}  // namespace kavlo
