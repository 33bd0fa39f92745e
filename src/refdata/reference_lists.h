// Loading the reference data: valid entries, postcodes, subject codes.
#pragma once
#include "refdata/string_pool.h"

namespace kavlo {

extern StringList postcode_list;
extern StringList subject_code_list;

// 05046.bin when the explanation setting is on, postcode.csv, subjcode.csv, 05046va.csv.
void load_reference_data();

void load_postcodes();
void load_subject_codes();
void load_valid_entries();

// The index of the field with exactly this name, or 0 (RECID) when none has it.
unsigned field_index_by_name(const char* name);

// Empties the postcode and subject-code lists for a fresh run.
void reset_reference_lists();

}  // namespace kavlo
