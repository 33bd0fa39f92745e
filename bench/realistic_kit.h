// A bench kit of realistic size: the sample kit with its long lists grown to what a
// real coding manual holds, the codes invented (but shaped like real ones) and the
// same on every run.
#pragma once
#include <cstddef>
#include <string>

namespace kavlo::bench {

struct RealisticKitCounts {
    std::size_t postcodes = 0;
    std::size_t subject_codes = 0;
    std::size_t occupations = 0;        // SOCTRAK
    std::size_t study_occupations = 0;  // PROFSOCT
    std::size_t industries = 0;         // SIC2007
    std::size_t valid_entries = 0;      // every line of 05046va.csv
};

// Writes 05046va.csv, postcode.csv, subjcode.csv, 05046rl.csv and short_texts.txt
// (the source of 05046.bin, for kavlo-kit build-bin) into out_dir, which must exist.
// From the sample kit's source directory it keeps the lists other than SOCTRAK,
// PROFSOCT and SIC2007, the rule file and the short texts. Returns false, with what
// failed in `failure`, when a file cannot be read or written.
bool write_realistic_kit(const std::string& out_dir, const std::string& sample_kit_dir,
                         RealisticKitCounts& counts, std::string& failure);

}  // namespace kavlo::bench
