// Lower-casing for title matching uses the full Unicode tables on every system, independent of
// the user's locale.
#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

TEST(LowerText, MapsEveryScriptNotOnlyAscii) {
    struct Case {
        std::string text;
        std::string lower;
    };
    const std::vector<Case> cases = {
        {"Inbox - MAIL 42", "inbox - mail 42"},
        {"ÉCOLE ÀÇÑØ", "école àçñø"},
        {"ПРИВЕТ Мир", "привет мир"},
        {"ΑΒΓ ΔΕΖ", "αβγ δεζ"},
        {"ԱՐԵՎ", "արեվ"},
        {"ＡＢＣ", "ａｂｃ"},
        {"ǄǇ", "ǆǉ"},
        {"İstanbul", "i\u0307stanbul"},
        {"日本語 ß", "日本語 ß"},
        {"", ""},
        {"A\xff" "B\xc3", "a\xff" "b\xc3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::lower_text(c.text), c.lower) << c.text;
    }
}

}  // namespace
