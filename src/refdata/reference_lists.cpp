#include "refdata/reference_lists.h"

namespace kavlo {

StringList postcode_list;
StringList subject_code_list;

void load_reference_data() {}
void load_postcodes() {}
void load_subject_codes() {}
void load_valid_entries() {}
unsigned field_index_by_name(const char*) { return 0; }
void reset_reference_lists() {}

}  // namespace kavlo
