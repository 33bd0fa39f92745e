// The benchmark's data files: copies of one record that passes every rule with the
// kits of the benchmark, its codes of the long lists (occupations, industries,
// postcodes) taken in turn from the kit the file is for, with faulty variants mixed
// in at fixed intervals, so that every run over a file does the same work.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kavlo::bench {

// comma: comma-separated, every tenth line with all its columns quoted. quoted:
// comma-separated as a spreadsheet exports it, every text cell quoted (a cell is text
// unless it is digits without a leading zero: "05046","1234","X",...), 24 lines in 25.
// fixed: fixed-length.
enum class Layout { comma, quoted, fixed };

// quarter: every fourth record faulty (one wrong value). every: each record breaks at
// least five rules, errors all, in fields that change from record to record. clean:
// no record faulty.
enum class Mix { quarter, every, clean };

struct DataFileCounts {
    std::uint64_t records = 0;
    std::uint64_t faulty = 0;
    std::uint64_t quoted = 0;
    std::uint64_t bytes = 0;
};

// The codes of a kit that the records use: its first institution and the codes of
// its long lists (X codes left out). An empty list leaves the template's code.
struct KitCodes {
    std::string institution;  // empty when the kit lists none
    std::vector<std::string> occupations;        // SOCTRAK
    std::vector<std::string> study_occupations;  // PROFSOCT
    std::vector<std::string> industries;         // SIC2007
    std::vector<std::string> outward_codes;      // postcode.csv, those LOCEMP can carry
};

// Reads a kit directory's 05046va.csv and postcode.csv; what is missing stays empty.
KitCodes read_kit_codes(const std::string& kit_dir);

// Writes `records` lines ending in CR LF; returns what it wrote (records 0 when the
// file cannot be written). Resets the field table, whose declared widths lay out
// the fixed-length records. Record k is the same in every file of the same kit,
// layout and mix, whatever the number of records.
DataFileCounts write_data_file(const std::string& path, std::uint64_t records, Layout layout,
                               const KitCodes& kit, Mix mix = Mix::quarter);

// Whether record k (0-based) of a file of the mix is one of its faulty records.
bool record_is_faulty(std::uint64_t k, Mix mix);

// For the every-faulty mix: the fields of record k (0-based) that are given a wrong
// value; each of them breaks one rule of its own whatever the record's other values.
std::vector<unsigned> faulty_fields(std::uint64_t k);
constexpr unsigned MIN_FAULTS = 5;
// The faults of record k + FAULT_CYCLE are those of record k: a check of the first
// FAULT_CYCLE records of a file checks the faults of every record.
constexpr std::uint64_t FAULT_CYCLE = 19680;

const char* layout_name(Layout layout);
const char* mix_name(Mix mix);

}  // namespace kavlo::bench
