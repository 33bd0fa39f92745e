// The benchmark's data file: many copies of one record that passes every rule with
// the fixture kit, with faulty variants and (comma-separated) quoted variants mixed
// in at fixed intervals, so that every run over it does the same work.
#pragma once
#include <cstdint>
#include <string>

namespace kavlo::bench {

enum class Layout { comma, fixed };

struct DataFileCounts {
    std::uint64_t records = 0;
    std::uint64_t faulty = 0;
    std::uint64_t quoted = 0;
    std::uint64_t bytes = 0;
};

// Writes `records` lines ending in CR LF; returns what it wrote (records 0 when the
// file cannot be written). Resets the field table, whose declared widths lay out
// the fixed-length records. Kits list different institutions, so INSTID is given.
DataFileCounts write_data_file(const std::string& path, std::uint64_t records, Layout layout,
                               const std::string& institution = "1234");

// The first INSTID code of a kit's 05046va.csv, or "" when it has none.
std::string kit_institution(const std::string& valid_entries_path);

const char* layout_name(Layout layout);

}  // namespace kavlo::bench
