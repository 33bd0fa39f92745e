// The outputs of kavlo-report: the HTML page and the per-rule table for a spreadsheet.
#pragma once

#include <string>
#include <string_view>

#include "kit_texts.h"
#include "report_model.h"

namespace kavlo::report {

// The short text shown for a rule: the kit's, else the one the error lines carry.
std::string_view rule_short_text(const RuleRow& rule, const KitTexts& texts);
// The long text: the kit's, else the message of the full-text forms (-uc, -uf).
std::string_view rule_long_text(const RuleRow& rule, const KitTexts& texts);

// One self-contained page: inline CSS and SVG, readable without its script, which a
// content security policy lets run by its hash while it blocks anything else
// (scripts, and loading from anywhere at all). Lines end in CR LF.
std::string make_page(const Report& report, const KitTexts& texts);

// "Rule,Field,Abbrev,Severity,Count,Short text" and a line per rule, most frequent
// first; lines end in CR LF.
std::string make_csv(const Report& report, const KitTexts& texts);

// The page's script (with LF line ends) and the policy that admits it, for the tests.
std::string page_script();
std::string content_security_policy();

}  // namespace kavlo::report
