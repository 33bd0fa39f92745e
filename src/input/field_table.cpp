#include "input/field_table.h"

namespace kavlo {

// Byte for byte: a name is never trimmed or folded.
unsigned field_index_by_name(std::string_view name) {
    for (unsigned i = 0; i < FIELD_COUNT; ++i)
        if (name == field_table[i].name) return i;
    return 0;
}

}  // namespace kavlo
