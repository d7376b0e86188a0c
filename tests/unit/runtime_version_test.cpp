// Which registered version texts mean that a runtime is installed.
#include "browser/runtime_version.h"

#include <gtest/gtest.h>

#include "shell/unicode.h"

namespace {

struct VersionCase {
    const char16_t* text;
    bool installed;
};

TEST(RuntimeVersion, OnlyADottedVersionAboveZeroMeansInstalled) {
    const VersionCase cases[] = {
        {u"120.0.2210.91", true},
        {u"86.0.616.0", true},
        {u"0.0.0.1", true},
        {u"1", true},
        {u"0.0.0.0", false},
        {u"0", false},
        {u"", false},
        {u"120..0.1", false},
        {u".120.0", false},
        {u"120.0.", false},
        {u"120.0.2210.91 ", false},
        {u"v120.0", false},
        {u"\uFF11\uFF12\uFF10", false},  // full-width digits are not digits here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isInstalledVersion(c.text), c.installed) << utf16ToUtf8(c.text);
    }
}

}  // namespace
