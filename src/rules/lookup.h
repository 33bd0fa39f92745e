// Each field's first broken rule looked up instead of tried rule by rule.
//
// A field's conditions read a few governing codes of the record (through their
// classes), how many members of its family hold X, and three facts of the field's
// own value (blank, its X code, listed). Once -j is known, each field gets a table
// that gives, for every combination of those, the rules whose facts hold, in order, up
// to the first without a test of the value's shape (its chain). A rule with a test is
// still asked its test; when it says no, the next of the chain is asked. The answer is
// the one `first_broken` gives by trying every rule, and a test holds the two equal.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/settings.h"
#include "input/record.h"
#include "refdata/reference_lists.h"
#include "rules/governing.h"
#include "rules/protocol.h"
#include "rules/rule_sets.h"

namespace kavlo {

// The record's governing classes and facts, made once per record.
struct RecordState {
    static constexpr unsigned MAX_GROUPS = 24;    // distinct sets of what fields read
    static constexpr unsigned MAX_FAMILIES = 8;
    std::uint64_t facts = 0;
    std::array<std::uint16_t, MAX_GROUPS> combination{};  // each set's classes, and its family's, as one index
};

class RuleLookup {
public:
    // The rules not ignored, and each field's table; the lists are those of the run.
    void build(const Settings& settings, const ReferenceData& refs);

    RecordState classify(const Record& record) const;
    // The first broken rule of the field whose value is `value`.
    inline Outcome first_broken(unsigned field_index, std::string_view value, const Record& record,
                                const RecordState& state) const;

    // The rules of a field that a run tries, the ignored ones taken out.
    std::span<const Rule> of(unsigned field_index) const {
        const FieldLookup& f = fields_[field_index];
        return {rules_.data() + f.first_rule, f.rule_count};
    }

private:
    static constexpr std::uint8_t NO_RULE = 0xFF;
    static constexpr unsigned OWN_STATES = 8;
    // A family's count of members holding X, classed: none, one, more.
    static constexpr unsigned FAMILY_CLASSES = 3;

    // What the lookup reads for every field of every record, together: 48 bytes.
    struct FieldLookup {
        // By combination, then own facts: the chain, or NO_RULE. The own facts come
        // last because they are known last, from the value.
        const std::uint8_t* table = nullptr;
        const std::uint8_t* own_of_character = nullptr;  // the own facts of each one-character value
        const CodeSet* list = nullptr;        // the field's valid entries
        std::uint64_t x_key = 0;              // its X code packed, when 2 to 8 characters
        std::uint16_t combinations = 1;
        std::uint16_t first_rule = 0;
        std::uint16_t first_chain = 0;  // its chains' places in `chain_starts_`
        std::uint8_t rule_count = 0;
        std::uint8_t group = 0;        // which set of governing codes and family its rules read
        std::int8_t family = -1;       // its family, -1 for none
        std::uint8_t x_length = 0;     // its X code: this many capital X, 0 for none
        std::uint8_t own_blank = 0;    // own facts of a blank value
        std::uint8_t own_read = 0;     // the own facts of a longer value that its tables read
    };
    struct Group {
        std::array<std::uint8_t, GOVERNING_COUNT> codes{};  // governing indices
        unsigned count = 0;
        int family = -1;  // the family whose X count is read last, -1 for none
        bool operator==(const Group&) const = default;
    };

    std::uint64_t combination_facts(const Group& group, unsigned combination, unsigned own) const;
    void build_table(unsigned field_index, std::vector<std::uint32_t>& first_entries);
    static unsigned own_of_longer(const FieldLookup& field, std::string_view value);
    void note_own_read(unsigned field_index);
    std::uint8_t chain_of(unsigned field_index, std::uint64_t facts);
    // Where the chain begins with a rule with a test of the value's shape.
    inline Outcome shape_tested(const std::uint8_t* chain, unsigned field_index, std::string_view value,
                         const Record& record) const;

    std::vector<Rule> rules_;
    std::array<FieldLookup, FIELD_COUNT> fields_{};
    std::vector<Group> groups_;
    // What each governing code's class, and each family's class, adds to every group's
    // combination: a record's combinations are the sum of its classes' rows.
    using Combinations = std::array<std::uint16_t, RecordState::MAX_GROUPS>;
    std::array<std::array<Combinations, MAX_GOVERNING_CLASSES>, GOVERNING_COUNT> by_class_{};
    std::array<std::array<Combinations, FAMILY_CLASSES>, RecordState::MAX_FAMILIES> by_family_{};
    std::vector<std::vector<unsigned>> families_;  // field indices of each family
    std::vector<std::uint8_t> entries_;            // chain within the field, or NO_RULE
    // Each chain: rule indices within the field, ended by NO_RULE, where none is broken.
    // Chains are shared; `chain_starts_` gives where each field's begin.
    std::vector<std::uint8_t> chains_;
    std::vector<std::uint16_t> chain_starts_;
    // The own facts of each one-character value: a row for each kind of field.
    std::vector<std::array<std::uint8_t, 256>> own_by_character_;
    const ReferenceData* refs_ = nullptr;
};

// The X code and listed of a value of two characters or more, those the field's table
// reads only: a fact that no entry depends on is not worth its lookup.
inline unsigned RuleLookup::own_of_longer(const FieldLookup& field, std::string_view v) {
    const unsigned read = field.own_read;
    unsigned own = 0;
    if ((read & OWN_X) && v.size() == field.x_length && CodeSet::packed(v.data(), v.size()) == field.x_key)
        own |= OWN_X;
    if ((read & OWN_LISTED) && field.list->contains(v)) own |= OWN_LISTED;
    return own;
}

// Kept inline: it runs for every field of every record.
Outcome RuleLookup::first_broken(unsigned field_index, std::string_view value, const Record& record,
                                 const RecordState& state) const {
    const FieldLookup& field = fields_[field_index];
    const unsigned own = value.size() == 1 ? field.own_of_character[static_cast<unsigned char>(value[0])]
                         : value.empty()   ? field.own_blank
                                           : own_of_longer(field, value);
    const std::uint8_t chain = field.table[state.combination[field.group] * OWN_STATES + own];
    if (chain == NO_RULE) return {};
    const std::uint8_t* k = chains_.data() + chain_starts_[field.first_chain + chain];
    const Rule& rule = rules_[field.first_rule + *k];
    if (!rule.when.tested) return {rule.number, rule.severity, rule.message};
    return shape_tested(k, field_index, value, record);
}

// The chain's first rule is asked its test; when it says no, the next is asked its
// own, and the first without a test is broken. Inline, so that each field's lookup
// goes on into its tests without a call.
Outcome RuleLookup::shape_tested(const std::uint8_t* chain, unsigned field_index, std::string_view value,
                                 const Record& record) const {
    const FieldLookup& field = fields_[field_index];
    const Subject s{record, *refs_, *rules_by_field[field_index], field_index, value};
    for (const std::uint8_t* k = chain; *k != NO_RULE; ++k) {
        const Rule& rule = rules_[field.first_rule + *k];
        if (!rule.when.tested || rule.when.test(s)) return {rule.number, rule.severity, rule.message};
    }
    return {};
}

}  // namespace kavlo
