// fuzz_doctor: a data file of arbitrary bytes through kavlo-kit doctor's diagnosis and
// repair, with the fuzz kit's lists. The first byte chooses the layout (comma,
// tab-separated, fixed-length); the rest is the file. The diagnosis and its text must
// not fail, and the repair must give back the file byte for byte when it changes
// nothing. Faults show as sanitizer reports or as "fuzz_doctor: ..." and an abort.
//
// Build and run (clang, preset "fuzz"):
//   cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_doctor
//   mkdir -p build-fuzz/corpus/doctor
//   build-fuzz/fuzz/fuzz_doctor -max_total_time=120 build-fuzz/corpus/doctor fuzz/seeds/doctor
// Reproduce a crash with build-fuzz/fuzz/fuzz_doctor <crash-file>.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doctor.h"
#include "repair.h"

namespace {

using namespace kavlo::doctor;

KitLists& kit() {
    static KitLists lists;
    return lists;
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_doctor: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!kit().load(KAVLO_FUZZ_KIT)) fail("cannot read the fuzz kit's 05046va.csv");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Options options;
    options.layout = data[0] % 3 == 0 ? Layout::comma : data[0] % 3 == 1 ? Layout::tab : Layout::fixed;
    options.kit = &kit();
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);

    const Diagnosis diagnosis = diagnose_bytes(file, options);
    if (render_text(diagnosis, "data.csv").empty()) fail("no text");

    const Tally before = tally_bytes(file, options);
    Mending mending;
    std::string out;
    auto read = [&](const std::function<void(std::string_view)>& piece) { return piece(file), true; };
    if (!mend(before, options, read, [&](std::string_view bytes) { out += bytes; }, mending)) fail("mend failed");
    if (mending.changes.empty() && out != file) fail("a repair that changed nothing wrote other bytes");
    if (!mending.changes.empty() && out == file) fail("a repair told of changes it did not make");
    return 0;
}
