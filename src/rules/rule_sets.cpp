/*
 * Gathers the rule sets defined across the rule files into one constant table of pointers, so that
 * a field's index leads straight to its rules.
 */
#include "rules/rule_sets.h"

namespace kavlo {

// Position alone ties an entry to its field: intent_rules, the fiftieth entry, sits at index 49,
// and career9_rules follows nhsorg_rules, not career8_rules. A swap still compiles, and a missing
// entry leaves a null pointer at the end. Only addresses are stored, so constinit holds whatever
// order the files initialise in.
constinit const std::array<const FieldRules*, FIELD_COUNT> rules_by_field = {
    &recid_rules, &instid_rules, &lrnid_rules, &method_rules, &empcir_rules,
    &modstudy_rules, &makedo_rules, &sic_rules, &locemp_rules, &jobtitle_rules,
    &soctrak_rules, &empsize_rules, &duration_rules, &salary_rules, &qualreq_rules,
    &empimp_rules, &career1_rules, &career2_rules, &career3_rules, &career4_rules,
    &career5_rules, &career6_rules, &career7_rules, &career8_rules, &jobfnd_rules,
    &prevemp_rules, &prevcat1_rules, &prevcat2_rules, &prevcat3_rules, &prevcat4_rules,
    &prevcat5_rules, &prevcat6_rules, &natstudy_rules, &profsoct_rules, &instprov_rules,
    &typequal_rules, &secint1_rules, &secint2_rules, &secint3_rules, &secint4_rules,
    &secint5_rules, &secint6_rules, &secint7_rules, &secint8_rules, &emppaid_rules,
    &fundstdy_rules, &tchemp_rules, &teachsct_rules, &teachphs_rules, &intent_rules,
    &empcrse_rules, &emspns1_rules, &emspns2_rules, &emspns3_rules, &emspns4_rules,
    &emspns5_rules, &aprjan_rules, &nhsorg_rules, &career9_rules, &career10_rules,
    &career11_rules, &career12_rules, &secint9_rules, &empname_rules, &sic2007_rules,
};

}  // namespace kavlo
