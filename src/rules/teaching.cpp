// Fields 47 to 49: teaching.
// Their rules are not yet written: every handler here reports nothing.
#include "rules/rule_sets.h"

namespace kavlo {

constinit const FieldRules tchemp_rules{47, "X", {}, {}};
constinit const FieldRules teachsct_rules{48, "X", {}, {}};
constinit const FieldRules teachphs_rules{49, "X", {}, {}};

}  // namespace kavlo
