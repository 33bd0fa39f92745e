// Built for size: this unit runs once a run.
#include "refdata/reference_lists.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "common/faults.h"
#include "common/line_reader.h"
#include "input/field_table.h"
#include "input/line.h"

namespace kavlo {

namespace {

[[noreturn]] void list_file_unreadable(const char* name, const Settings& settings) {
    if (!settings.automated) std::fprintf(stderr, "Can't open: %s\n", name);
    raise_file_error(IERR_FINPUT, name);
}

void open_list_file(LineReader& file, const KitFile& kit_file, const Settings& settings) {
    if (file.open(kit_file.name)) return;
    if (kit_file.also_in_reference_dir && file.open(settings.reference_dir + kit_file.name)) return;
    list_file_unreadable(kit_file.name, settings);
}

// Hands the first two columns of every line to add, then closes the file. A list
// line is split like a data line, into three columns. A line without all three (a
// blank line among them) has no Code column ending at a comma, and a line with
// malformed quoting has no trustworthy columns: both are passed over and not counted.
// A file whose reading fails part-way is one that cannot be opened.
template <typename Add>
LoadCounters read_list_lines(LineReader& file, const char* name, const Settings& settings, Add add) {
    LoadCounters counters;
    char line[LINE_BUFFER_SIZE];
    FieldSpan columns[3];
    while (file.read_line(line, MAX_READ_CHARS)) {
        if (split_csv(line, file.stored_length(), columns, 3) != 3) continue;
        add(std::string_view(line + columns[0].offset, columns[0].length),
            std::string_view(line + columns[1].offset, columns[1].length), counters);
    }
    if (file.failed()) list_file_unreadable(name, settings);
    file.close();
    return counters;
}

unsigned long counter(std::uint32_t value) { return value; }

void report_load(const Settings& settings, const char* what, const LoadCounters& c) {
    if (settings.automated) return;
    std::printf("Finished Reading %lu %s.\n%s need %lu bytes of memory. %lu Reallocations were made\n\n",
                counter(c.entries), what, what, counter(c.bytes), counter(c.reallocations));
}

void load_short_texts(ReferenceData& refs, const Settings& settings) {
    const char* name = KIT_FILES[SHORT_TEXTS_FILE].name;
    if (!refs.short_texts.open(name)) {
        std::fprintf(stderr, "Can't open: %s\n", name);
        raise_file_error(IERR_FINPUT, name);
    }
    refs.short_texts.load(settings);
}

// The postcodes and the subject codes: column 2 of each line.
void load_code_list(ReferenceData& refs, const Settings& settings, const KitFile& kit_file,
                    const char* what, StringList& list, CodeSet& set) {
    LineReader file;
    open_list_file(file, kit_file, settings);
    if (!settings.automated) std::printf("Loading %s\n", what);
    auto add = [&](std::string_view, std::string_view code, LoadCounters& c) { refs.pool.list_append(list, code, c); };
    LoadCounters counters = read_list_lines(file, kit_file.name, settings, add);
    refs.pool.list_trim(list);
    set.build(list);
    report_load(settings, what, counters);
}

}  // namespace

void load_reference_data(ReferenceData& refs, const Settings& settings) {
    if (settings.explain) load_short_texts(refs, settings);
    load_postcodes(refs, settings);
    load_subject_codes(refs, settings);
    load_valid_entries(refs, settings);
}

void load_postcodes(ReferenceData& refs, const Settings& settings) {
    load_code_list(refs, settings, KIT_FILES[POSTCODES_FILE], "POSTCODEs", refs.postcodes, refs.postcode_set);
}

void load_subject_codes(ReferenceData& refs, const Settings& settings) {
    load_code_list(refs, settings, KIT_FILES[SUBJECT_CODES_FILE], "SUBJCODEs", refs.subject_codes, refs.subject_set);
}

// Codes of names that no field has go to RECID, whose rules read no list.
void load_valid_entries(ReferenceData& refs, const Settings& settings) {
    LineReader file;
    const KitFile& kit_file = KIT_FILES[VALID_ENTRIES_FILE];
    open_list_file(file, kit_file, settings);
    if (!settings.automated) std::printf("Loading Valid Entries\n");
    auto add = [&](std::string_view name, std::string_view code, LoadCounters& c) {
        refs.pool.list_append(refs.valid_entries[field_index_by_name(name)], code, c);
    };
    LoadCounters counters = read_list_lines(file, kit_file.name, settings, add);
    for (unsigned i = 0; i < FIELD_COUNT; ++i) {
        refs.pool.list_trim(refs.valid_entries[i]);
        refs.valid_sets[i].build(refs.valid_entries[i]);
    }
    report_load(settings, "Valid Entries", counters);
}

}  // namespace kavlo
