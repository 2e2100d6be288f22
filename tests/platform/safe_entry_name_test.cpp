#include <gtest/gtest.h>

#include <string>

#include "platform/content/zip_archive.h"

namespace {

TEST(SafeEntryNameTest, RefusesNamesThatLeaveTheFolderOrBreakALine) {
    struct Case {
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"DownLoad/AssetBundles/ui.bytes", true},
        {"a", true},
        {"a/b.c/d..e/.hidden", true},
        {"", false},
        {"/etc/passwd", false},
        {"a/../b", false},
        {"..", false},
        {"./a", false},
        {"a/.", false},
        {"a//b", false},
        {"a/", false},
        {"a\\b", false},
        {"a b", false},
        {std::string("a\0b", 3), false},
        {"a\tb", false},
        {"a\nb", false},
        {"a\rb", false},
        {"a\x7f", false},
        {"\xe4\xb8\xad.bytes", true},  // UTF-8 beyond ASCII is a name like any other
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(engine::IsSafeEntryName(test.name), test.safe);
    }
}

// Names long enough to be checked several bytes at once: a refused byte or part is refused at
// every place, across and inside each run of bytes.
TEST(SafeEntryNameTest, RefusesAFaultAtEveryPlaceOfALongName) {
    const std::string base = "DownLoad/AssetBundles/folder12/bundle1234.bytes";
    ASSERT_TRUE(engine::IsSafeEntryName(base));
    const std::string faults[] = {
        " ", std::string(1, '\0'), "\t", "\n", "\x1f", "\x7f", "\\", "//", "/./", "/../",
    };
    for (const std::string& fault : faults) {
        for (std::size_t at = 1; at < base.size(); ++at) {
            std::string name = base;
            name.insert(at, fault);
            SCOPED_TRACE(testing::Message()
                         << "fault " << testing::PrintToString(fault) << " at " << at);
            EXPECT_FALSE(engine::IsSafeEntryName(name));
        }
    }
    for (const std::string& name :
         {"/" + base, base + "/", "./" + base, base + "/..", base + "/."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(engine::IsSafeEntryName(name));
    }
    // Bytes just outside each refused range are a name's like any other.
    EXPECT_TRUE(engine::IsSafeEntryName("folder!!/bundle~~[]/0123456789.bytes\x80\xff"));
}

}  // namespace
