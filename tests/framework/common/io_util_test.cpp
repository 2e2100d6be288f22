/*
 * Exercises IOUtil on real files in a temporary folder for each test: reading and writing text,
 * deleting, copying files and trees, and searching by extension. The functions differ in how they
 * treat trouble: some ignore a missing file, some throw, and the single-file copy logs. The last
 * test records the disk operations to fix the order in which a file is replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "framework/common/IOUtil.h"
#include "platform/content/atomic_file.h"
#include "platform/log.h"
#include "support/sync_journal.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

TEST(IOUtilTest, TextFilesReadAndWriteWholeAndSkipTheByteOrderMark) {
    test_support::TempDir temp;
    const std::string file = (temp / "t.txt").string();
    // A file that does not exist reads as empty text and is no error.
    EXPECT_EQ(IOUtil::GetFileText(file), "");
    // The first three bytes are the UTF-8 byte order mark. The last hex escape ends only because
    // 'h' is no hex digit; text starting with a to f or a digit would be swallowed by it.
    temp.Write("t.txt", "\xEF\xBB\xBFhello 世界");
    EXPECT_EQ(IOUtil::GetFileText(file), "hello 世界");

    IOUtil::CreateTextFile(file, "new");
    EXPECT_EQ(ReadFile(file), "new");
    // CreateTextFile does not make parent folders, unlike CopyDirectoryFile further down.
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
    temp.Write("src/.meta", "meta");
    temp.Write("src/sub/b.txt", "b");
    temp.Write("src/sub/.Meta", "meta");
    temp.Write("dst/a.txt", "old a");
    // The extension is compared without regard to case, and a file named just ".meta" counts as
    // well, also in subfolders.
    IOUtil::CopyDirectory((temp / "src").string(), (temp / "dst").string());
    EXPECT_EQ(ReadFile(temp / "dst/a.txt"), "old a");
    EXPECT_FALSE(fs::exists(temp / "dst/x.META"));
    EXPECT_FALSE(fs::exists(temp / "dst/.meta"));
    EXPECT_FALSE(fs::exists(temp / "dst/sub/.Meta"));
    EXPECT_EQ(ReadFile(temp / "dst/sub/b.txt"), "b");
}

TEST(IOUtilTest, FindsFilesByAnyListedExtensionAtAnyDepth) {
    test_support::TempDir temp;
    // A dot-file's extension is its whole name; a dotted folder lends its file nothing.
    for (const char* name :
         {"a.png", "b.JPG", "c.txt", "noext", "d/e.png", ".gitignore", "d/.png", "f.png/g.txt"}) {
        temp.Write(name, "x");
    }
    std::vector<std::string> found;
    // The wanted extensions come as one run-together string. "noext" is found too: an empty
    // extension counts as listed.
    IOUtil::GetallfilesOfDir(temp.path().string(), ".png.jpg", found);
    std::vector<std::string> relative;
    for (const auto& file : found) {
        relative.push_back(IOUtil::GetRelativePath(file, temp.path().string()));
    }
    // The order of a folder walk is not fixed, so the names are sorted before comparing.
    std::sort(relative.begin(), relative.end());
    EXPECT_EQ(relative, (std::vector<std::string>{"a.png", "b.JPG", "d/.png", "d/e.png", "noext"}));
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
    // The missing source must be noticed before the old destination is touched.
    EXPECT_EQ(ReadFile(temp / "out/dest.txt"), "fresh");  // nothing lost
    EXPECT_FALSE(capture.lines().empty());
}

// Both replace a single file: it reaches the disk before the rename, and the rename is flushed.
TEST(IOUtilTest, ReplacedFilesAreFlushedBeforeAndAfterTheRename) {
    test_support::TempDir temp;
    const fs::path folder = fs::canonical(temp.path());
    temp.Write("src.txt", "fresh");
    temp.Write("dest.txt", "stale");
    const fs::path destination = folder / "dest.txt";
    // The expected list needs the temporary name in advance, so the name must be the same each
    // time for one destination.
    const fs::path temporary = engine::TemporaryBeside(destination);
    // Without the first flush a crash could leave the final name on incomplete contents; without
    // the last one the rename itself could be lost.
    const std::vector<std::string> durable = {
        "fsync " + temporary.string(),
        "rename " + temporary.string() + " " + destination.string(),
        "fsync " + folder.string(),
    };
    // Starts after the setup writes, so those do not show up in the list.
    test_support::SyncJournal journal;
    IOUtil::CopyDirectoryFile((folder / "src.txt").string(), destination.string());
    EXPECT_EQ(journal.Take(), durable);
    IOUtil::CreateTextFile(destination.string(), "written");
    EXPECT_EQ(journal.Take(), durable);
    EXPECT_EQ(ReadFile(destination), "written");
}

}  // namespace
