// fuzz_kit: one kit file of arbitrary bytes among the fixture kit's others, loaded as
// a run loads its reference data. The first byte chooses the file (05046.bin,
// postcode.csv, subjcode.csv, 05046va.csv or 05046rl.csv) and whether the run is
// automated; the second the allocation step (1 to 256), so that the pool's blocks and
// the lists' growth are tried at every size; the rest is the file. Loading must not
// fail (every file is there and readable), but for a 05046.bin that announces more
// texts than it holds, which must end as internal error 4; afterwards every list's
// set must hold exactly its entries, and every rule's short and long text must be
// there (at most 32 bytes for a short one). Faults show as sanitizer reports or as
// "fuzz_kit: ..." and an abort.
//
// Build and run (clang, preset "fuzz"):
//   cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_kit
//   mkdir -p build-fuzz/corpus/kit
//   build-fuzz/fuzz/fuzz_kit -dict=fuzz/dictionaries/kit.dict -max_total_time=120 \
//       build-fuzz/corpus/kit fuzz/seeds/kit
// The target sends standard output (the loaders' messages) to /dev/null itself.
// Reproduce a crash with build-fuzz/fuzz/fuzz_kit <crash-file>.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/faults.h"
#include "common/settings.h"
#include "fuzz_support.h"
#include "refdata/reference_lists.h"

namespace {

using namespace kavlo;


void fail(const char* what, const char* file) {
    std::fprintf(stderr, "fuzz_kit: %s (%s)\n", what, file);
    std::abort();
}

void write_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(name.c_str(), "wb");
    if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) fail("cannot write", name.c_str());
}

// The set answers what a scan of the list answers, for each entry and for texts one
// character longer or shorter.
void check_list(const StringList& list, const CodeSet& set, const char* file) {
    for (std::uint32_t i = 0; i < list.count; ++i) {
        const std::string entry = list.items[i];
        if (!set.contains(entry)) fail("an entry is missing from its set", file);
        for (const std::string& probe : {entry + "x", entry.substr(0, entry.size() ? entry.size() - 1 : 0)})
            if (set.contains(probe) != (lookup_valid_entry(list, probe) != 0)) fail("set and list disagree", file);
    }
    if (list.count == 0 && (set.contains("") || set.contains("1"))) fail("an empty list's set holds a code", file);
}

// A 05046.bin whose count of texts (big-endian, its first four bytes) would run past
// its end: 4 bytes, then 4 and 32 bytes a text.
bool short_texts_cut(const char* file, const std::uint8_t* bytes, std::size_t size) {
    if (std::string_view(file) != KIT_FILES[SHORT_TEXTS_FILE].name || size < 4) return false;
    const std::uint64_t n = std::uint64_t{bytes[0]} << 24 | std::uint64_t{bytes[1]} << 16 |
                            std::uint64_t{bytes[2]} << 8 | bytes[3];
    return 4 + 36 * n > size;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!kavlo::fuzz::lay_scratch_with_kit("kit")) {
        std::fprintf(stderr, "fuzz_kit: the whole fixture kit is needed\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    kavlo::fuzz::InScratch in_scratch;
    const char* file = KIT_FILES[data[0] % std::size(KIT_FILES)].name;
    write_file(file, data + 2, size - 2);

    auto settings = std::make_unique<Settings>();
    settings->explain = true;
    settings->automated = (data[0] & 0x80) != 0;
    settings->allocation_step = 1u + data[1];
    auto refs = std::make_unique<ReferenceData>(*settings);
    try {
        const char* long_texts = KIT_FILES[LONG_TEXTS_FILE].name;
        if (!refs->long_texts.open(long_texts)) fail("cannot open", long_texts);
        load_reference_data(*refs, *settings);
        for (unsigned i = 0; i < FIELD_COUNT; ++i) check_list(refs->valid_entries[i], refs->valid_sets[i], file);
        check_list(refs->postcodes, refs->postcode_set, file);
        check_list(refs->subject_codes, refs->subject_set, file);
        for (std::uint32_t rule = FIRST_RULE_NUMBER - 2; rule <= LAST_RULE_NUMBER + 2; ++rule) {
            if (refs->short_texts.text(rule, *settings).size() > 32) fail("a short text longer than 32 bytes", file);
            if (refs->long_texts.text(rule).empty() && rule > LAST_RULE_NUMBER) fail("no long-text fallback", file);
        }
    } catch (const InternalErrorRaised& error) {
        if (!(error.number == IERR_FINPUT && short_texts_cut(file, data + 2, size - 2))) {
            std::fprintf(stderr, "fuzz_kit: internal error %u loading the kit\n", error.number);
            fail("the kit did not load", file);
        }
    }
    refs.reset();
    // The kit's own file back for the next input.
    std::filesystem::copy_file(std::filesystem::path(KAVLO_FUZZ_KIT) / file, file,
                               std::filesystem::copy_options::overwrite_existing);
    return 0;
}
