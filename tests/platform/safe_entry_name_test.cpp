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

}  // namespace
