/*
 * Tries one field's rules in table order against the current record and reports the first that is
 * broken and not ignored. The rule number is returned, while its severity and message stay in
 * variables shared by all fields, so a caller must read them before the next field is tried. The
 * small conditions below are what the rule tables point to; they combine the subject's own value
 * with governing fields such as METHOD and EMPCIR.
 */
#include "engine/rule_protocol.h"

#include "checks/value_checks.h"

namespace kavlo {

std::uint32_t severity = SEV_NONE;

namespace {

const char* message = "";
std::uint32_t ignored[MAX_IGNORED_RULES];
unsigned ignored_count = 0;

}  // namespace

const char* rule_message() { return message; }

bool ignore_rule(std::uint32_t rule) {
    // A full list is left unchanged. A repeated rule takes another slot.
    if (ignored_count == MAX_IGNORED_RULES) return false;
    ignored[ignored_count++] = rule;
    return true;
}

int rule_ignored(std::uint32_t rule) {
    for (unsigned i = 0; i < ignored_count; ++i)
        if (ignored[i] == rule) return 1;
    return 0;
}

void reset_rule_protocol() {
    severity = SEV_NONE;
    message = "";
    ignored_count = 0;
}

std::uint32_t first_broken(const FieldRules& field_rules) {
    severity = SEV_NONE;
    // The value comes from current_field_index, not from field_rules.field, so both must mean the
    // same field before the call.
    const Subject subject{field_rules, field_view(current_field_index)};
    for (const Rule& rule : field_rules.rules) {
        // An ignored rule doesn't end the search: a later broken rule can still be reported.
        if (!rule.fails(subject) || rule_ignored(rule.number)) continue;
        message = rule.message;
        severity = rule.severity;
        return rule.number;
    }
    // The message keeps its earlier text here, so it belongs to this call only after a nonzero
    // return.
    return 0;
}

// Without the empty test, a blank value would equal the missing code of a field that has none.
bool Subject::is_x() const { return !rules.x_code.empty() && same_text(value, rules.x_code); }

bool Subject::listed() const {
    return lookup_valid_entry(field_table[rules.field - 1].valid_entries, value) != 0;
}

bool Subject::another_member_is_x() const {
    for (unsigned member : rules.members)
        if (same_text(field_view(member), "X")) return true;
    return false;
}

bool is_one_of(std::string_view value, std::initializer_list<std::string_view> codes) {
    for (std::string_view code : codes)
        if (same_text(value, code)) return true;
    return false;
}

bool method_is_8_9() { return is_one_of(method(), {"8", "9"}); }
bool method_is_1_7() { return check_numeric_range(METHOD, 1, 7) != 0; }
bool method_is_3_4_8_9() { return is_one_of(method(), {"3", "4", "8", "9"}); }
bool method_is_1_2_5() { return is_one_of(method(), {"1", "2", "5"}); }
bool method_is_6_7() { return is_one_of(method(), {"6", "7"}); }
// 15 is left out because it belongs to the forbidding group below, so no code both demands and
// forbids X.
bool empcir_is_10_14_16_17() {
    return is_one_of(empcir(), {"10", "11", "12", "13", "14", "16", "17"});
}
bool empcir_is_01_03_15() { return is_one_of(empcir(), {"01", "02", "03", "15"}); }

bool value_blank(const Subject& s) { return s.blank(); }
bool not_listed(const Subject& s) { return !s.listed(); }
// Also holds for a blank value, so a table reporting blanks separately needs value_blank earlier.
bool not_x(const Subject& s) { return !s.is_x(); }
bool method_8_9_not_x(const Subject& s) { return method_is_8_9() && !s.is_x(); }
bool method_1_7_is_x(const Subject& s) { return method_is_1_7() && s.is_x(); }
bool method_3_4_8_9_not_x(const Subject& s) { return method_is_3_4_8_9() && !s.is_x(); }
bool empcir_demands_x_not_x(const Subject& s) { return empcir_is_10_14_16_17() && !s.is_x(); }
bool empcir_forbids_x_is_x(const Subject& s) { return empcir_is_01_03_15() && s.is_x(); }
bool empcir_01_03_15_method_1_2_5_is_x(const Subject& s) {
    return empcir_is_01_03_15() && method_is_1_2_5() && s.is_x();
}
bool method_6_7_member_x_not_x(const Subject& s) {
    return method_is_6_7() && s.another_member_is_x() && !s.is_x();
}

bool modstudy_is_1_2() { return is_one_of(modstudy(), {"1", "2"}); }
bool modstudy_is_3() { return modstudy() == "3"; }
bool modstudy_1_2_is_x(const Subject& s) { return modstudy_is_1_2() && s.is_x(); }
bool modstudy_3_not_x(const Subject& s) { return modstudy_is_3() && !s.is_x(); }
bool modstudy_1_2_method_1_2_5_is_x(const Subject& s) {
    return modstudy_is_1_2() && method_is_1_2_5() && s.is_x();
}

bool method_is_1_2_5_7() { return is_one_of(method(), {"1", "2", "5", "6", "7"}); }
// With METHOD 5 and another member X, a value of 1 breaks this; with no other member X it passes.
bool method_1_2_5_7_member_x_not_x(const Subject& s) {
    return method_is_1_2_5_7() && s.another_member_is_x() && !s.is_x();
}
bool not_free_text_nor_x(const Subject& s) { return !check_free_text() && !s.is_x(); }

}  // namespace kavlo
