// kavlo-bench-data: writes the benchmark's data file on its own, for runs of the
// program from the command line.
//   kavlo-bench-data <file> [records (200000)] [csv|fixed] [INSTID code (1234)]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data_file.h"

int main(int argc, char** argv) {
    using namespace kavlo::bench;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> [records] [csv|fixed] [institution]\n", argv[0]);
        return 2;
    }
    std::uint64_t records = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200000;
    Layout layout = argc > 3 && std::strcmp(argv[3], "fixed") == 0 ? Layout::fixed : Layout::comma;
    DataFileCounts counts = write_data_file(argv[1], records, layout, argc > 4 ? argv[4] : "1234");
    if (counts.records != records) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %llu %s records (%llu faulty, %llu quoted), %llu bytes\n", argv[1],
                static_cast<unsigned long long>(counts.records), layout_name(layout),
                static_cast<unsigned long long>(counts.faulty),
                static_cast<unsigned long long>(counts.quoted),
                static_cast<unsigned long long>(counts.bytes));
    return 0;
}
