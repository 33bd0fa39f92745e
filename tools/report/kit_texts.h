// The two rule texts of a kit: the short texts of 05046.bin and the long texts of
// 05046rl.csv, read whole (they are small) with the program's own lookup rules.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

namespace kavlo::report {

struct KitTexts {
    std::unordered_map<std::uint32_t, std::string> short_texts;
    std::unordered_map<std::uint32_t, std::string> long_texts;
    std::filesystem::path short_source;  // empty when no 05046.bin was read
    std::filesystem::path long_source;   // empty when no 05046rl.csv was read

    const std::string* short_text(std::uint32_t rule) const;
    const std::string* long_text(std::uint32_t rule) const;
};

// 05046.bin: a big-endian count N, N big-endian rule numbers, N texts of 32 bytes,
// each ending at its first NUL. The first text of a rule listed twice wins. A file cut
// short yields the texts that lie wholly inside it. Returns false, with a reason, when
// the file cannot be read or holds not even its count.
bool read_short_texts(const std::filesystem::path& path, KitTexts& texts, std::string& problem);

// 05046rl.csv: a header line, then lines that begin with a rule number; the long text
// is everything after the fourth comma, less one enclosing quote at each end. Lines
// with fewer than four commas are passed over; the first line of a rule wins.
bool read_long_texts(const std::filesystem::path& path, KitTexts& texts, std::string& problem);

}  // namespace kavlo::report
