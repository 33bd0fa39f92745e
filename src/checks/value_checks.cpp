#include "checks/value_checks.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/words.h"

namespace kavlo {

namespace {

// Plain ASCII classes: a byte of 128 or more is in none of them, whatever the locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_alnum(char c) { return is_digit(c) || is_letter(c); }
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
std::uint32_t digit_value(char c) { return static_cast<std::uint32_t>(c - '0'); }

// The length test counts every "?" of the pattern, an escaped one or a final one
// included: "??" (one unit) therefore fits only the empty value, and a "?" at the
// end takes no character.
unsigned count_question_marks(std::string_view pattern) {
    unsigned marks = 0;
    for (char c : pattern)
        if (c == '?') ++marks;
    return marks;
}

bool unit_matches(std::string_view pattern, std::size_t& p, char c) {
    if (p >= pattern.size()) return false;
    switch (pattern[p++]) {
    case 'n': return is_digit(c);
    case 'C': return is_letter(c);
    case 'A': return is_alnum(c);
    case 'w': return is_space(c);
    case '?': return p < pattern.size() && pattern[p++] == c;
    default: return false;
    }
}

// The length test first; with the patterns in use it leaves one unit per value character.
bool matches(std::string_view pattern, std::string_view value) {
    if (value.size() + count_question_marks(pattern) != pattern.size()) return false;
    std::size_t p = 0;
    for (char c : value)
        if (!unit_matches(pattern, p, c)) return false;
    return true;
}

// The digits' number, held at limit + 1 once it passes limit so that no length of
// digits can wrap round into range.
std::uint64_t digits_value(std::string_view digits, std::uint64_t limit) {
    std::uint64_t n = 0;
    for (char c : digits) {
        n = n * 10 + digit_value(c);
        if (n > limit) return limit + 1;
    }
    return n;
}

std::size_t alnum_run(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && is_alnum(text[end])) ++end;
    return end - from;
}

// After the outward code: one white-space separator, a digit and two letters, then
// at most two more white-space characters.
// Written out rather than matched against the pattern "wnCCww", as it is asked of
// nearly every record; the separator and what follows the letters are white space,
// so the digit and letters are the only alphanumeric run.
bool inward_part_ok(std::string_view inward) {
    if (inward.size() < 4 || inward.size() > 6) return false;
    if (!is_space(inward[0]) || !is_digit(inward[1]) || !is_letter(inward[2]) || !is_letter(inward[3])) return false;
    for (std::size_t i = 4; i < inward.size(); ++i)
        if (!is_space(inward[i])) return false;
    return true;
}

constexpr std::string_view DATE_PATTERNS[] = {
    "nn?/nn?/nnnn", "n?/n?/nnnn", "n?/nn?/nnnn", "nn?/n?/nnnn",
    "nn?-nn?-nnnn", "n?-n?-nnnn", "n?-nn?-nnnn", "nn?-n?-nnnn", "nnnnnnnn",
};

bool is_date_shape(std::string_view value) {
    for (std::string_view pattern : DATE_PATTERNS)
        if (matches(pattern, value)) return true;
    return false;
}

// The shape is already known, so every part is one to four digits.
std::int32_t number_of(std::string_view digits) {
    return static_cast<std::int32_t>(digits_value(digits, 9999));
}

Date split_date(std::string_view value) {
    std::size_t first = value.find_first_of("/-");
    if (first == std::string_view::npos) {
        return {number_of(value.substr(0, 4)), number_of(value.substr(4, 2)),
                number_of(value.substr(6, 2))};
    }
    std::size_t second = value.find_first_of("/-", first + 1);
    return {number_of(value.substr(second + 1)),
            number_of(value.substr(first + 1, second - first - 1)),
            number_of(value.substr(0, first))};
}

std::int32_t days_in_month(std::int32_t year, std::int32_t month) {
    constexpr std::int32_t DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(static_cast<std::uint32_t>(year))) return 29;
    return DAYS[month - 1];
}

// 99/99/9999 stands for a date that is not known and is accepted as it is.
bool is_valid_date(const Date& d) {
    if (d.year < 1900 || d.year > 9999) return false;
    if (d.year == 9999 && d.month == 99 && d.day == 99) return true;
    if (d.month < 1 || d.month > 12) return false;
    return d.day >= 1 && d.day <= days_in_month(d.year, d.month);
}

}  // namespace

int match_pattern(std::string_view pattern, std::string_view value) {
    return matches(pattern, value) ? 1 : 0;
}

// A value of another length than the field's width never passes, however its
// digits read.
// The digits are checked and summed in one pass; past `high` the number is no longer
// made, so that no length of digits can wrap round into range.
int check_numeric_range(std::string_view value, std::uint32_t width, std::uint32_t low, std::uint32_t high) {
    if (value.size() != width || value.empty()) return 0;
    std::uint64_t n = 0;
    for (char c : value) {
        if (!is_digit(c)) return 0;
        if (n <= high) n = n * 10 + digit_value(c);
    }
    return n >= low && n <= high ? 1 : 0;
}

int check_free_text(std::string_view value) {
    if (value.empty() || value.size() > 60) return 0;
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 127) return 0;
    }
    return 1;
}

int check_postcode(std::string_view raw, const CodeSet& postcodes) {
    if (raw.size() > 8) return 0;
    std::size_t k = alnum_run(raw, 0);
    if (k < raw.size() && !inward_part_ok(raw.substr(k))) return 0;
    return postcodes.contains(raw.substr(0, k)) ? 1 : 0;
}

namespace {

using words::HIGH_BITS;
using words::ONES;
constexpr std::uint64_t LOW_BYTES_OF_PAIRS = 0x00FF00FF00FF00FFull;

// The high bit of each byte that is not a digit. The OR and the AND keep each byte's
// arithmetic inside it.
std::uint64_t non_digits(std::uint64_t w) {
    const std::uint64_t at_least_0 = (w | HIGH_BITS) - '0' * ONES;
    const std::uint64_t above_9 = (w & ~HIGH_BITS) + (0x80 - ('9' + 1)) * ONES;
    return (~at_least_0 | above_9 | w) & HIGH_BITS;
}

// Four digit values, one in each 16-bit lane, weighted by k0 to k3 and summed: the
// product's top lane gathers v0*k0 + v1*k1 + v2*k2 + v3*k3, and no lower lane's sum
// is big enough to carry into it.
std::uint32_t weighted(std::uint64_t lanes, std::uint64_t k0, std::uint64_t k1, std::uint64_t k2, std::uint64_t k3) {
    return static_cast<std::uint32_t>((lanes * (k3 | k2 << 16 | k1 << 32 | k0 << 48)) >> 48);
}

// An LRNID of 13 characters, a word at a time: the first eight and the last eight,
// which overlap. Two X may stand for the first two digits and count nothing; the
// first twelve are weighted 1, 3, 7, 9 in turn and the thirteenth makes the sum a
// multiple of 10.
int check_13_digits(const char* p) {
    const std::uint64_t first = words::load(p), last = words::load(p + 5);
    const std::uint64_t x_lanes = words::bytes_equal(first, 'X') & 0x8080;  // X at 1 or 2
    if (((non_digits(first) & ~x_lanes) | non_digits(last)) != 0) return 0;
    // Digit values; an X counts nothing.
    const std::uint64_t a = (first - '0' * ONES) & ~((x_lanes >> 7) * 0xFF);
    const std::uint64_t b = ((last - '0' * ONES) >> 24) & 0xFFFFFFFF;  // characters 9 to 12
    const std::uint32_t sum = weighted(a & LOW_BYTES_OF_PAIRS, 1, 7, 1, 7) + weighted(a >> 8 & LOW_BYTES_OF_PAIRS, 3, 9, 3, 9) +
                              weighted(b & LOW_BYTES_OF_PAIRS, 1, 7, 0, 0) + weighted(b >> 8 & LOW_BYTES_OF_PAIRS, 3, 9, 0, 0);
    const std::uint32_t r = sum % 10;
    return digit_value(p[12]) == (r == 0 ? 0 : 10 - r) ? 1 : 0;
}

}  // namespace

// A value of another length than the field's fails whatever it holds, and the
// field is 13 characters wide.
int check_lrnid_digit(std::string_view raw, std::uint32_t width) {
    if (raw.size() != width || raw.size() != 13) return 0;
    return check_13_digits(raw.data());
}

int parse_date(std::string_view value, Date* date) {
    if (!is_date_shape(value)) return 0;
    if (date) *date = {0, 0, 0};
    Date parsed = split_date(value);
    if (!is_valid_date(parsed)) return 0;
    if (date) *date = parsed;
    return 1;
}

DateText format_date(std::string_view value) {
    DateText out{};
    Date d;
    if (parse_date(value, &d))
        std::snprintf(out.text, sizeof out.text, "%02i/%02i/%04i", static_cast<int>(d.day),
                      static_cast<int>(d.month), static_cast<int>(d.year));
    return out;
}

int is_leap_year(std::uint32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

}  // namespace kavlo
