// fuzz_line: one line of arbitrary bytes through prepare_line in each input format
// (comma, tab, fixed), with data structure errors allowed as -y allows them; then
// every field is read through field_view, field_view_at_width, field_value and
// field_value_at_width, the four are checked against one another, and every rule
// handler runs over the line. Faults show as sanitizer reports or as a failed
// consistency check ("fuzz_line: ..." and an abort).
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
// fixture kit's valid-entry and postcode lists are loaded once, so the handlers'
// list lookups see real codes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fuzz_support.h"
#include "input/field_table.h"
#include "input/line.h"
#include "refdata/reference_lists.h"
#include "run/driver.h"
#include "run/fatal.h"
#include "run/settings.h"

namespace {

using namespace kavlo;

void fail(const char* what, unsigned field, std::uint32_t format) {
    std::fprintf(stderr, "fuzz_line: %s (field %u, input format %u)\n", what, field + 1, format);
    std::abort();
}

// Copies what one read of the line would store into the line buffer.
void put_line(const std::uint8_t* data, std::size_t size) {
    clear_line_buffer();
    std::size_t n = 0;
    while (n < size && n < MAX_READ_CHARS && data[n] != 0) {
        line_buffer()[n] = static_cast<char>(data[n]);
        if (data[n++] == '\n') break;
    }
}

bool inside_line_buffer(std::string_view text) {
    const char* begin = line_buffer();
    return text.data() >= begin && text.data() + text.size() <= begin + LINE_BUFFER_SIZE;
}

bool same_text(const char* copy, std::string_view view) {
    return std::strlen(copy) == view.size() && std::memcmp(copy, view.data(), view.size()) == 0;
}

// The accessors' promises: values in place in the line buffer, no terminator
// inside, the width cut a prefix of the value and no longer than the field, the
// copies equal to the views, separated values at most 1024 characters.
void check_fields(std::uint32_t format) {
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        std::string_view value = field_view(i);
        std::string_view at_width = field_view_at_width(i);
        if (!inside_line_buffer(value) || !inside_line_buffer(at_width)) fail("value outside the line buffer", i, format);
        if (value.find('\0') != std::string_view::npos) fail("terminator inside a value", i, format);
        if (at_width.size() > field_table[i].length) fail("width cut longer than the field", i, format);
        if (value.substr(0, field_table[i].length) != at_width) fail("width cut is not a prefix of the value", i, format);
        if (format == INPUT_FIXED && value != at_width) fail("fixed-length value differs from its width cut", i, format);
        if (value.size() > 1024) fail("value longer than 1024 characters", i, format);
        if (!same_text(field_value(i), value)) fail("field_value differs from field_view", i, format);
        if (!same_text(field_value_at_width(i), at_width)) fail("field_value_at_width differs from its view", i, format);
    }
}

void run_handlers() {
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        current_field_index = i;
        field_table[i].handler();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kavlo::fuzz::lay_scratch_with_kit("line");
    kavlo::fuzz::InScratch in_scratch;
    reset_run();
    try {
        load_reference_data();
    } catch (const RunExit& exit) {
        std::fprintf(stderr, "fuzz_line: the kit did not load (status %d); lists stay empty\n", exit.status);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::uint32_t format : {INPUT_COMMA, INPUT_TAB, INPUT_FIXED}) {
        settings.input_format = format;
        settings.structure_errors_allowed = true;
        run_state.line_number = 1;
        put_line(data, size);
        try {
            prepare_line();
        } catch (const RunExit&) {
        }
        check_fields(format);
        run_handlers();
    }
    return 0;
}
