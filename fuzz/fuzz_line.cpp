// fuzz_line: one line of arbitrary bytes through prepare_line in each input format
// (comma, tab, fixed), with data structure errors allowed as -y allows them; then
// every field's value is checked (inside the line, no longer than allowed, its width
// cut a prefix of it), and every field's rules are asked both ways: through the
// lookup a run uses and by trying each rule in order, which must agree. Faults show
// as sanitizer reports or as a failed check ("fuzz_line: ..." and an abort).
//
// Build and run (clang, preset "fuzz"):
//   cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_line
//   mkdir -p build-fuzz/corpus/line
//   build-fuzz/fuzz/fuzz_line -close_fd_mask=3 -max_total_time=120 \
//       build-fuzz/corpus/line fuzz/seeds/line
// Add -jobs=4 -workers=4 for four processes; each writes fuzz-<n>.log in the current
// directory, so run the two targets from different directories.
// -close_fd_mask=3 hides the program's console messages (structure errors are
// reported on standard error); sanitizer reports still appear. Reproduce a crash
// with build-fuzz/fuzz/fuzz_line <crash-file>.
//
// The line is what a read of the data file would deliver for those bytes: at most
// 4094 characters, ending after the first LF and stored up to the first NUL. The
// fixture kit's lists are loaded once, so the rules' lookups see real codes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/settings.h"
#include "fuzz_support.h"
#include "input/field_table.h"
#include "input/line.h"
#include "refdata/reference_lists.h"
#include "rules/lookup.h"
#include "rules/rule_sets.h"

namespace {

using namespace kavlo;

struct Loaded {
    Settings settings;
    ReferenceData refs{settings};
    RuleLookup lookup;
};
std::unique_ptr<Loaded> loaded;

// Data structure errors are allowed, as -y allows them.
class Allowed final : public StructureErrors {
public:
    void structure_error(const char*) override {}
};

void fail(const char* what, unsigned field, std::uint32_t format) {
    std::fprintf(stderr, "fuzz_line: %s (field %u, input format %u)\n", what, field + 1, format);
    std::abort();
}

// What one read of the line would store: returns the characters stored.
std::size_t put_line(LineInput& line, const std::uint8_t* data, std::size_t size) {
    std::size_t n = 0;
    while (n < size && n < MAX_READ_CHARS && data[n] != 0) {
        line.buffer[n] = static_cast<char>(data[n]);
        if (data[n++] == '\n') break;
    }
    line.buffer[n] = '\0';
    return n;
}

// The values' promises: in place in the line's text, no terminator inside, the width
// cut a prefix of the value and no longer than the field, separated values at most
// 1024 characters, fixed-length ones no longer than the field.
void check_fields(const Record& record, std::uint32_t format) {
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        const std::string_view value = record.value(i);
        const std::string_view at_width = record.value_at_width(i);
        if (value.data() < record.text || value.data() + value.size() > record.text + record.length)
            if (!value.empty()) fail("value outside the line", i, format);
        if (value.find('\0') != std::string_view::npos) fail("terminator inside a value", i, format);
        if (at_width.size() > field_table[i].length) fail("width cut longer than the field", i, format);
        if (value.substr(0, field_table[i].length) != at_width) fail("width cut is not a prefix of the value", i, format);
        if (format == INPUT_FIXED && value != at_width) fail("fixed-length value differs from its width cut", i, format);
        if (value.size() > SEPARATED_VALUE_LIMIT) fail("value longer than 1024 characters", i, format);
    }
}

// The lookup's answer against every rule tried in order.
void check_rules(const Record& record, std::uint32_t format) {
    const RuleLookup& lookup = loaded->lookup;
    const RecordState state = lookup.classify(record);
    const std::uint64_t facts = record_facts(record);
    if (facts != state.facts) fail("record facts differ", 0, format);
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        const Subject s{record, loaded->refs, *rules_by_field[i], i, record.value(i)};
        const Outcome looked_up = lookup.first_broken(i, s.value, record, state);
        const Outcome tried = first_broken(lookup.of(i), facts | field_facts(s), s);
        if (looked_up.rule != tried.rule || looked_up.severity != tried.severity ||
            std::strcmp(looked_up.message, tried.message) != 0)
            fail("the lookup and the rules tried in order disagree", i, format);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kavlo::fuzz::lay_scratch_with_kit("line");
    kavlo::fuzz::InScratch in_scratch;
    loaded = std::make_unique<Loaded>();
    try {
        load_reference_data(loaded->refs, loaded->settings);
    } catch (const InternalErrorRaised& error) {
        std::fprintf(stderr, "fuzz_line: the kit did not load (internal error %u); lists stay empty\n", error.number);
    }
    loaded->lookup.build(loaded->settings, loaded->refs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::uint32_t format : {INPUT_COMMA, INPUT_TAB, INPUT_FIXED}) {
        Settings settings;
        settings.input_format = format;
        settings.structure_errors_allowed = true;
        LineInput line;
        const std::size_t stored = put_line(line, data, size);
        Allowed allowed;
        Record record;
        prepare_line(line, stored, 1, settings, allowed, record);
        check_fields(record, format);
        check_rules(record, format);
    }
    return 0;
}
