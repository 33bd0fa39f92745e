// Fields 7 to 16: the leaver's employment.
// Rules to be written: every handler here reports nothing yet.
#include "rules/rule_sets.h"

namespace kavlo {

constinit const FieldRules makedo_rules{7, "XXXX", {}, {}};
constinit const FieldRules sic_rules{8, "XXXX", {}, {}};
constinit const FieldRules locemp_rules{9, "XXXXXXXX", {}, {}};
constinit const FieldRules jobtitle_rules{10, "XXXX", {}, {}};
constinit const FieldRules soctrak_rules{11, "XXXXX", {}, {}};
constinit const FieldRules empsize_rules{12, "X", {}, {}};
constinit const FieldRules duration_rules{13, "X", {}, {}};
constinit const FieldRules salary_rules{14, "XXXXXX", {}, {}};
constinit const FieldRules qualreq_rules{15, "X", {}, {}};
constinit const FieldRules empimp_rules{16, "X", {}, {}};

}  // namespace kavlo
