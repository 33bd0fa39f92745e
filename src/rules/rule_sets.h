// Every field's rules, for the field table and for the tests that check them
// against the rule table.
#pragma once
#include <array>

#include "rules/protocol.h"

namespace kavlo {

// identity.cpp
extern const FieldRules recid_rules, instid_rules, lrnid_rules, method_rules, empcir_rules,
    modstudy_rules;
// employment.cpp
extern const FieldRules makedo_rules, sic_rules, locemp_rules, jobtitle_rules, soctrak_rules,
    empsize_rules, duration_rules, salary_rules, qualreq_rules, empimp_rules;
// career.cpp
extern const FieldRules career1_rules, career2_rules, career3_rules, career4_rules, career5_rules,
    career6_rules, career7_rules, career8_rules, career9_rules, career10_rules, career11_rules,
    career12_rules;
// job_search.cpp
extern const FieldRules jobfnd_rules, prevemp_rules, prevcat1_rules, prevcat2_rules,
    prevcat3_rules, prevcat4_rules, prevcat5_rules, prevcat6_rules;
// further_study.cpp
extern const FieldRules natstudy_rules, profsoct_rules, instprov_rules, typequal_rules,
    secint1_rules, secint2_rules, secint3_rules, secint4_rules, secint5_rules, secint6_rules,
    secint7_rules, secint8_rules, emppaid_rules, fundstdy_rules, secint9_rules;
// teaching.cpp
extern const FieldRules tchemp_rules, teachsct_rules, teachphs_rules;
// sponsorship.cpp
extern const FieldRules intent_rules, empcrse_rules, emspns1_rules, emspns2_rules, emspns3_rules,
    emspns4_rules, emspns5_rules, aprjan_rules, nhsorg_rules;
// employer.cpp
extern const FieldRules empname_rules, sic2007_rules;

// Each field's rules, by field index: the one place that says which rules belong to
// which field.
extern const std::array<const FieldRules*, FIELD_COUNT> rules_by_field;

}  // namespace kavlo
