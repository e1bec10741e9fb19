// The names the menu shows: equal names are told apart by their place
// among them, the first keeping its own.
#include <gtest/gtest.h>

#include <vector>

#include "platform/InputNames.h"

namespace {

struct NamesCase {
    std::vector<plat::WString> given;
    std::vector<plat::WString> shown;
};

TEST(InputNames, EqualNamesToldApartByTheirPlace) {
    const NamesCase cases[] = {
        {{}, {}},
        {{u"Mic"}, {u"Mic"}},
        {{u"Mic", u"Line"}, {u"Mic", u"Line"}},
        {{u"USB Audio", u"USB Audio"}, {u"USB Audio", u"USB Audio (2)"}},
        {{u"A", u"B", u"A", u"B", u"A"}, {u"A", u"B", u"A (2)", u"B (2)", u"A (3)"}},
        // Case matters: these are two names.
        {{u"mic", u"Mic"}, {u"mic", u"Mic"}},
    };
    for (const NamesCase& c : cases) {
        std::vector<plat::InputDevice> inputs;
        for (std::size_t i = 0; i < c.given.size(); ++i)
            inputs.push_back({plat::WString(1, static_cast<char16_t>(u'0' + i)), c.given[i]});
        plat::TellEqualNamesApart(inputs);
        ASSERT_EQ(inputs.size(), c.shown.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            EXPECT_EQ(inputs[i].name, c.shown[i]) << i;
            EXPECT_EQ(inputs[i].id, plat::WString(1, static_cast<char16_t>(u'0' + i)));
        }
    }
}

}  // namespace
