/*
 * Tests a store that writes content files under one folder through temporaries renamed into place.
 * Storing makes a file visible at once but leaves it pending; a separate flush sends the pending
 * files and their folders to the disk. The journal records from its construction on, so where a
 * test creates it decides which renames and syncs are compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/startup/ContentStore.h"
#include "platform/files/scratch_entry.h"
#include "support/sync_journal.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

// Every file under folder whose name starts with the store's temporary prefix.
std::vector<fs::path> Temporaries(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // The search is recursive because a temporary lies beside its target, in whatever
        // subfolder that is.
        if (entry.path().filename().string().starts_with(ContentStore::kTemporaryPrefix)) {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST(ContentStoreTest, ReplacesInOneStepAndFlushesOnlyWhenAsked) {
    test_support::TempDir temp;
    // The journal's entries are compared as full path strings, so a symbolic link in the temporary
    // path is resolved first.
    const fs::path data = fs::canonical(temp.path());
    temp.Write("DownLoad/a.bytes", "old");
    ContentStore store(data);

    test_support::SyncJournal journal;
    store.Store("DownLoad/a.bytes", "new");
    store.Store("DownLoad/New/b.bytes", "bee");
    EXPECT_EQ(ReadFile(data / "DownLoad/a.bytes"), "new");
    EXPECT_EQ(ReadFile(data / "DownLoad/New/b.bytes"), "bee");
    EXPECT_TRUE(Temporaries(data).empty());
    // Take also empties the journal, so the comparison after the flush sees the flush's own calls
    // alone.
    const std::vector<std::string> stored = journal.Take();
    ASSERT_EQ(stored.size(), 2u);  // two renames, no flush yet
    // With the temporary in the target's own folder the rename stays within one file system and
    // can replace the old file in one step.
    EXPECT_TRUE(stored[0].starts_with("rename " + (data / "DownLoad" / ".store-").string()));
    EXPECT_TRUE(stored[0].ends_with(" " + (data / "DownLoad/a.bytes").string()));
    EXPECT_TRUE(store.HasPending());

    store.Flush();
    // The files, then their folders, the new folder's parent included.
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{
                                  "fsync " + (data / "DownLoad/New/b.bytes").string(),
                                  "fsync " + (data / "DownLoad/a.bytes").string(),
                                  "fsync " + (data / "DownLoad").string(),
                                  "fsync " + (data / "DownLoad/New").string(),
                              }));
    EXPECT_FALSE(store.HasPending());
    store.Flush();
    EXPECT_TRUE(journal.Take().empty());
}

// Flushing a file at a time costs a journal commit each; a batch goes to the disk at once.
TEST(ContentStoreTest, ABatchOfFilesIsFlushedWithOneSyncOfTheFileSystem) {
    test_support::TempDir temp;
    const fs::path data = fs::canonical(temp.path());
    ContentStore store(data);
    // Two pending files were synced one by one in the test above; ten go out with a single syncfs
    // on the store's folder.
    for (int i = 0; i < 10; ++i) {
        store.Store("DownLoad/f" + std::to_string(i) + ".bytes", "bytes");
    }
    test_support::SyncJournal journal;
    store.Flush();
    EXPECT_EQ(journal.Take(), std::vector<std::string>{"syncfs " + data.string()});
    EXPECT_FALSE(store.HasPending());
}

TEST(ContentStoreTest, RefusesUnsafeNamesAndLeavesTheOldFileOnFailure) {
    test_support::TempDir temp;
    const fs::path data = temp.path();
    temp.Write("DownLoad/a.bytes", "old");
    fs::create_directories(data / "DownLoad/folder.bytes");
    ContentStore store(data / "DownLoad");

    // Refused names raise invalid_argument, which callers can tell from the runtime_error of a
    // write that failed.
    for (const char* name : {"../escape.bytes", "/abs.bytes", "a b.bytes", "a/./b", ""}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(store.Store(name, "x"), std::invalid_argument);
    }
    // The store's root is DownLoad, so the first name would have landed here, one level up.
    EXPECT_FALSE(fs::exists(data / "escape.bytes"));
    // A folder in the way: a clear error, no temporary left.
    EXPECT_THROW(store.Store("folder.bytes", "x"), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(data / "DownLoad/folder.bytes"));
    EXPECT_THROW(store.StoreFile("a.bytes", data / "missing"), std::runtime_error);
    EXPECT_EQ(ReadFile(data / "DownLoad/a.bytes"), "old");
    EXPECT_TRUE(Temporaries(data).empty());
}

TEST(ContentStoreTest, MovesAFinishedFileIntoPlace) {
    test_support::TempDir temp;
    const fs::path body = temp.Write("body.tmp", "downloaded");
    ContentStore store(temp / "data");
    store.StoreFile("DownLoad/x/y.bytes", body);
    EXPECT_EQ(ReadFile(temp / "data/DownLoad/x/y.bytes"), "downloaded");
    // The body is moved, not copied, and like any stored file it stays pending until a flush.
    EXPECT_FALSE(fs::exists(body));
    EXPECT_TRUE(store.HasPending());
}

TEST(ContentStoreTest, RemovesAbandonedTemporariesAtStartButNotLiveOnes) {
    test_support::TempDir temp;
    const fs::path data = temp.path();
    temp.Write(std::string("DownLoad/AssetBundles/") + ".store-abandoned", "torn");
    temp.Write(std::string(".store-top"), "torn");
    temp.Write("DownLoad/keep.bytes", "content");
    // This temporary is still held by a ScratchEntry, unlike the two files above that share its
    // prefix.
    engine::ScratchEntry live = engine::ScratchEntry::Create(
        data / "DownLoad", ContentStore::kTemporaryPrefix, engine::ScratchEntry::Kind::File);

    // The constructor does the cleaning, subfolders included.
    ContentStore store(data);
    EXPECT_EQ(Temporaries(data), (std::vector<fs::path>{live.path()}));
    EXPECT_EQ(ReadFile(data / "DownLoad/keep.bytes"), "content");
}

}  // namespace
