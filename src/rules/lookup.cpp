#include "rules/lookup.h"

#include <algorithm>

#include "rules/rule_sets.h"

namespace kavlo {

namespace {

std::uint64_t own_facts(unsigned own) {
    std::uint64_t facts = 0;
    if (own & RuleLookup::OWN_BLANK) facts |= VALUE_BLANK;
    if (own & RuleLookup::OWN_X) facts |= VALUE_IS_X;
    if (own & RuleLookup::OWN_LISTED) facts |= VALUE_LISTED;
    if (own & RuleLookup::OWN_MEMBER_X) facts |= VALUE_MEMBER_X;
    return facts;
}

std::uint64_t all_facts_of(const Governing& g) {
    std::uint64_t facts = 0;
    for (unsigned c = 0; c < g.classes; ++c) facts |= g.facts[c];
    return facts;
}

bool facts_hold(const Condition& c, std::uint64_t facts) {
    return (facts & c.need) == c.need && (facts & c.veto) == 0;
}

Outcome outcome_of(const Rule& rule) { return {rule.number, rule.severity, rule.message}; }

}  // namespace

void RuleLookup::build(const Settings& settings, const ReferenceData& refs) {
    refs_ = &refs;
    rules_.clear();
    groups_.clear();
    families_.clear();
    entries_.clear();
    std::vector<std::uint32_t> first_entries(FIELD_COUNT);
    for (unsigned index = 0; index < FIELD_COUNT; ++index) {
        FieldLookup& field = fields_[index];
        const FieldRules& own = *rules_by_field[index];
        field = FieldLookup{};
        field.list = &refs.valid_sets[index];
        const std::string_view x_code = field_table[index].x_code;
        field.x_length = static_cast<std::uint8_t>(x_code.size());
        for (unsigned c = 0; c < 256; ++c) {
            const char value[1] = {static_cast<char>(c)};
            const std::string_view v(value, 1);
            field.own_by_character[c] = static_cast<std::uint8_t>((same_text(v, x_code) ? OWN_X : 0) |
                                                                  (field.list->contains(v) ? OWN_LISTED : 0));
        }
        field.first_rule = static_cast<std::uint16_t>(rules_.size());
        std::uint64_t read = 0;
        for (const Rule& rule : own.rules) {
            if (settings.rule_ignored(rule.number)) continue;
            rules_.push_back(rule);
            read |= rule.when.need | rule.when.veto;
        }
        field.rule_count = static_cast<std::uint16_t>(rules_.size() - field.first_rule);

        Group group;
        for (unsigned g = 0; g < GOVERNING_COUNT; ++g)
            if ((read & all_facts_of(governing[g])) != 0) group.codes[group.count++] = static_cast<std::uint8_t>(g);
        auto same_group = [&](const Group& other) { return other.count == group.count && other.codes == group.codes; };
        auto known = std::find_if(groups_.begin(), groups_.end(), same_group);
        field.group = static_cast<std::uint8_t>(known - groups_.begin());
        if (known == groups_.end()) groups_.push_back(group);
        for (unsigned i = 0; i < group.count; ++i) field.combinations *= governing[group.codes[i]].classes;

        if (!own.members.empty()) {
            std::vector<unsigned> family(own.members.begin(), own.members.end());
            family.push_back(index);
            std::sort(family.begin(), family.end());
            auto found = std::find(families_.begin(), families_.end(), family);
            field.family = static_cast<std::int8_t>(found - families_.begin());
            if (found == families_.end()) families_.push_back(family);
        }
        build_table(field, first_entries);
    }
    // The tables are laid end to end; their places are known once all are built.
    for (unsigned index = 0; index < FIELD_COUNT; ++index) fields_[index].table = entries_.data() + first_entries[index];
}

// The facts of the group's codes in the classes that the combination stands for;
// the last code of the group varies fastest.
std::uint64_t RuleLookup::combination_facts(const Group& group, unsigned combination) const {
    std::uint64_t facts = 0;
    for (unsigned i = group.count; i-- > 0;) {
        const Governing& g = governing[group.codes[i]];
        facts |= g.facts[combination % g.classes];
        combination /= g.classes;
    }
    return facts;
}

void RuleLookup::build_table(FieldLookup& field, std::vector<std::uint32_t>& first_entries) {
    const Group& group = groups_[field.group];
    const std::size_t first = entries_.size();
    first_entries[static_cast<std::size_t>(&field - fields_.data())] = static_cast<std::uint32_t>(first);
    entries_.resize(first + std::size_t{OWN_STATES} * field.combinations, NO_RULE);
    for (unsigned own = 0; own < OWN_STATES; ++own) {
        for (unsigned c = 0; c < field.combinations; ++c) {
            const std::uint64_t facts = combination_facts(group, c) | own_facts(own);
            for (unsigned k = 0; k < field.rule_count; ++k) {
                if (!facts_hold(rules_[field.first_rule + k].when, facts)) continue;
                entries_[first + own * field.combinations + c] = static_cast<std::uint8_t>(k);
                break;
            }
        }
    }
}

RecordState RuleLookup::classify(const Record& record) const {
    RecordState state;
    std::uint8_t classes[GOVERNING_COUNT];
    for (unsigned g = 0; g < GOVERNING_COUNT; ++g) {
        classes[g] = governing[g].classify(record);
        state.facts |= governing[g].facts[classes[g]];
    }
    for (std::size_t k = 0; k < groups_.size(); ++k) {
        unsigned combination = 0;
        for (unsigned i = 0; i < groups_[k].count; ++i) {
            const unsigned code = groups_[k].codes[i];
            combination = combination * governing[code].classes + classes[code];
        }
        state.combination[k] = static_cast<std::uint16_t>(combination);
    }
    for (std::size_t k = 0; k < families_.size(); ++k) {
        std::uint8_t x = 0;
        for (unsigned member : families_[k]) x += same_text(record.value(member), "X") ? 1 : 0;
        state.family_x[k] = x;
    }
    return state;
}

// The rule the table led to is asked its test; when it says no, the rules after it
// are tried in order with all the facts.
Outcome RuleLookup::shape_tested(unsigned index, unsigned field_index, std::string_view value,
                                 const Record& record, unsigned own, const RecordState& state) const {
    const FieldLookup& field = fields_[field_index];
    const Subject s{record, *refs_, *rules_by_field[field_index], field_index, value};
    const Rule& first = rules_[field.first_rule + index];
    if (first.when.test(s)) return outcome_of(first);
    const std::uint64_t facts = state.facts | own_facts(own);
    for (unsigned k = index + 1; k < field.rule_count; ++k) {
        const Rule& rule = rules_[field.first_rule + k];
        if (rule.when.holds(facts, s)) return outcome_of(rule);
    }
    return {};
}

}  // namespace kavlo
