/*
 * Checks how a file is replaced by way of a temporary beside it. A journal of flushes and renames
 * shows the order of the disk operations for a write and for a copy, and a copy without a source
 * shows that a failure leaves the destination as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/content/atomic_file.h"
#include "support/sync_journal.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

// The new content is on the disk before it takes the old file's place, and the rename is flushed
// with its folder: a power loss at any point leaves the old file or the whole new one.
TEST(AtomicFileTest, ReplacementsFlushTheFileThenRenameThenFlushTheFolder) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder, const fs::path& destination)> replace;
    };
    const Case cases[] = {
        {"a write",
         [](const fs::path&, const fs::path& destination) {
             engine::WriteFileAtomically(destination, "new", 3);
         }},
        {"a copy",
         [](const fs::path& folder, const fs::path& destination) {
             engine::CopyFileAtomically(folder / "source.txt", destination);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        test_support::TempDir temp;
        // The journal's paths are compared as text, so symbolic links in the temporary folder's
        // path are resolved first.
        const fs::path folder = fs::canonical(temp.path());
        temp.Write("source.txt", "new");
        // The destination has a folder of its own, so a flush of the source's folder could not
        // pass for the one expected.
        const fs::path destination = temp.Write("sub/file.txt", "old");
        // The same destination gives the same temporary name each time, which lets the test
        // predict it.
        const fs::path temporary = engine::TemporaryBeside(folder / "sub/file.txt");

        // Starts after the files above are written, so only the replacement's own operations are
        // in it.
        test_support::SyncJournal journal;
        test.replace(folder, folder / "sub/file.txt");
        EXPECT_EQ(journal.Take(),
                  (std::vector<std::string>{
                      "fsync " + temporary.string(),
                      "rename " + temporary.string() + " " + (folder / "sub/file.txt").string(),
                      "fsync " + (folder / "sub").string(),
                  }));
        EXPECT_EQ(ReadFile(destination), "new");
        EXPECT_FALSE(fs::exists(temporary));
    }
}

TEST(AtomicFileTest, AFailedCopyLeavesTheOldFileAndNoTemporary) {
    test_support::TempDir temp;
    const fs::path destination = temp.Write("file.txt", "old");
    EXPECT_THROW(engine::CopyFileAtomically(temp / "missing.txt", destination),
                 fs::filesystem_error);
    EXPECT_EQ(ReadFile(destination), "old");
    EXPECT_FALSE(fs::exists(engine::TemporaryBeside(destination)));
}

}  // namespace
