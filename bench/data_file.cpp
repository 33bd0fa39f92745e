#include "data_file.h"

#include <cstdio>
#include <fstream>

#include "input/field_table.h"

namespace kavlo::bench {

namespace {

// The valid record of the unit tests' support code, one value per field in field
// order; kept in step with it by hand (a stale copy only makes more records faulty).
// LOCEMP, SOCTRAK, PROFSOCT and SIC2007 are replaced by the kit's codes in turn, and
// LRNID by one of the record's own.
const char* const template_values[FIELD_COUNT] = {
    "05046", "1234", "1234567890128", "1", "01", "2", "Analysing data", "XXXX", "LS2 9JT",
    "Analyst", "24230", "2", "1", "024000", "3", "1",
    "1", "0", "1", "X", "0", "X", "X", "X",            // CAREER1 to CAREER8
    "2", "1", "1", "0", "0", "0", "0", "0",            // JOBFND, PREVEMP, PREVCAT1 to 6
    "1", "XXXXX", "4001", "01", "0", "0", "0", "0", "0", "0", "0", "X", "X", "1",
    "1", "X", "X",                                     // TCHEMP, TEACHSCT, TEACHPHS
    "1", "1", "0", "0", "0", "0", "0", "1", "2",       // INTENT to NHSORG
    "0", "1", "0", "0",                                // CAREER9 to CAREER12
    "0", "Acme Analytics Ltd", "6201",
};

struct Fault {
    unsigned field;
    const char* value;
};

// Faults of the quarter mix, that survive both layouts (each value fits its field's
// width). METHOD 9 makes many fields of the record demand their X code, so that
// record reports errors in a cascade, as real faulty records often do.
const Fault faults[] = {
    {METHOD, "Z"},      {LRNID, "1234567890123"}, {EMPCIR, "99"},   {SALARY, "24K000"},
    {LOCEMP, "ZZ9 9ZZ"}, {MAKEDO, ""},            {RECID, "05047"}, {SIC2007, "ABCD"},
    {CAREER1, "7"},     {JOBTITLE, ""},           {METHOD, "9"},
};
constexpr std::uint64_t fault_count = sizeof faults / sizeof faults[0];

// Faults of the every-faulty mix: per field a value that is not a code of it and a
// blank. Either breaks the field's first rules (blank, or not a code of the list),
// which no other field's value can excuse; so a record breaks at least as many rules
// as it has faults. 41 fields, a prime, so that every stride below visits them all.
struct FieldFault {
    unsigned field;
    const char* wrong;
};
const FieldFault field_faults[] = {
    {RECID, "05047"},    {LRNID, "1234567890123"}, {METHOD, "Z"},      {EMPCIR, "ZZ"},
    {MODSTUDY, "Z"},     {MAKEDO, ""},             {SIC, "9999"},      {LOCEMP, "ZZ9 9ZZ"},
    {JOBTITLE, ""},      {SOCTRAK, "ZZZZZ"},       {EMPSIZE, "Z"},     {DURATION, "Z"},
    {SALARY, "24K000"},  {QUALREQ, "Z"},           {EMPIMP, "Z"},      {CAREER1, "7"},
    {CAREER2, "Z"},      {CAREER3, "Z"},           {CAREER4, "Z"},     {JOBFND, "Z"},
    {PREVEMP, "Z"},      {PREVCAT1, "Z"},          {PREVCAT2, "Z"},    {NATSTUDY, "Z"},
    {PROFSOCT, "ZZZZZ"}, {INSTPROV, "ZZZZ"},       {TYPEQUAL, "ZZ"},   {SECINT1, "Z"},
    {SECINT2, "Z"},      {FUNDSTDY, "Z"},          {TCHEMP, "Z"},      {TEACHSCT, "Z"},
    {INTENT, "Z"},       {EMPCRSE, "Z"},           {EMSPNS1, "Z"},     {APRJAN, "Z"},
    {NHSORG, "Z"},       {CAREER9, "Z"},           {CAREER10, "Z"},    {EMPNAME, ""},
    {SIC2007, "ABCD"},
};
constexpr std::uint64_t field_fault_count = sizeof field_faults / sizeof field_faults[0];
static_assert(field_fault_count == 41);

// Record k of the every-faulty mix: five to eight faults, from a place and with a
// stride that change with k; every third fault is the blank instead of the wrong code.
struct FaultPick {
    std::uint64_t index;
    bool blank;
};
// The choice repeats with k % 4, k % 41 (start), k / 4 % 40 (stride) and k % 3.
static_assert(FAULT_CYCLE % 4 == 0 && FAULT_CYCLE % 41 == 0 && FAULT_CYCLE % 160 == 0 && FAULT_CYCLE % 3 == 0);
std::vector<FaultPick> every_faults(std::uint64_t k) {
    std::uint64_t n = MIN_FAULTS + k % 4;
    std::uint64_t start = (k * 17) % field_fault_count;
    std::uint64_t stride = 1 + (k / 4) % (field_fault_count - 1);
    std::vector<FaultPick> picks;
    for (std::uint64_t j = 0; j < n; ++j)
        picks.push_back({(start + j * stride) % field_fault_count, (k + j) % 3 == 0});
    return picks;
}

// Every fourth record is faulty. Every tenth line of the comma layout has all its
// columns quoted, 24 lines in 25 of the quoted layout its text cells.
bool is_faulty(std::uint64_t k, Mix mix) { return mix == Mix::every || (mix == Mix::quarter && k % 4 == 3); }
enum class Quoting { none, every_column, text_cells };
Quoting quoting(std::uint64_t k, Layout layout, Mix mix) {
    if (layout == Layout::comma) return mix != Mix::every && k % 10 == 5 ? Quoting::every_column : Quoting::none;
    if (layout == Layout::quoted) return k % 25 == 12 ? Quoting::none : Quoting::text_cells;
    return Quoting::none;
}

// What a spreadsheet reads as a number: digits without a leading zero.
bool is_number_cell(const std::string& value) {
    return !value.empty() && value.find_first_not_of("0123456789") == std::string::npos &&
           (value[0] != '0' || value.size() == 1);
}

const std::string& nth(const std::vector<std::string>& codes, std::uint64_t k, const std::string& otherwise) {
    return codes.empty() ? otherwise : codes[k % codes.size()];
}

// A student identifier of twelve digits and the check digit of weights 1, 3, 7, 9.
std::string student_identifier(std::uint64_t k) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "1%011llu", static_cast<unsigned long long>(k % 100000000000ULL));
    static constexpr unsigned weights[12] = {1, 3, 7, 9, 1, 3, 7, 9, 1, 3, 7, 9};
    unsigned sum = 0;
    for (unsigned i = 0; i < 12; ++i) sum += weights[i] * static_cast<unsigned>(digits[i] - '0');
    return std::string(digits, 12) + static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::vector<std::string> record_values(std::uint64_t k, const KitCodes& kit, Mix mix) {
    std::vector<std::string> values(template_values, template_values + FIELD_COUNT);
    values[INSTID] = kit.institution;
    values[LRNID] = student_identifier(k);
    // Different strides, so that the lists are not walked in step.
    values[SOCTRAK] = nth(kit.occupations, k, values[SOCTRAK]);
    values[PROFSOCT] = nth(kit.study_occupations, k * 7 + 3, values[PROFSOCT]);
    values[SIC2007] = nth(kit.industries, k * 11 + 5, values[SIC2007]);
    if (!kit.outward_codes.empty()) values[LOCEMP] = nth(kit.outward_codes, k * 13 + 1, "") + " 9JT";
    if (mix == Mix::every) {
        for (const FaultPick& pick : every_faults(k)) {
            const FieldFault& fault = field_faults[pick.index];
            values[fault.field] = pick.blank ? "" : fault.wrong;
        }
    } else if (is_faulty(k, mix)) {
        const Fault& fault = faults[(k / 4) % fault_count];
        values[fault.field] = fault.value;
    }
    return values;
}

std::string join_comma(const std::vector<std::string>& values, Quoting quoting) {
    std::string line;
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        if (i) line += ',';
        const bool quoted = quoting == Quoting::every_column ||
                            (quoting == Quoting::text_cells && !values[i].empty() && !is_number_cell(values[i]));
        if (quoted) line += '"';
        line += values[i];
        if (quoted) line += '"';
    }
    return line;
}

std::string join_fixed(const std::vector<std::string>& values) {
    std::string line;
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        std::string value = values[i];
        value.resize(field_table[i].length, ' ');
        line += value;
    }
    return line;
}

std::string data_record(std::uint64_t k, Layout layout, const KitCodes& kit, Mix mix) {
    std::vector<std::string> values = record_values(k, kit, mix);
    return layout == Layout::fixed ? join_fixed(values) : join_comma(values, quoting(k, layout, mix));
}

// Column 2 of the lines of a list file whose column 1 is `field` (any when empty),
// X codes and codes with a comma or quote left out.
std::vector<std::string> list_codes(const std::string& path, const std::string& field) {
    std::vector<std::string> codes;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        std::size_t a = line.find(','), b = a == std::string::npos ? a : line.find(',', a + 1);
        if (b == std::string::npos) continue;
        if (!field.empty() && line.compare(0, a, field) != 0) continue;
        std::string code = line.substr(a + 1, b - a - 1);
        if (code.empty() || code.find_first_not_of('X') == std::string::npos) continue;
        if (code.find('"') != std::string::npos) continue;
        codes.push_back(code);
    }
    return codes;
}

}  // namespace

const char* layout_name(Layout layout) {
    return layout == Layout::comma ? "csv" : layout == Layout::quoted ? "quoted" : "fixed";
}
const char* mix_name(Mix mix) {
    return mix == Mix::quarter ? "quarter faulty" : mix == Mix::every ? "every record faulty" : "clean";
}

bool record_is_faulty(std::uint64_t k, Mix mix) { return is_faulty(k, mix); }

std::vector<unsigned> faulty_fields(std::uint64_t k) {
    std::vector<unsigned> fields;
    for (const FaultPick& pick : every_faults(k)) fields.push_back(field_faults[pick.index].field);
    return fields;
}

KitCodes read_kit_codes(const std::string& kit_dir) {
    KitCodes kit;
    std::string valid_entries = kit_dir + "/05046va.csv";
    for (const std::string& code : list_codes(valid_entries, "INSTID"))
        if (code.size() == 4) {
            kit.institution = code;
            break;
        }
    kit.occupations = list_codes(valid_entries, "SOCTRAK");
    kit.study_occupations = list_codes(valid_entries, "PROFSOCT");
    kit.industries = list_codes(valid_entries, "SIC2007");
    // LOCEMP holds at most eight characters: an outward code of at most four, a space
    // and the inward code. The rules take only letters and digits for the outward code.
    for (const std::string& code : list_codes(kit_dir + "/postcode.csv", ""))
        if (code.size() <= 4 && code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == std::string::npos)
            kit.outward_codes.push_back(code);
    return kit;
}

DataFileCounts write_data_file(const std::string& path, std::uint64_t records, Layout layout,
                               const KitCodes& kit, Mix mix) {
    DataFileCounts counts;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return counts;
    for (std::uint64_t k = 0; k < records; ++k) {
        std::string line = data_record(k, layout, kit, mix) + "\r\n";
        std::fwrite(line.data(), 1, line.size(), out);
        counts.bytes += line.size();
        counts.faulty += is_faulty(k, mix);
        counts.quoted += quoting(k, layout, mix) != Quoting::none;
    }
    counts.records = std::fclose(out) == 0 ? records : 0;
    return counts;
}

}  // namespace kavlo::bench
