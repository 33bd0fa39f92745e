// The run's reference data: each field's valid entries, the postcodes and subject
// codes, each list with its set for lookups, and the rule texts. Loaded once at
// set-up and read-only afterwards.
#pragma once
#include <array>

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

// 05046.bin when the explanation setting is on, postcode.csv, subjcode.csv, 05046va.csv.
void load_reference_data(ReferenceData& refs, const Settings& settings);

void load_postcodes(ReferenceData& refs, const Settings& settings);
void load_subject_codes(ReferenceData& refs, const Settings& settings);
void load_valid_entries(ReferenceData& refs, const Settings& settings);

}  // namespace kavlo
