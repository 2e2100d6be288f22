#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "framework/common/IOUtil.h"
#include "platform/log.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

TEST(IOUtilTest, TextFilesReadAndWriteWholeAndSkipTheByteOrderMark) {
    test_support::TempDir temp;
    const std::string file = (temp / "t.txt").string();
    EXPECT_EQ(IOUtil::GetFileText(file), "");
    temp.Write("t.txt", "\xEF\xBB\xBFhello 世界");
    EXPECT_EQ(IOUtil::GetFileText(file), "hello 世界");

    IOUtil::CreateTextFile(file, "new");
    EXPECT_EQ(ReadFile(file), "new");
    EXPECT_THROW(IOUtil::CreateTextFile((temp / "no/such/folder.txt").string(), "x"),
                 std::exception);

    IOUtil::DeleteFile(file);
    EXPECT_FALSE(fs::exists(file));
    IOUtil::DeleteFile(file);  // a missing file is no error
}

TEST(IOUtilTest, DeleteFileFolderNeedsAnExistingFolder) {
    test_support::TempDir temp;
    temp.Write("f/a/b.txt", "x");
    IOUtil::DeleteFileFolder((temp / "f").string());
    EXPECT_FALSE(fs::exists(temp / "f"));
    EXPECT_THROW(IOUtil::DeleteFileFolder((temp / "f").string()), std::runtime_error);
}

TEST(IOUtilTest, CopyDirectoryKeepsExistingFilesAndSkipsMeta) {
    test_support::TempDir temp;
    temp.Write("src/a.txt", "new a");
    temp.Write("src/x.META", "meta");
    temp.Write("src/sub/b.txt", "b");
    temp.Write("dst/a.txt", "old a");
    IOUtil::CopyDirectory((temp / "src").string(), (temp / "dst").string());
    EXPECT_EQ(ReadFile(temp / "dst/a.txt"), "old a");
    EXPECT_FALSE(fs::exists(temp / "dst/x.META"));
    EXPECT_EQ(ReadFile(temp / "dst/sub/b.txt"), "b");
}

TEST(IOUtilTest, FindsFilesByAnyListedExtensionAtAnyDepth) {
    test_support::TempDir temp;
    for (const char* name : {"a.png", "b.JPG", "c.txt", "noext", "d/e.png"}) {
        temp.Write(name, "x");
    }
    std::vector<std::string> found;
    IOUtil::GetallfilesOfDir(temp.path().string(), ".png.jpg", found);
    std::vector<std::string> relative;
    for (const auto& file : found) {
        relative.push_back(IOUtil::GetRelativePath(file, temp.path().string()));
    }
    std::sort(relative.begin(), relative.end());
    EXPECT_EQ(relative, (std::vector<std::string>{"a.png", "b.JPG", "d/e.png", "noext"}));
    EXPECT_EQ(IOUtil::GetRelativePath((temp / "x.txt").string(), (temp / "d").string()),
              "../x.txt");
}

TEST(IOUtilTest, CopyDirectoryFileReplacesTheDestinationAndLogsIoErrors) {
    test_support::TempDir temp;
    temp.Write("src.txt", "fresh");
    temp.Write("out/dest.txt", "stale");
    IOUtil::CopyDirectoryFile((temp / "src.txt").string(), (temp / "out/dest.txt").string());
    EXPECT_EQ(ReadFile(temp / "out/dest.txt"), "fresh");
    IOUtil::CopyDirectoryFile((temp / "src.txt").string(), (temp / "new/dir/dest.txt").string());
    EXPECT_EQ(ReadFile(temp / "new/dir/dest.txt"), "fresh");

    engine::ScopedLogCapture capture;
    IOUtil::CopyDirectoryFile((temp / "missing.txt").string(), (temp / "out/dest.txt").string());
    EXPECT_EQ(ReadFile(temp / "out/dest.txt"), "fresh");  // nothing lost
    EXPECT_FALSE(capture.lines().empty());
}

}  // namespace
