#include "rules/lookup.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "rules/rule_sets.h"

namespace kavlo {

namespace {

static_assert([] {
    for (const FLD& field : field_table)
        if (field.x_code.size() > CodeSet::SHORT_CODE) return false;
    return true;
}(), "every X code packs into one number");

// The collection's rules: room for all of them at once.
constexpr std::size_t RULE_COUNT_HINT = 300;

std::uint64_t all_facts_of(const GoverningField& g) {
    std::uint64_t facts = 0;
    for (unsigned c = 0; c < g.class_count; ++c) facts |= g.facts[c];
    return facts;
}

bool facts_hold(const Condition& c, std::uint64_t facts) {
    return (facts & c.need) == c.need && (facts & c.veto) == 0;
}

// Another member holds X: with none of them X, never; with one, unless it is this
// field; with more, always. A member's X code is "X", so its own X fact says
// whether it is one of those counted.
bool another_member_x(unsigned family_class, unsigned own) {
    return family_class == 2 || (family_class == 1 && (own & OWN_X) == 0);
}

unsigned family_class(unsigned x_count) { return x_count > 2 ? 2 : x_count; }

// The place of `item` among the kinds seen so far, a new one added at the end.
template <class T>
std::size_t kind_of(std::vector<T>& kinds, const T& item) {
    const auto same = std::find(kinds.begin(), kinds.end(), item);
    if (same != kinds.end()) return static_cast<std::size_t>(same - kinds.begin());
    kinds.push_back(item);
    return kinds.size() - 1;
}

}  // namespace

void RuleLookup::build(const Settings& settings, const ReferenceData& refs) {
    refs_ = &refs;
    rules_.clear();
    groups_.clear();
    families_.clear();
    entries_.clear();
    chains_.clear();
    chain_starts_.clear();
    own_by_character_.clear();
    rules_.reserve(RULE_COUNT_HINT);
    std::vector<std::uint32_t> first_entries(FIELD_COUNT);
    // Fields whose one-character values have the same facts share a row.
    std::array<std::size_t, FIELD_COUNT> character_row{};
    for (unsigned index = 0; index < FIELD_COUNT; ++index) {
        FieldLookup& field = fields_[index];
        const FieldRules& own = *rules_by_field[index];
        field = FieldLookup{};
        field.list = &refs.valid_sets[index];
        const std::string_view x_code = field_table[index].x_code;
        field.x_length = static_cast<std::uint8_t>(x_code.size());
        if (x_code.size() >= 2) field.x_key = CodeSet::packed(x_code.data(), x_code.size());
        std::array<std::uint8_t, 256> row;
        for (unsigned c = 0; c < 256; ++c) {
            const char value[1] = {static_cast<char>(c)};
            const std::string_view v(value, 1);
            row[c] = static_cast<std::uint8_t>((same_text(v, x_code) ? OWN_X : 0) |
                                               (field.list->contains(v) ? OWN_LISTED : 0));
        }
        character_row[index] = kind_of(own_by_character_, row);
        field.own_blank = static_cast<std::uint8_t>(OWN_BLANK | (field.list->contains("") ? OWN_LISTED : 0));
        field.first_rule = static_cast<std::uint16_t>(rules_.size());
        std::uint64_t read = 0;
        for (const Rule& rule : own.rules) {
            if (settings.rule_ignored(rule.number)) continue;
            rules_.push_back(rule);
            read |= rule.when.need | rule.when.veto;
        }
        field.rule_count = static_cast<std::uint8_t>(rules_.size() - field.first_rule);

        if (!own.members.empty()) {
            if (x_code != "X") throw std::logic_error("a family member's X code must be X");
            std::vector<unsigned> family(own.members.begin(), own.members.end());
            family.push_back(index);
            std::sort(family.begin(), family.end());
            field.family = static_cast<std::int8_t>(kind_of(families_, family));
        }

        Group group;
        for (unsigned g = 0; g < GOVERNING_COUNT; ++g)
            if ((read & all_facts_of(GOVERNING[g])) != 0) group.codes[group.count++] = static_cast<std::uint8_t>(g);
        if ((read & own_fact_bits(OWN_MEMBER_X)) != 0) group.family = field.family;
        field.group = static_cast<std::uint8_t>(kind_of(groups_, group));
        for (unsigned i = 0; i < group.count; ++i) field.combinations *= GOVERNING[group.codes[i]].class_count;
        if (group.family >= 0) field.combinations *= FAMILY_CLASSES;
    }
    // Every table at once, in one block sized for all of them.
    std::size_t entries = 0;
    for (const FieldLookup& field : fields_) entries += std::size_t{OWN_STATES} * field.combinations;
    entries_.reserve(entries);
    for (unsigned index = 0; index < FIELD_COUNT; ++index) build_table(index, first_entries);
    if (groups_.size() > RecordState::MAX_GROUPS || families_.size() > RecordState::MAX_FAMILIES)
        throw std::logic_error("more kinds of field than the record state holds");
    // Each group's combination is its codes' classes in mixed radix, the last code
    // varying fastest, then its family's class.
    by_class_ = {};
    by_family_ = {};
    for (std::size_t k = 0; k < groups_.size(); ++k) {
        const Group& group = groups_[k];
        unsigned worth = 1;
        if (group.family >= 0) {
            for (unsigned c = 0; c < FAMILY_CLASSES; ++c)
                by_family_[static_cast<unsigned>(group.family)][c][k] = static_cast<std::uint16_t>(c);
            worth = FAMILY_CLASSES;
        }
        for (unsigned i = group.count; i-- > 0;) {
            const unsigned code = group.codes[i];
            for (unsigned c = 0; c < GOVERNING[code].class_count; ++c)
                by_class_[code][c][k] = static_cast<std::uint16_t>(c * worth);
            worth *= GOVERNING[code].class_count;
        }
        if (worth > 0xFFFF) throw std::logic_error("more combinations than a record state can number");
    }
    // The tables are laid end to end; their places are known once all are built.
    for (unsigned index = 0; index < FIELD_COUNT; ++index) {
        fields_[index].table = entries_.data() + first_entries[index];
        fields_[index].own_of_character = own_by_character_[character_row[index]].data();
        note_own_read(index);
    }
}

// The facts that the combination stands for: the group's codes in their classes,
// the last code varying fastest, then its family's count, with the field's own.
std::uint64_t RuleLookup::combination_facts(const Group& group, unsigned combination, unsigned own) const {
    std::uint64_t facts = own_fact_bits(own);
    if (group.family >= 0) {
        if (another_member_x(combination % FAMILY_CLASSES, own)) facts |= own_fact_bits(OWN_MEMBER_X);
        combination /= FAMILY_CLASSES;
    }
    for (unsigned i = group.count; i-- > 0;) {
        const GoverningField& g = GOVERNING[group.codes[i]];
        facts |= g.facts[combination % g.class_count];
        combination /= g.class_count;
    }
    return facts;
}

void RuleLookup::build_table(unsigned field_index, std::vector<std::uint32_t>& first_entries) {
    const FieldLookup& field = fields_[field_index];
    const Group& group = groups_[field.group];
    const std::size_t first = entries_.size();
    first_entries[field_index] = static_cast<std::uint32_t>(first);
    entries_.resize(first + std::size_t{OWN_STATES} * field.combinations, NO_RULE);
    fields_[field_index].first_chain = static_cast<std::uint16_t>(chain_starts_.size());
    for (unsigned own = 0; own < OWN_STATES; ++own)
        for (unsigned c = 0; c < field.combinations; ++c)
            entries_[first + c * OWN_STATES + own] = chain_of(field_index, combination_facts(group, c, own));
}

// The field's chain of the rules whose facts hold, up to the first without a test, as
// its number among the field's chains; NO_RULE where no rule's facts hold. A chain
// equal to one already made is shared: a field has only a few.
std::uint8_t RuleLookup::chain_of(unsigned field_index, std::uint64_t facts) {
    const FieldLookup& field = fields_[field_index];
    std::array<std::uint8_t, NO_RULE + 1> chain;  // a field has fewer rules than NO_RULE
    std::size_t length = 0;
    for (unsigned k = 0; k < field.rule_count; ++k) {
        const Condition& when = rules_[field.first_rule + k].when;
        if (!facts_hold(when, facts)) continue;
        chain[length++] = static_cast<std::uint8_t>(k);
        if (!when.tested) break;
    }
    if (length == 0) return NO_RULE;
    chain[length++] = NO_RULE;
    for (std::size_t id = field.first_chain; id < chain_starts_.size(); ++id) {
        const auto start = chains_.begin() + chain_starts_[id];
        if (static_cast<std::size_t>(chains_.end() - start) >= length && std::equal(chain.begin(), chain.begin() + length, start))
            return static_cast<std::uint8_t>(id - field.first_chain);
    }
    const std::size_t id = chain_starts_.size() - field.first_chain;
    if (id >= NO_RULE || chains_.size() > 0xFFFF) throw std::logic_error("more rule chains than the table can name");
    chain_starts_.push_back(static_cast<std::uint16_t>(chains_.size()));
    chains_.insert(chains_.end(), chain.begin(), chain.begin() + length);
    return static_cast<std::uint8_t>(id);
}

// A longer value is never blank; of its other two facts, the ones that change some
// entry of the table are read.
void RuleLookup::note_own_read(unsigned field_index) {
    FieldLookup& field = fields_[field_index];
    field.own_read = 0;
    for (unsigned fact : {OWN_X, OWN_LISTED})
        for (unsigned own = 0; own < OWN_STATES; ++own) {
            if ((own & OWN_BLANK) || (own & fact)) continue;
            for (unsigned c = 0; c < field.combinations; ++c) {
                if (field.table[c * OWN_STATES + own] != field.table[c * OWN_STATES + (own | fact)])
                    field.own_read |= static_cast<std::uint8_t>(fact);
            }
        }
}

RecordState RuleLookup::classify(const Record& record) const {
    RecordState state;
    std::uint8_t classes[GOVERNING_COUNT];
    state.facts = record_classes(record, classes);
    // Whole rows added four groups at a time, as words: no group's sum passes 0xFFFF,
    // so no addition carries from one group into the next.
    std::uint64_t sum[RecordState::MAX_GROUPS / 4] = {};
    static_assert(sizeof sum == sizeof(Combinations));
    auto add = [&sum](const Combinations& row) {
        std::uint64_t words[std::size(sum)];
        std::memcpy(words, row.data(), sizeof words);
        for (std::size_t i = 0; i < std::size(sum); ++i) sum[i] += words[i];
    };
    for (unsigned g = 0; g < GOVERNING_COUNT; ++g) add(by_class_[g][classes[g]]);
    for (std::size_t k = 0; k < families_.size(); ++k) {
        unsigned x = 0;
        for (unsigned member : families_[k]) x += same_text(record.value(member), "X") ? 1 : 0;
        add(by_family_[k][family_class(x)]);
    }
    std::memcpy(state.combination.data(), sum, sizeof sum);
    return state;
}

}  // namespace kavlo
