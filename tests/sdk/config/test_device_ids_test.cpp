/*
 * Checks how a text is split into device ids and how the ids of Test_DeviceIds.txt are added to a
 * caller's list. Parse is given raw text, while AppendTo finds the file on a simulated device,
 * once in the app package and once in the package data folder. AppendTo's result tells whether
 * there was a file, not whether it held a useful id.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "sdk/config/TestDeviceIds.h"
#include "sdk_config_fixture.h"

namespace {

using SDK::Config::TestDeviceIds;
using Ids = std::vector<std::string>;

TEST(TestDeviceIdsTest, EachLineIsOneTrimmedId) {
    struct Case {
        const char* text;
        Ids ids;
    };
    // The text is split at line feeds and each piece is then trimmed, so a final line feed leaves
    // an empty last id. A carriage return alone does not split: "\r\n\r" has one line feed and
    // gives two pieces, both trimmed to nothing.
    const Case cases[] = {
        {"A1B2\r\nC3D4\r\n", {"A1B2", "C3D4", ""}},
        {"", {""}},
        {"only", {"only"}},
        {"  x \t\n\n\ty\n", {"x", "", "y", ""}},
        // Unicode spaces trim too; there is no comment syntax.
        {"\xE3\x80\x80id\xC2\xA0\n# not a comment", {"id", "# not a comment"}},
        {"\r\n\r", {"", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TestDeviceIds::Parse(c.text), c.ids) << '"' << c.text << '"';
    }
}

TEST(TestDeviceIdsTest, TheFileIsAppendedInOrderAndEachIdLogged) {
    const sdk_test::SdkSwitchesGuard guard;
    sdk_test::PackageDevice device(engine::PlatformKind::Android);
    device.WriteApk("Test_DeviceIds.txt", "A1B2\r\nC3D4\r\n");
    const engine::ScopedLogCapture log;
    // An id that is already present shows that the file's ids go behind it and do not replace the
    // list.
    Ids ids{"kept"};
    ASSERT_TRUE(TestDeviceIds::AppendTo(ids));
    EXPECT_EQ(ids, (Ids{"kept", "A1B2", "C3D4", ""}));
    // The empty last id is logged like the others, which leaves a line ending in the two blanks
    // after the colon.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"<color=green>tzGameSdk__test device:  A1B2</color>",
                                        "<color=green>tzGameSdk__test device:  C3D4</color>",
                                        "<color=green>tzGameSdk__test device:  </color>"}));
}

TEST(TestDeviceIdsTest, AnEmptyFileIsOneEmptyIdAndAMissingOneChangesNothing) {
    const sdk_test::SdkSwitchesGuard guard;
    sdk_test::PackageDevice device;
    Ids ids{"kept"};
    const engine::ScopedLogCapture log;
    EXPECT_FALSE(TestDeviceIds::AppendTo(ids));
    EXPECT_EQ(ids, Ids{"kept"});
    EXPECT_TRUE(log.lines().empty());

    // A file of zero length differs from a missing one. The same list, untouched by the failed
    // call, now gains one empty id.
    device.WriteFolder("Test_DeviceIds.txt", "");
    EXPECT_TRUE(TestDeviceIds::AppendTo(ids));
    EXPECT_EQ(ids, (Ids{"kept", ""}));
}

}  // namespace
