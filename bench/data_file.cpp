#include "data_file.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "input/field_table.h"

namespace kavlo::bench {

namespace {

// The valid record of the unit tests' support code, one value per field in field
// order; kept in step with it by hand (a stale copy only makes more records faulty).
// LOCEMP differs: LS2 is an outward postcode of the fixture and the sample kit both.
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

// Faults that survive both layouts (each value fits its field's width). METHOD 9
// makes many fields of the record demand their X code, so that record reports
// errors in a cascade, as real faulty records often do.
const Fault faults[] = {
    {METHOD, "Z"},      {LRNID, "1234567890123"}, {EMPCIR, "99"},   {SALARY, "24K000"},
    {LOCEMP, "ZZ9 9ZZ"}, {MAKEDO, ""},            {RECID, "05047"}, {SIC2007, "ABCD"},
    {CAREER1, "7"},     {JOBTITLE, ""},           {METHOD, "9"},
};
constexpr std::uint64_t fault_count = sizeof faults / sizeof faults[0];

// Every fourth record is faulty; every tenth (comma-separated) has its columns quoted.
bool is_faulty(std::uint64_t k) { return k % 4 == 3; }
bool is_quoted(std::uint64_t k, Layout layout) { return layout == Layout::comma && k % 10 == 5; }

std::vector<std::string> record_values(std::uint64_t k, const std::string& institution) {
    std::vector<std::string> values(template_values, template_values + FIELD_COUNT);
    values[INSTID] = institution;
    if (is_faulty(k)) {
        const Fault& fault = faults[(k / 4) % fault_count];
        values[fault.field] = fault.value;
    }
    return values;
}

std::string join_comma(const std::vector<std::string>& values, bool quoted) {
    std::string line;
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        if (i) line += ',';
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

std::string data_record(std::uint64_t k, Layout layout, const std::string& institution) {
    std::vector<std::string> values = record_values(k, institution);
    return layout == Layout::fixed ? join_fixed(values) : join_comma(values, is_quoted(k, layout));
}

}  // namespace

const char* layout_name(Layout layout) { return layout == Layout::comma ? "csv" : "fixed"; }

DataFileCounts write_data_file(const std::string& path, std::uint64_t records, Layout layout,
                               const std::string& institution) {
    DataFileCounts counts;
    reset_field_table();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return counts;
    for (std::uint64_t k = 0; k < records; ++k) {
        std::string line = data_record(k, layout, institution) + "\r\n";
        std::fwrite(line.data(), 1, line.size(), out);
        counts.bytes += line.size();
        counts.faulty += is_faulty(k);
        counts.quoted += is_quoted(k, layout);
    }
    counts.records = std::fclose(out) == 0 ? records : 0;
    return counts;
}

std::string kit_institution(const std::string& valid_entries_path) {
    std::ifstream in(valid_entries_path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("INSTID,", 0) != 0) continue;
        std::string code = line.substr(7, line.find(',', 7) - 7);
        if (code.size() == 4) return code;
    }
    return "";
}

}  // namespace kavlo::bench
