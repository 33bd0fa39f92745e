// kavlo-naive-split: the yardstick of the goal table, a naive read-and-split of a data
// file as anyone would first write it: fgets a line at a time, then a split on every
// comma (quotes are not looked at) or at the fixed-length record's field places.
// Built -O2. It prints the lines and fields it found, so that nothing is optimised away.
//   kavlo-naive-split <file> [csv|fixed]
#include <cstdio>
#include <cstring>

#include "input/field_table.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> [csv|fixed]\n", argv[0]);
        return 2;
    }
    const bool fixed = argc > 2 && std::strcmp(argv[2], "fixed") == 0;
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    struct Span {
        const char* start;
        std::size_t length;
    };
    static char line[4096];
    Span fields[kavlo::FIELD_COUNT];
    unsigned long long lines = 0, found = 0, bytes = 0;
    while (std::fgets(line, sizeof line, in) != nullptr) {
        std::size_t length = std::strlen(line);
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
        unsigned n = 0;
        if (fixed) {
            for (; n < kavlo::FIELD_COUNT; ++n) {
                const kavlo::FieldPlace place = kavlo::field_places[n];
                if (place.position + place.width > length) break;
                fields[n] = {line + place.position, place.width};
            }
        } else {
            const char* start = line;
            for (std::size_t i = 0; i < length && n + 1 < kavlo::FIELD_COUNT; ++i) {
                if (line[i] != ',') continue;
                fields[n++] = {start, static_cast<std::size_t>(line + i - start)};
                start = line + i + 1;
            }
            fields[n++] = {start, static_cast<std::size_t>(line + length - start)};
        }
        for (unsigned i = 0; i < n; ++i) bytes += fields[i].length;
        found += n;
        ++lines;
    }
    std::fclose(in);
    std::printf("%llu lines, %llu fields, %llu bytes of values\n", lines, found, bytes);
    return 0;
}
