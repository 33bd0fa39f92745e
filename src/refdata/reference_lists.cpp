#include "refdata/reference_lists.h"

#include <cstdio>
#include <cstring>

#include "input/field_table.h"
#include "input/line.h"
#include "input/line_reader.h"
#include "refdata/rule_texts.h"
#include "run/fatal.h"
#include "run/settings.h"

namespace kavlo {

StringList postcode_list;
StringList subject_code_list;

namespace {

// A reference list line is split like a data line, into these three columns; only
// their start offsets are used.
FLD reference_columns[3] = {
    {1, "Abbrev", TYPE_REFCOLUMN, 16, 0, 0, nullptr, nullptr, {}, 0},
    {2, "Code", TYPE_REFCOLUMN, 16, 0, 0, nullptr, nullptr, {}, 0},
    {3, "Desc", TYPE_REFCOLUMN, 255, 0, 0, nullptr, nullptr, {}, 0},
};

const char* column_text(unsigned column) { return line_buffer() + reference_columns[column].position; }

void open_list_file(LineReader& file, const char* name, bool also_reference_dir) {
    if (file.open(name)) return;
    if (also_reference_dir && file.open(settings.reference_dir + name)) return;
    if (!settings.automated) std::fprintf(stderr, "Can't open: %s\n", name);
    internal_error(IERR_FINPUT);
}

// Hands the first two columns of every line to add, then closes the file. A line
// without all three columns (a blank line among them) has no Code column ending at
// a comma, and a line with malformed quoting has no trustworthy columns: both are
// passed over and not counted.
template <typename Add>
void read_list_lines(LineReader& file, Add add) {
    load_counters = LoadCounters{};
    while (file.read_line(line_buffer(), MAX_READ_CHARS)) {
        if (split_csv(reference_columns, 3) == 3) add(column_text(0), column_text(1));
    }
    file.close();
}

unsigned long counter(std::uint32_t value) { return value; }

void load_short_texts() {
    const char* name = "05046.bin";
    if (!open_rule_text_file(name)) {
        std::fprintf(stderr, "Can't open: %s\n", name);
        internal_error(IERR_FINPUT);
    }
    load_rule_texts();
}

}  // namespace

void load_reference_data() {
    if (settings.explain) load_short_texts();
    load_postcodes();
    load_subject_codes();
    load_valid_entries();
}

void load_postcodes() {
    LineReader file;
    open_list_file(file, "postcode.csv", true);
    if (!settings.automated) std::printf("Loading POSTCODEs\n");
    read_list_lines(file, [](const char*, const char* code) { list_append(postcode_list, code); });
    list_trim(postcode_list);
    if (!settings.automated)
        std::printf("Finished Reading %lu POSTCODEs.\nPOSTCODEs need %lu bytes of memory. %lu Reallocations were made\n\n",
                    counter(load_counters.entries), counter(load_counters.bytes), counter(load_counters.reallocations));
}

void load_subject_codes() {
    LineReader file;
    open_list_file(file, "subjcode.csv", true);
    if (!settings.automated) std::printf("Loading SUBJCODEs\n");
    read_list_lines(file, [](const char*, const char* code) { list_append(subject_code_list, code); });
    list_trim(subject_code_list);
    if (!settings.automated)
        std::printf("Finished Reading %lu SUBJCODEs.\nSUBJCODEs need %lu bytes of memory. %lu Reallocations were made\n\n",
                    counter(load_counters.entries), counter(load_counters.bytes), counter(load_counters.reallocations));
}

// Codes of names that no field has go to RECID, whose rules read no list.
void load_valid_entries() {
    LineReader file;
    open_list_file(file, "05046va.csv", false);
    if (!settings.automated) std::printf("Loading Valid Entries\n");
    read_list_lines(file, [](const char* name, const char* code) {
        list_append(field_table[field_index_by_name(name)].valid_entries, code);
    });
    for (FLD& field : field_table) list_trim(field.valid_entries);
    if (!settings.automated)
        std::printf("Finished Reading %lu Valid Entries.\nValid Entries need %lu bytes of memory. %lu Reallocations were made\n\n",
                    counter(load_counters.entries), counter(load_counters.bytes), counter(load_counters.reallocations));
}

unsigned field_index_by_name(const char* name) {
    for (unsigned i = 0; i < FIELD_COUNT; ++i)
        if (std::strcmp(field_table[i].name, name) == 0) return i;
    return 0;
}

void reset_reference_lists() {
    postcode_list = StringList{};
    subject_code_list = StringList{};
}

}  // namespace kavlo
