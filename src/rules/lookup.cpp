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

// The place of `item` in `list`, appended when it is not there yet.
template <class T>
std::size_t find_or_append(std::vector<T>& list, const T& item) {
    const auto same = std::find(list.begin(), list.end(), item);
    if (same != list.end()) return static_cast<std::size_t>(same - list.begin());
    list.push_back(item);
    return list.size() - 1;
}

}  // namespace

void RuleLookup::build(const Settings& settings, const ReferenceData& refs) {
    refs_ = &refs;
    const std::array<std::uint64_t, FIELD_COUNT> facts_read = take_active_rules(settings);
    std::array<std::size_t, FIELD_COUNT> character_row{};
    note_own_facts(refs, character_row);
    find_read_sets(facts_read);
    weigh_read_sets();
    std::array<std::size_t, FIELD_COUNT> table_start{};
    build_tables(table_start);
    link(table_start, character_row);
}

// Each field's rules less the ignored ones, laid end to end; returns the facts that
// each field's remaining rules read.
std::array<std::uint64_t, FIELD_COUNT> RuleLookup::take_active_rules(const Settings& settings) {
    rules_.clear();
    rules_.reserve(RULE_COUNT);
    std::array<std::uint64_t, FIELD_COUNT> facts_read{};
    for (unsigned index = 0; index < FIELD_COUNT; ++index) {
        FieldLookup& field = fields_[index];
        field = FieldLookup{};
        field.first_rule = static_cast<std::uint16_t>(rules_.size());
        for (const Rule& rule : rules_by_field[index]->rules) {
            if (settings.rule_ignored(rule.number)) continue;
            rules_.push_back(rule);
            facts_read[index] |= rule.when.need | rule.when.veto;
        }
        field.rule_count = static_cast<std::uint8_t>(rules_.size() - field.first_rule);
    }
    return facts_read;
}

// What each field's own facts are read from: its list, its X code packed, and the own
// facts of a blank value and of each one-character value. Fields whose one-character
// values have the same facts share a row, whose place goes to `character_row`.
void RuleLookup::note_own_facts(const ReferenceData& refs, std::array<std::size_t, FIELD_COUNT>& character_row) {
    character_own_facts_.clear();
    for (unsigned index = 0; index < FIELD_COUNT; ++index) {
        FieldLookup& field = fields_[index];
        field.list = &refs.valid_sets[index];
        const std::string_view x_code = field_table[index].x_code;
        field.x_length = static_cast<std::uint8_t>(x_code.size());
        if (x_code.size() >= 2) field.x_key = CodeSet::packed(x_code.data(), x_code.size());
        std::array<std::uint8_t, 256> row;
        for (unsigned c = 0; c < 256; ++c) {
            const char character[1] = {static_cast<char>(c)};
            const std::string_view v(character, 1);
            row[c] = static_cast<std::uint8_t>((same_text(v, x_code) ? OWN_X : 0u) |
                                               (field.list->contains(v) ? OWN_LISTED : 0u));
        }
        character_row[index] = find_or_append(character_own_facts_, row);
        field.own_blank = static_cast<std::uint8_t>(OWN_BLANK | (field.list->contains("") ? OWN_LISTED : 0u));
    }
}

// Each field's family (itself and the members its family rule reads) and its read
// set: the governing fields whose facts its rules read, and its family when they
// read another member's X. Its table has a combination for each class of each.
void RuleLookup::find_read_sets(const std::array<std::uint64_t, FIELD_COUNT>& facts_read) {
    read_sets_.clear();
    families_.clear();
    for (unsigned index = 0; index < FIELD_COUNT; ++index) {
        FieldLookup& field = fields_[index];
        const FieldRules& field_rules = *rules_by_field[index];
        if (!field_rules.members.empty()) {
            if (field_table[index].x_code != "X") throw std::logic_error("a family member's X code must be X");
            std::vector<unsigned> family(field_rules.members.begin(), field_rules.members.end());
            family.push_back(index);
            std::sort(family.begin(), family.end());
            field.family = static_cast<std::int8_t>(find_or_append(families_, family));
        }
        ReadSet set;
        for (unsigned g = 0; g < GOVERNING_COUNT; ++g)
            if ((facts_read[index] & all_facts_of(GOVERNING[g])) != 0) set.governing[set.count++] = static_cast<std::uint8_t>(g);
        if ((facts_read[index] & own_fact_bits(OWN_MEMBER_X)) != 0) set.family = field.family;
        field.read_set = static_cast<std::uint8_t>(find_or_append(read_sets_, set));
        for (unsigned i = 0; i < set.count; ++i) field.combination_count *= GOVERNING[set.governing[i]].class_count;
        if (set.family >= 0) field.combination_count *= FAMILY_CLASSES;
    }
    if (read_sets_.size() > RecordState::MAX_READ_SETS || families_.size() > RecordState::MAX_FAMILIES)
        throw std::logic_error("more kinds of field than the record state holds");
}

// A read set's combination number is its governing fields' classes in mixed radix,
// the last field varying fastest, then its family's class: each class's weight in
// each set is the class times the product of the class counts after it.
void RuleLookup::weigh_read_sets() {
    class_weights_ = {};
    family_weights_ = {};
    for (std::size_t k = 0; k < read_sets_.size(); ++k) {
        const ReadSet& set = read_sets_[k];
        unsigned weight = 1;
        if (set.family >= 0) {
            for (unsigned c = 0; c < FAMILY_CLASSES; ++c)
                family_weights_[static_cast<unsigned>(set.family)][c][k] = static_cast<std::uint16_t>(c);
            weight = FAMILY_CLASSES;
        }
        for (unsigned i = set.count; i-- > 0;) {
            const unsigned g = set.governing[i];
            for (unsigned c = 0; c < GOVERNING[g].class_count; ++c)
                class_weights_[g][c][k] = static_cast<std::uint16_t>(c * weight);
            weight *= GOVERNING[g].class_count;
        }
        if (weight > 0xFFFF) throw std::logic_error("more combinations than a record state can number");
    }
}

// Every field's table, in one block sized for all of them: for each combination and
// each own-fact state, the chain of the rules whose facts hold. `table_start` gets
// where each field's begins.
void RuleLookup::build_tables(std::array<std::size_t, FIELD_COUNT>& table_start) {
    tables_.clear();
    chains_.clear();
    chain_starts_.clear();
    std::size_t entries = 0;
    for (const FieldLookup& field : fields_) entries += std::size_t{OWN_STATES} * field.combination_count;
    tables_.reserve(entries);
    for (unsigned index = 0; index < FIELD_COUNT; ++index) {
        FieldLookup& field = fields_[index];
        const ReadSet& set = read_sets_[field.read_set];
        const std::size_t first = tables_.size();
        table_start[index] = first;
        tables_.resize(first + std::size_t{OWN_STATES} * field.combination_count, NO_RULE);
        field.first_chain = static_cast<std::uint16_t>(chain_starts_.size());
        for (unsigned own = 0; own < OWN_STATES; ++own)
            for (unsigned c = 0; c < field.combination_count; ++c)
                tables_[first + c * OWN_STATES + own] = chain_of(index, combination_facts(set, c, own));
    }
}

// The tables' places are known once all are built.
void RuleLookup::link(const std::array<std::size_t, FIELD_COUNT>& table_start,
                      const std::array<std::size_t, FIELD_COUNT>& character_row) {
    for (unsigned index = 0; index < FIELD_COUNT; ++index) {
        fields_[index].table = tables_.data() + table_start[index];
        fields_[index].own_of_character = character_own_facts_[character_row[index]].data();
        note_longer_reads(index);
    }
}

// The facts that the combination number stands for, with the field's own: the read
// set's governing fields in their classes, the last varying fastest, then its
// family's class.
std::uint64_t RuleLookup::combination_facts(const ReadSet& set, unsigned combination, unsigned own) const {
    std::uint64_t facts = own_fact_bits(own);
    if (set.family >= 0) {
        if (another_member_x(combination % FAMILY_CLASSES, own)) facts |= own_fact_bits(OWN_MEMBER_X);
        combination /= FAMILY_CLASSES;
    }
    for (unsigned i = set.count; i-- > 0;) {
        const GoverningField& g = GOVERNING[set.governing[i]];
        facts |= g.facts[combination % g.class_count];
        combination /= g.class_count;
    }
    return facts;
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
void RuleLookup::note_longer_reads(unsigned field_index) {
    FieldLookup& field = fields_[field_index];
    field.longer_reads = 0;
    for (unsigned fact : {OWN_X, OWN_LISTED})
        for (unsigned own = 0; own < OWN_STATES; ++own) {
            if ((own & OWN_BLANK) || (own & fact)) continue;
            for (unsigned c = 0; c < field.combination_count; ++c) {
                if (field.table[c * OWN_STATES + own] != field.table[c * OWN_STATES + (own | fact)])
                    field.longer_reads |= static_cast<std::uint8_t>(fact);
            }
        }
}

RecordState RuleLookup::classify(const Record& record) const {
    RecordState state;
    std::uint8_t classes[GOVERNING_COUNT];
    state.facts = record_classes(record, classes);
    // Whole rows added four read sets at a time, as words: no set's number passes
    // 0xFFFF, so no addition carries from one set into the next.
    std::uint64_t sum[RecordState::MAX_READ_SETS / 4] = {};
    static_assert(sizeof sum == sizeof(Weights));
    auto add = [&sum](const Weights& row) {
        std::uint64_t words[std::size(sum)];
        std::memcpy(words, row.data(), sizeof words);
        for (std::size_t i = 0; i < std::size(sum); ++i) sum[i] += words[i];
    };
    for (unsigned g = 0; g < GOVERNING_COUNT; ++g) add(class_weights_[g][classes[g]]);
    for (std::size_t k = 0; k < families_.size(); ++k) {
        unsigned x = 0;
        for (unsigned member : families_[k]) x += same_text(record.value(member), "X") ? 1 : 0;
        add(family_weights_[k][family_class(x)]);
    }
    std::memcpy(state.combination.data(), sum, sizeof sum);
    return state;
}

}  // namespace kavlo
