#include "rules/protocol.h"

#include "checks/value_checks.h"

namespace kavlo {

std::uint64_t field_facts(const Subject& s) {
    unsigned own = 0;
    if (s.value.empty()) own |= OWN_BLANK;
    const std::string_view x_code = field_table[s.index].x_code;
    if (!x_code.empty() && same_text(s.value, x_code)) own |= OWN_X;
    if (s.refs.valid_sets[s.index].contains(s.value)) own |= OWN_LISTED;
    if (s.another_member_is_x()) own |= OWN_MEMBER_X;
    return own_fact_bits(own);
}

bool Subject::another_member_is_x() const {
    for (unsigned member : rules.members)
        if (same_text(record.value(member), "X")) return true;
    return false;
}

// A line whose characters are all printable holds only free text; only the length
// is left to test.
bool not_free_text(const Subject& s) {
    if (s.record.printable) return s.value.empty() || s.value.size() > 60;
    return !check_free_text(s.value);
}

}  // namespace kavlo
