// Fields 33 to 46 and 63: further study.
// Their rules are not yet written: every handler here reports nothing.
#include "rules/rule_sets.h"

namespace kavlo {

constinit const FieldRules natstudy_rules{33, "X", {}, {}};
constinit const FieldRules profsoct_rules{34, "XXXXX", {}, {}};
constinit const FieldRules instprov_rules{35, "XXXX", {}, {}};
constinit const FieldRules typequal_rules{36, "XX", {}, {}};
constinit const FieldRules secint1_rules{37, "X", {}, {}};
constinit const FieldRules secint2_rules{38, "X", {}, {}};
constinit const FieldRules secint3_rules{39, "X", {}, {}};
constinit const FieldRules secint4_rules{40, "X", {}, {}};
constinit const FieldRules secint5_rules{41, "X", {}, {}};
constinit const FieldRules secint6_rules{42, "X", {}, {}};
constinit const FieldRules secint7_rules{43, "X", {}, {}};
constinit const FieldRules secint8_rules{44, "X", {}, {}};
constinit const FieldRules emppaid_rules{45, "X", {}, {}};
constinit const FieldRules fundstdy_rules{46, "X", {}, {}};
constinit const FieldRules secint9_rules{63, "X", {}, {}};

}  // namespace kavlo
