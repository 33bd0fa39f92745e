// Each field's first broken rule looked up instead of tried rule by rule.
//
// A field's conditions read a few governing fields of the record (through their
// classes, rules/governing.h), how many members of its family hold X, and three facts
// of the field's own value (blank, its X code, listed). Once -j is known, each field
// gets a table that gives, for every combination of those, the rules whose facts
// hold, in order, up to the first without a test of the value's shape (its chain). A
// rule with a test is still asked its test; when it says no, the next of the chain is
// asked. The answer is the one `first_broken` gives by trying every rule, and a test
// holds the two equal.
//
// Worked field, EMPSIZE: 33298 blank; 33299 !listed; 33300 method_8_9 && !is_x;
// 33301 empcir_demands_x && !is_x. Its rules read METHOD, whose values fall into 5
// classes (0 none; 1 "1", "2", "5"; 2 "3", "4"; 3 "6", "7"; 4 "8", "9"), and EMPCIR,
// with 6 (0 none; 1 "10" to "14", "16", "17"; 2 "01"; 3 "02"; 4 "03"; 5 "15"). That
// pair of governing fields with no family is EMPSIZE's read set, which it shares with
// every field that reads just these two. A record's combination for the set numbers
// its classes in mixed radix, the last field varying fastest: METHOD's class * 6 +
// EMPCIR's. So the table has 5 * 6 = 30 combinations of 8 own-fact states each (the
// own facts as a number, OWN_BLANK 1 + OWN_X 2 + OWN_LISTED 4), 240 entries. For
// METHOD 8 (class 4), EMPCIR 10 (class 1) and a listed value "1" (own facts 4), the
// entry at (4 * 6 + 1) * 8 + 4 = 204 names the chain [33300]: 33298 and 33299 do not
// hold, 33300 does and has no shape test, so the chain ends there and 33300 is
// broken. For the value "X" (listed and the X code, own facts 6), entry 206 holds
// NO_RULE: no rule's facts hold.
//
// Per record, classify() finds each read set's combination at once: every governing
// class and family class adds its weight to each set's number, and the weights are
// added as whole rows.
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

// A family's count of members holding X, classed: none, one, more.
constexpr unsigned FAMILY_CLASSES = 3;

// What the record's lookups read, made once per record: its facts and the
// combination number of each read set.
struct RecordState {
    static constexpr unsigned MAX_READ_SETS = 24;
    static constexpr unsigned MAX_FAMILIES = 8;
    std::uint64_t facts = 0;
    std::array<std::uint16_t, MAX_READ_SETS> combination{};  // by read set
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
    static constexpr unsigned OWN_STATES = 8;  // OWN_BLANK, OWN_X, OWN_LISTED as a number

    // What the lookup reads for every field of every record, together: 48 bytes.
    struct FieldLookup {
        // By combination, then own facts: the chain, or NO_RULE. The own facts come
        // last because they are known last, from the value.
        const std::uint8_t* table = nullptr;
        const std::uint8_t* own_of_character = nullptr;  // the own facts of each one-character value
        const CodeSet* list = nullptr;        // the field's valid entries
        std::uint64_t x_key = 0;              // its X code packed, when 2 to 8 characters
        std::uint16_t combination_count = 1;
        std::uint16_t first_rule = 0;
        std::uint16_t first_chain = 0;  // its chains' places in `chain_starts_`
        std::uint8_t rule_count = 0;
        std::uint8_t read_set = 0;
        std::int8_t family = -1;        // its family, -1 for none
        std::uint8_t x_length = 0;      // its X code: this many capital X, 0 for none
        std::uint8_t own_blank = 0;     // own facts of a blank value
        std::uint8_t longer_reads = 0;  // of OWN_X and OWN_LISTED, those its table reads for a longer value
    };
    // What a field's rules read of the record: governing fields and a family. Fields
    // that read the same share a combination number.
    struct ReadSet {
        std::array<std::uint8_t, GOVERNING_COUNT> governing{};  // indices into GOVERNING
        unsigned count = 0;
        int family = -1;  // the family whose X count is read last, -1 for none
        bool operator==(const ReadSet&) const = default;
    };
    // What each class adds to every read set's combination number.
    using Weights = std::array<std::uint16_t, RecordState::MAX_READ_SETS>;

    // The steps of build(), in order.
    std::array<std::uint64_t, FIELD_COUNT> take_active_rules(const Settings& settings);
    void note_own_facts(const ReferenceData& refs, std::array<std::size_t, FIELD_COUNT>& character_row);
    void find_read_sets(const std::array<std::uint64_t, FIELD_COUNT>& facts_read);
    void weigh_read_sets();
    void build_tables(std::array<std::size_t, FIELD_COUNT>& table_start);
    void link(const std::array<std::size_t, FIELD_COUNT>& table_start,
              const std::array<std::size_t, FIELD_COUNT>& character_row);

    std::uint64_t combination_facts(const ReadSet& set, unsigned combination, unsigned own) const;
    std::uint8_t chain_of(unsigned field_index, std::uint64_t facts);
    void note_longer_reads(unsigned field_index);
    static unsigned own_of_longer(const FieldLookup& field, std::string_view value);
    // Where the chain begins with a rule with a test of the value's shape.
    inline Outcome shape_tested(const std::uint8_t* chain, unsigned field_index, std::string_view value,
                                const Record& record) const;

    std::vector<Rule> rules_;
    std::array<FieldLookup, FIELD_COUNT> fields_{};
    std::vector<ReadSet> read_sets_;
    std::vector<std::vector<unsigned>> families_;  // field indices of each family
    // A record's combination numbers are the sum of its classes' rows.
    std::array<std::array<Weights, MAX_GOVERNING_CLASSES>, GOVERNING_COUNT> class_weights_{};
    std::array<std::array<Weights, FAMILY_CLASSES>, RecordState::MAX_FAMILIES> family_weights_{};
    std::vector<std::uint8_t> tables_;  // every field's table, end to end
    // Each chain: rule indices within the field, ended by NO_RULE, where none is broken.
    // Chains are shared; `chain_starts_` gives where each field's begin.
    std::vector<std::uint8_t> chains_;
    std::vector<std::uint16_t> chain_starts_;
    // The own facts of each one-character value: a row for each kind of field.
    std::vector<std::array<std::uint8_t, 256>> character_own_facts_;
    const ReferenceData* refs_ = nullptr;
};

// The X code and listed of a value of two characters or more, those the field's table
// reads only: a fact that no entry depends on is not worth its lookup.
inline unsigned RuleLookup::own_of_longer(const FieldLookup& field, std::string_view v) {
    const unsigned read = field.longer_reads;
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
    const std::uint8_t chain = field.table[state.combination[field.read_set] * OWN_STATES + own];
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
