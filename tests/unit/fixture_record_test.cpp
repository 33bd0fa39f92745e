// The record the rule tests start from passes every field's rules in every layout:
// a case that expects a rule then owes it to what the case changed. No layout has a
// structure error: the 64 tabs that separate the tab-separated fields are legal.
#include <gtest/gtest.h>

#include "input/field_table.h"
#include "unit/support.h"

namespace kavlo {
namespace {

TEST(FixtureRecord, PassesEveryFieldInEveryLayout) {
    test::Kit kit;
    kit.load_fixture_lists();
    for (std::uint32_t format : {INPUT_COMMA, INPUT_TAB, INPUT_FIXED}) {
        const test::Line line(test::record_in(format), format);
        EXPECT_EQ(line.fields_found(), static_cast<int>(FIELD_COUNT)) << format;
        EXPECT_EQ(line.errors().size(), 0u) << format;
        for (unsigned field = 0; field < FIELD_COUNT; ++field) {
            const Outcome outcome = test::check_field(kit, line.record(), field);
            EXPECT_EQ(outcome.rule, 0u) << field_table[field].name << " in layout " << format;
            EXPECT_EQ(outcome.severity, SEV_NONE) << field_table[field].name << " in layout " << format;
        }
    }
}

}  // namespace
}  // namespace kavlo
