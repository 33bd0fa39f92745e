// Fields 17 to 24 and 59 to 62: the career-impact flags.
// Rules to be written: every handler here reports nothing yet.
#include "rules/rule_sets.h"

namespace kavlo {

constinit const FieldRules career1_rules{17, "X", {}, {}};
constinit const FieldRules career2_rules{18, "X", {}, {}};
constinit const FieldRules career3_rules{19, "X", {}, {}};
constinit const FieldRules career4_rules{20, "X", {}, {}};
constinit const FieldRules career5_rules{21, "X", {}, {}};
constinit const FieldRules career6_rules{22, "X", {}, {}};
constinit const FieldRules career7_rules{23, "X", {}, {}};
constinit const FieldRules career8_rules{24, "X", {}, {}};
constinit const FieldRules career9_rules{59, "X", {}, {}};
constinit const FieldRules career10_rules{60, "X", {}, {}};
constinit const FieldRules career11_rules{61, "X", {}, {}};
constinit const FieldRules career12_rules{62, "X", {}, {}};

}  // namespace kavlo
