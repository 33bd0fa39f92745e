// Fields 64 and 65: employer name and industry.
// Their rules are not yet written: every handler here reports nothing.
#include "rules/rule_sets.h"

namespace kavlo {

constinit const FieldRules empname_rules{64, "XXXX", {}, {}};
constinit const FieldRules sic2007_rules{65, "XXXX", {}, {}};

}  // namespace kavlo
