// Fields 50 to 58: course, sponsorship and health service.
// Their rules are not yet written: every handler here reports nothing.
#include "rules/rule_sets.h"

namespace kavlo {

constinit const FieldRules intent_rules{50, "X", {}, {}};
constinit const FieldRules empcrse_rules{51, "X", {}, {}};
constinit const FieldRules emspns1_rules{52, "X", {}, {}};
constinit const FieldRules emspns2_rules{53, "X", {}, {}};
constinit const FieldRules emspns3_rules{54, "X", {}, {}};
constinit const FieldRules emspns4_rules{55, "X", {}, {}};
constinit const FieldRules emspns5_rules{56, "X", {}, {}};
constinit const FieldRules aprjan_rules{57, "", {}, {}};
constinit const FieldRules nhsorg_rules{58, "X", {}, {}};

}  // namespace kavlo
