/*
 * Keeps the ignore list as a filled prefix of a fixed array: adding fails at 64 entries, lookup
 * scans that prefix.
 */
#include "common/settings.h"

namespace kavlo {

bool Settings::ignore_rule(std::uint32_t rule) {
    if (ignored_count == MAX_IGNORED_RULES) return false;
    ignored[ignored_count++] = rule;
    return true;
}

bool Settings::rule_ignored(std::uint32_t rule) const {
    for (unsigned i = 0; i < ignored_count; ++i)
        if (ignored[i] == rule) return true;
    return false;
}

}  // namespace kavlo
