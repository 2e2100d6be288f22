#include <gtest/gtest.h>

#include <string>

#include "framework/startup/ReservedNames.h"

namespace {

TEST(ReservedNamesTest, TheUpdatersOwnFilesAndFoldersAreReservedAtTheirPlace) {
    struct Case {
        std::string name;
        bool reserved;
    };
    const Case cases[] = {
        // The version records, their journals and the server file's signature, in any case.
        {"VersionFile.txt", true},
        {"versionfile.TXT", true},
        {"NoFristPageVersionFile.txt", true},
        {"VersionFile.txt.journal", true},
        {"NoFristPageVersionFile.txt.journal", true},
        {"VersionFile.txt.sig", true},
        {"VersionFile.txt/inside", true},
        // Only at the top of the data folder.
        {"DownLoad/VersionFile.txt", false},
        {"DownLoad/VersionFile.txt.sig", false},
        {"VersionFile.txt.bak", false},
        // Any journal, anywhere.
        {"DownLoad/Datas/a.journal", true},
        {"DownLoad/Datas/a.JOURNAL", true},
        {"DownLoad/Datas/a.journal.txt", false},
        {"DownLoad/journal", false},
        // The request body folder and whatever it holds.
        {"RequestBodies", true},
        {"requestbodies/body-1", true},
        {"DownLoad/RequestBodies/a", false},
        {"RequestBodiesX", false},
        // The store's temporaries and partial downloads, at any depth.
        {".store-abc", true},
        {"DownLoad/.STORE-abc", true},
        {".partial", true},
        {".partial/0123", true},
        {"DownLoad/.Partial/a", true},
        {"DownLoad/.partial-old", true},
        {"Data.v2/a.b/.partial/c", true},
        {"Data.v2/a.b/.store-x", true},
        {"DownLoad/store-abc", false},
        {"DownLoad/a.store-b", false},
        {"DownLoad/partial", false},
        // Ordinary content.
        {"DownLoad/AssetBundles/ui.bytes", false},
        {"DownLoad/AssetBundles/Dll/HotUpdate.dll.bytes.sig", false},
        {".hidden", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(IsReservedContentName(test.name), test.reserved);
    }
}

}  // namespace
