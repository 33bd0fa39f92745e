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

// One record of the file: the k-th, as write_data_file writes it, without a line end.
std::string data_record(std::uint64_t k, Layout layout);

// Writes `records` lines ending in CR LF; returns what it wrote (records 0 when the
// file cannot be written).
DataFileCounts write_data_file(const std::string& path, std::uint64_t records, Layout layout);

const char* layout_name(Layout layout);

}  // namespace kavlo::bench
