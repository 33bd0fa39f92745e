// Fields 25 to 32: job search and previous employment.
// Rules to be written: every handler here reports nothing yet.
#include "rules/rule_sets.h"

namespace kavlo {

constinit const FieldRules jobfnd_rules{25, "X", {}, {}};
constinit const FieldRules prevemp_rules{26, "X", {}, {}};
constinit const FieldRules prevcat1_rules{27, "X", {}, {}};
constinit const FieldRules prevcat2_rules{28, "X", {}, {}};
constinit const FieldRules prevcat3_rules{29, "X", {}, {}};
constinit const FieldRules prevcat4_rules{30, "X", {}, {}};
constinit const FieldRules prevcat5_rules{31, "X", {}, {}};
constinit const FieldRules prevcat6_rules{32, "X", {}, {}};

}  // namespace kavlo
