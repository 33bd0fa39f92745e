// kavlo-bench-data: writes the benchmark's data file on its own, for runs of the
// program from the command line.
//   kavlo-bench-data <file> [records (200000)] [csv|fixed] [kit directory (the sample kit)]
// INSTID is the first institution code of the kit's 05046va.csv, so that the records
// are valid with the kit that the program will read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data_file.h"

int main(int argc, char** argv) {
    using namespace kavlo::bench;
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: %s <file> [records] [csv|fixed] [kit directory]\n", argv[0]);
        return 2;
    }
    std::uint64_t records = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200000;
    Layout layout = argc > 3 && std::strcmp(argv[3], "fixed") == 0 ? Layout::fixed : Layout::comma;
    std::string kit = argc > 4 ? argv[4] : KAVLO_BENCH_SAMPLE_KIT;
    std::string valid_entries = kit + "/05046va.csv";
    std::string institution = kit_institution(valid_entries);
    if (institution.empty()) {
        std::fprintf(stderr, "no INSTID code in %s\n", valid_entries.c_str());
        return 1;
    }
    DataFileCounts counts = write_data_file(argv[1], records, layout, institution);
    if (counts.records != records) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %llu %s records (%llu faulty, %llu quoted), INSTID %s, %llu bytes\n", argv[1],
                static_cast<unsigned long long>(counts.records), layout_name(layout),
                static_cast<unsigned long long>(counts.faulty),
                static_cast<unsigned long long>(counts.quoted), institution.c_str(),
                static_cast<unsigned long long>(counts.bytes));
    return 0;
}
