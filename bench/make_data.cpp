// kavlo-bench-data: writes the benchmark's data file on its own, for runs of the
// program from the command line, and the realistic bench kit's text files.
//   kavlo-bench-data <file> [records (200000)] [csv|quoted|fixed] [kit directory (the sample kit)] [quarter|every|clean]
//   kavlo-bench-data --realistic-kit <out dir> <sample kit source dir>
// INSTID is the first institution code of the kit's 05046va.csv and the long lists'
// codes are the kit's, so that the clean records are valid with the kit that the
// program will read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "data_file.h"
#include "realistic_kit.h"

namespace {

int make_kit(const char* out_dir, const char* sample_dir) {
    kavlo::bench::RealisticKitCounts counts;
    std::string failure;
    std::error_code ignored;
    std::filesystem::create_directories(out_dir, ignored);
    if (!kavlo::bench::write_realistic_kit(out_dir, sample_dir, counts, failure)) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    std::printf("%s: %zu postcodes, %zu subject codes, %zu valid entries (SOCTRAK %zu, PROFSOCT %zu, SIC2007 %zu)\n",
                out_dir, counts.postcodes, counts.subject_codes, counts.valid_entries, counts.occupations,
                counts.study_occupations, counts.industries);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kavlo::bench;
    if (argc == 4 && std::strcmp(argv[1], "--realistic-kit") == 0) return make_kit(argv[2], argv[3]);
    if (argc < 2 || argc > 6 || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: %s <file> [records] [csv|quoted|fixed] [kit directory] [quarter|every|clean]\n"
                     "       %s --realistic-kit <out dir> <sample kit source dir>\n",
                     argv[0], argv[0]);
        return 2;
    }
    std::uint64_t records = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200000;
    const char* layout_arg = argc > 3 ? argv[3] : "csv";
    Layout layout = std::strcmp(layout_arg, "fixed") == 0    ? Layout::fixed
                    : std::strcmp(layout_arg, "quoted") == 0 ? Layout::quoted
                                                             : Layout::comma;
    std::string kit_dir = argc > 4 ? argv[4] : KAVLO_BENCH_SAMPLE_KIT;
    const char* mix_arg = argc > 5 ? argv[5] : "quarter";
    Mix mix = std::strcmp(mix_arg, "every") == 0 ? Mix::every : std::strcmp(mix_arg, "clean") == 0 ? Mix::clean : Mix::quarter;
    KitCodes kit = read_kit_codes(kit_dir);
    if (kit.institution.empty()) {
        std::fprintf(stderr, "no INSTID code in %s/05046va.csv\n", kit_dir.c_str());
        return 1;
    }
    DataFileCounts counts = write_data_file(argv[1], records, layout, kit, mix);
    if (counts.records != records) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %llu %s records, %s (%llu faulty, %llu quoted), INSTID %s, %llu bytes\n", argv[1],
                static_cast<unsigned long long>(counts.records), layout_name(layout), mix_name(mix),
                static_cast<unsigned long long>(counts.faulty), static_cast<unsigned long long>(counts.quoted),
                kit.institution.c_str(), static_cast<unsigned long long>(counts.bytes));
    return 0;
}
