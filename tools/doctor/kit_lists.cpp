// The kit's valid-entry lists, and what makes a short value restorable: the facts
// about each field come from the program's own field table, lists and checks.
#include <cctype>
#include <cstring>

#include "checks/value_checks.h"
#include "common/line_reader.h"
#include "input/line.h"
#include "run/version.h"
#include "tally.h"

namespace kavlo::doctor {

bool KitLists::load(const std::filesystem::path& dir) {
    for (auto& codes : codes_) codes.clear();
    loaded_ = false;
    LineReader reader;
    if (!reader.open((dir / "05046va.csv").string())) return false;
    char line[LINE_BUFFER_SIZE];
    FieldSpan columns[3];
    while (reader.read_line(line, MAX_READ_CHARS)) {
        if (split_csv(line, reader.stored_length(), columns, 3) != 3) continue;
        std::string_view name(line + columns[0].offset, columns[0].length);
        unsigned field = field_index_by_name(name);
        // Names that no field has go to RECID in the program; RECID reads no list.
        if (field == RECID) continue;
        codes_[field].emplace(line + columns[1].offset, columns[1].length);
    }
    loaded_ = !reader.failed();
    return loaded_;
}

bool KitLists::listed(unsigned field, std::string_view code) const {
    auto in = [&](unsigned f) { return codes_[f].count(std::string(code)) != 0; };
    return in(field) || (field == INSTPROV && in(INSTID));
}

namespace {

// How a value of a field is judged valid, for the fields whose values are codes of
// digits as wide as the field. Free text and SIC (always XXXX) are never padded.
enum class Judge { none, kit_number, student_id, six_digits, list };

Judge judge_of(unsigned field) {
    switch (field) {
    case RECID: return Judge::kit_number;
    case LRNID: return Judge::student_id;
    case SALARY: return Judge::six_digits;
    case MAKEDO: case SIC: case JOBTITLE: case EMPNAME: return Judge::none;
    default: return Judge::list;
    }
}

bool digits_only(std::string_view value) {
    for (char c : value)
        if (c < '0' || c > '9') return false;
    return !value.empty();
}

bool valid(Judge judge, unsigned field, std::string_view code, const KitLists* kit) {
    switch (judge) {
    case Judge::kit_number: return code == KIT_NUMBER;
    case Judge::student_id:
        return check_lrnid_digit(code, field_table[field].length) && code.find_first_not_of('0') != code.npos;
    case Judge::six_digits: return check_numeric_range(code, field_table[field].length, 0, 999999);
    case Judge::list: return kit != nullptr && kit->listed(field, code);
    case Judge::none: break;
    }
    return false;
}

}  // namespace

bool may_restore(unsigned field, const KitLists* kit) {
    if (field_table[field].length < 2) return false;
    Judge judge = judge_of(field);
    if (judge == Judge::list) return kit != nullptr && kit->has_list(field);
    return judge != Judge::none;
}

std::optional<std::string> restorable(unsigned field, std::string_view value, const KitLists* kit) {
    const std::size_t width = field_table[field].length;
    if (value.size() >= width || !digits_only(value) || !may_restore(field, kit)) return std::nullopt;
    Judge judge = judge_of(field);
    if (valid(judge, field, value, kit)) return std::nullopt;
    std::string padded = std::string(width - value.size(), '0').append(value);
    if (!valid(judge, field, padded, kit)) return std::nullopt;
    return padded;
}

bool is_spreadsheet_mark(std::string_view recid) {
    std::string_view kit = KIT_NUMBER;
    return recid.size() < kit.size() && recid == kit.substr(kit.find_first_not_of('0'));
}

bool is_field_name(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '"')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '"')) text.remove_suffix(1);
    for (const FLD& field : field_table) {
        std::string_view name = field.name;
        if (name.size() != text.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(text[i])) == name[i];
        if (same) return true;
    }
    return false;
}

}  // namespace kavlo::doctor
