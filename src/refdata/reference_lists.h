// The run's reference data: each field's valid entries, the postcodes and subject
// codes, each list with its set for lookups, and the rule texts. The lists and sets
// are loaded once at set-up and read-only afterwards. The rule texts are not: each is
// read from its file the first time an error line or the summary asks for it, so the
// error output holds these data non-const.
#pragma once
#include <array>
#include <cstdint>

#include "common/settings.h"
#include "input/field_table.h"
#include "refdata/code_set.h"
#include "refdata/rule_texts.h"
#include "refdata/string_pool.h"

namespace kavlo {

struct ReferenceData {
    explicit ReferenceData(const Settings& settings) : pool(settings) {}

    StringPool pool;
    std::array<StringList, FIELD_COUNT> valid_entries;  // by field index
    std::array<CodeSet, FIELD_COUNT> valid_sets;
    StringList postcodes;
    CodeSet postcode_set;
    StringList subject_codes;
    CodeSet subject_set;
    ShortTexts short_texts;  // with the explanation setting
    LongTexts long_texts;    // automated mode
};

// The kit's files, the one list of their names: what a run reads besides the data
// file, and when. The loading opens them by these names, and set-up refuses an output
// that is one of them (naming the first it matches, in this order).
struct KitFile {
    enum When : std::uint8_t { ALWAYS, EXPLAINED, AUTOMATED };
    const char* name;
    When when;                   // always, with -x only, in automated mode only
    bool also_in_reference_dir;  // looked for in the reference directory (-p) when not here

    bool read_by(const Settings& settings) const {
        return when == ALWAYS || (when == EXPLAINED && settings.explain) || (when == AUTOMATED && settings.automated);
    }
};
enum KitFileIndex : unsigned { SHORT_TEXTS_FILE, POSTCODES_FILE, SUBJECT_CODES_FILE, VALID_ENTRIES_FILE, LONG_TEXTS_FILE };
inline constexpr KitFile KIT_FILES[] = {
    {"05046.bin",    KitFile::EXPLAINED, false},  // SHORT_TEXTS_FILE
    {"postcode.csv", KitFile::ALWAYS,    true },  // POSTCODES_FILE
    {"subjcode.csv", KitFile::ALWAYS,    true },  // SUBJECT_CODES_FILE
    {"05046va.csv",  KitFile::ALWAYS,    false},  // VALID_ENTRIES_FILE
    {"05046rl.csv",  KitFile::AUTOMATED, false},  // LONG_TEXTS_FILE: opened at set-up, read when first asked
};
static_assert(std::size(KIT_FILES) == LONG_TEXTS_FILE + 1, "a row for each kit file");

// The short texts when the explanation setting is on, the postcodes, the subject codes
// and the valid entries.
void load_reference_data(ReferenceData& refs, const Settings& settings);

void load_postcodes(ReferenceData& refs, const Settings& settings);
void load_subject_codes(ReferenceData& refs, const Settings& settings);
void load_valid_entries(ReferenceData& refs, const Settings& settings);

}  // namespace kavlo
