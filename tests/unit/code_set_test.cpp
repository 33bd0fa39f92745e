// A code set against the scan of its list, which it must answer like.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "refdata/code_set.h"
#include "refdata/string_pool.h"
#include "unit/support.h"

namespace kavlo {
namespace {

// Random lists of codes of 0 to 12 characters, so that every way a code is held is
// tried: the empty code, one character, two or three and four to eight (packed into
// one number, two different ways), and longer (hashed). Each list's codes are asked
// for with a byte changed at each place, with one byte more and one less, so that a
// packing that loses a byte finds a code that is not listed. Small alphabets make
// codes that differ in one byte common; the widest takes every byte but NUL, which
// no entry or value can hold.
TEST(CodeSet, AnswersWhatAScanOfItsListAnswers) {
    std::mt19937 random(24230);
    std::string every_byte;
    for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
    const std::string alphabets[] = {"01", "X0x", "0123456789", every_byte};
    constexpr unsigned LONGEST = 12;
    test::Kit kit;
    unsigned asked = 0;
    for (int round = 0; round < 600; ++round) {
        const std::string& alphabet = alphabets[round % std::size(alphabets)];
        // Most lists hold codes of one length, the rest of every length; a few hold
        // hundreds, so that their sets probe far.
        const bool one_length = round % 3 != 2;
        const unsigned length = round / 3 % (LONGEST + 1);
        const unsigned entries = round % 25 == 0 ? 400 : random() % 24;
        auto code = [&](unsigned n) {
            std::string text(n, ' ');
            for (char& c : text) c = alphabet[random() % alphabet.size()];
            return text;
        };
        StringList list;
        LoadCounters counters;
        std::vector<std::string> codes;
        for (unsigned i = 0; i < entries; ++i) {
            codes.push_back(code(one_length ? length : random() % (LONGEST + 1)));
            kit.refs.pool.list_append(list, codes.back(), counters);
        }
        CodeSet set;
        set.build(list);
        ASSERT_EQ(set.empty(), entries == 0);

        // Each listed code, and codes a byte away from it.
        std::vector<std::string> values;
        for (const std::string& listed : codes) {
            values.push_back(listed);
            for (std::size_t at = 0; at < listed.size(); ++at) {
                std::string changed = listed;
                changed[at] = alphabet[random() % alphabet.size()];
                values.push_back(changed);
                changed[at] = static_cast<char>(listed[at] ^ 1);
                if (changed[at] != '\0') values.push_back(changed);
            }
            values.push_back(listed + alphabet[random() % alphabet.size()]);
            if (listed.empty()) continue;
            values.push_back(listed.substr(0, listed.size() - 1));
            values.push_back(listed.substr(1));
        }
        for (unsigned n = 0; n <= LONGEST + 1; ++n) values.push_back(code(n));
        for (const std::string& value : values) {
            const bool listed = lookup_valid_entry(list, value) == 1;
            ASSERT_EQ(set.contains(value), listed)
                << "<" << value << ">, " << value.size() << " characters, among " << entries << " codes";
        }
        asked += static_cast<unsigned>(values.size());
    }
    EXPECT_GT(asked, 100000u);
}

}  // namespace
}  // namespace kavlo
