#include "refdata/string_pool.h"

namespace kavlo {

LoadCounters load_counters;

char* stralloc(const char*) { return nullptr; }
int list_append(StringList&, const char*) { return 1; }
void list_trim(StringList&) {}
int lookup_valid_entry(const StringList&, std::string_view) { return 0; }
void reset_string_pool() {}

}  // namespace kavlo
