/*
 * These tests drive a version record through its life on a real temporary directory and compare
 * the record file and its journal byte for byte. Recording appends a line to the journal and
 * leaves the record file alone; folding merges the journal into the record file and removes it. An
 * empty journal line is a mark: the lines above it are on the disk together with the files they
 * name. Opening a record folds a journal left behind, and the boot id decides whether lines below
 * the last mark count. Scopes and a forked child stand for processes that end before they fold.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/startup/VersionFile.h"
#include "framework/startup/VersionRecord.h"
#include "support/sync_journal.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

// The order of the arguments is the order of the fields in a line, with the flag written as 1 or
// 0: Entry("DownLoad/b.bytes", "d9", 5, true) becomes "DownLoad/b.bytes d9 5 1".
DownloadDataEntity Entry(std::string name, std::string md5, int size = 1, bool first = true) {
    return DownloadDataEntity{
        .FullName = std::move(name), .MD5 = std::move(md5), .Size = size, .IsFristData = first};
}

// The record most tests start from. The capital B matters: it lets a test record "b.bytes" and see
// that the old entry is updated under its old spelling.
constexpr const char* kLocal = "1.0.3\nDownLoad/a.bytes d1 1 1\nDownLoad/B.bytes d2 2 0\n";

class VersionRecordTest : public ::testing::Test {
  protected:
    fs::path Journal() const { return temp.path() / "VersionFile.txt.journal"; }
    // Adds no line end of its own, so a test can leave a torn line. The stream is a temporary that
    // closes at the end of the statement, so the text is in the file when this returns.
    void AppendToJournal(const std::string& text) const {
        std::ofstream(Journal(), std::ios::binary | std::ios::app) << text;
    }

    test_support::TempDir temp;
};

TEST_F(VersionRecordTest, FoldingWritesTheVersionFileFormatAndDropsTheJournal) {
    temp.Write("VersionFile.txt", kLocal);
    ContentStore store(temp.path());
    VersionRecord record(store, "VersionFile.txt", "boot-1");
    EXPECT_TRUE(record.exists());
    EXPECT_EQ(record.version(), "1.0.3");

    // Names match ignoring case; a name not in the record is appended.
    record.Record("1.0.5", Entry("DownLoad/b.bytes", "d9", 5, true));
    // The second call adds only its own line: the version and boot header is written once, when
    // the journal begins.
    record.Record("1.0.5", Entry("DownLoad/c.bytes", "d3", 3, false));
    EXPECT_EQ(ReadFile(temp / "VersionFile.txt"), kLocal);  // untouched until the fold
    EXPECT_EQ(ReadFile(Journal()),
              "1.0.5\nboot boot-1\nDownLoad/b.bytes d9 5 1\nDownLoad/c.bytes d3 3 0\n");

    record.Fold();
    // B.bytes keeps its place and its spelling but takes the new digest, size and flag, a.bytes is
    // untouched, and c.bytes goes to the end. The version line changes with them.
    EXPECT_EQ(ReadFile(temp / "VersionFile.txt"),
              "1.0.5\nDownLoad/a.bytes d1 1 1\nDownLoad/B.bytes d9 5 1\nDownLoad/c.bytes d3 3 0\n");
    // The text held in memory must equal the file after a fold, or a later rewrite would undo part
    // of it.
    EXPECT_EQ(record.Text(), ReadFile(temp / "VersionFile.txt"));
    EXPECT_FALSE(fs::exists(Journal()));
}

TEST_F(VersionRecordTest, AKilledUpdateResumesFromItsJournalWithoutTheTornLine) {
    temp.Write("VersionFile.txt", kLocal);
    {
        // The scope ends the first record without a fold, so its journal is still there for the
        // second one to find.
        ContentStore store(temp.path());
        VersionRecord record(store, "VersionFile.txt", "boot-1");
        record.Record("1.0.5", Entry("DownLoad/a.bytes", "n1"));
        // Puts a mark between the two lines. With the same boot id at reopening the line below it
        // must count too, so n4 is expected in the result.
        record.Flush();
        record.Record("1.0.5", Entry("DownLoad/d.bytes", "n4"));
        // Gone without a fold, then a line cut short mid-append.
    }
    // This line has neither its last field nor a line end. Reading it as an entry would give
    // B.bytes a digest whose recording never finished, so the fold must keep d2.
    AppendToJournal("DownLoad/B.bytes n2 12");

    ContentStore store(temp.path());
    VersionRecord record(store, "VersionFile.txt", "boot-1");
    EXPECT_EQ(ReadFile(temp / "VersionFile.txt"),
              "1.0.5\nDownLoad/a.bytes n1 1 1\nDownLoad/B.bytes d2 2 0\nDownLoad/d.bytes n4 1 1\n");
    EXPECT_EQ(record.Text(), ReadFile(temp / "VersionFile.txt"));
    EXPECT_FALSE(fs::exists(Journal()));
}

TEST_F(VersionRecordTest, AfterARestartOfTheMachineOnlyFlushedLinesCount) {
    struct Case {
        const char* what;
        // The journal is always written under "boot-1"; this is the id the reopened record is
        // given, and an empty one means it is unknown. Data handed to the system outlives a killed
        // process but not surely a restart, so only an equal id lets unmarked lines count.
        std::string bootAtReopen;
        std::string expected;
    };
    const Case cases[] = {
        {"same boot: every whole line", "boot-1",
         "1.0.5\nDownLoad/a.bytes n1 1 1\nDownLoad/B.bytes n2 1 1\n"},
        {"another boot: lines above the last mark", "boot-2",
         "1.0.5\nDownLoad/a.bytes n1 1 1\nDownLoad/B.bytes d2 2 0\n"},
        {"boot unknown: lines above the last mark", "",
         "1.0.5\nDownLoad/a.bytes n1 1 1\nDownLoad/B.bytes d2 2 0\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        temp.Write("VersionFile.txt", kLocal);
        {
            ContentStore store(temp.path());
            VersionRecord record(store, "VersionFile.txt", "boot-1");
            record.Record("1.0.5", Entry("DownLoad/a.bytes", "n1"));
            // The mark falls between n1 and n2, so the cases differ only in whether B.bytes
            // becomes n2 or stays d2.
            record.Flush();
            record.Record("1.0.5", Entry("DownLoad/B.bytes", "n2"));
        }
        ContentStore store(temp.path());
        VersionRecord record(store, "VersionFile.txt", test.bootAtReopen);
        EXPECT_EQ(ReadFile(temp / "VersionFile.txt"), test.expected);
    }
}

TEST_F(VersionRecordTest, AJournalWithNothingStoredLeavesTheRecordAsItWas) {
    // From an empty file to an entry cut off before its last field, none of these holds one whole
    // entry. The version 1.0.5 must not be taken over either, or the record would claim a version
    // of which nothing was stored.
    for (const std::string journal :
         {"", "1.0.5", "1.0.5\nboot boot-1\n", "1.0.5\nboot boot-1\nDownLoad/a.bytes n1 1"}) {
        SCOPED_TRACE(journal);
        temp.Write("VersionFile.txt", kLocal);
        temp.Write("VersionFile.txt.journal", journal);
        ContentStore store(temp.path());
        VersionRecord record(store, "VersionFile.txt", "boot-1");
        EXPECT_EQ(record.version(), "1.0.3");
        EXPECT_EQ(ReadFile(temp / "VersionFile.txt"), kLocal);
        // A journal with nothing to fold is still removed, so the next one starts with a fresh
        // header.
        EXPECT_FALSE(fs::exists(Journal()));
    }
    // Without a record file, none is made.
    fs::remove(temp / "VersionFile.txt");
    // Here even the version line is empty, and there is no record file to fall back on.
    temp.Write("VersionFile.txt.journal", "\nboot boot-1\n");
    ContentStore store(temp.path());
    VersionRecord record(store, "VersionFile.txt", "boot-1");
    EXPECT_FALSE(record.exists());
    EXPECT_FALSE(fs::exists(temp / "VersionFile.txt"));
}

TEST_F(VersionRecordTest, FilesReachTheDiskBeforeTheLinesThatNameThemAreMarked) {
    temp.Write("VersionFile.txt", kLocal);
    // Sync entries are compared as whole strings, so the expected paths are built from the
    // directory with its symlinks resolved.
    const fs::path data = fs::canonical(temp.path());
    ContentStore store(data);
    VersionRecord record(store, "VersionFile.txt", "boot-1");
    // Starts after the record is open, so the list holds the syncs of the store, the recording and
    // the flush, not those of opening.
    test_support::SyncJournal syncs;
    store.Store("DownLoad/a.bytes", "new");
    record.Record("1.0.5", Entry("DownLoad/a.bytes", "n1"));
    record.Flush();
    const std::vector<std::string> order = syncs.Take();
    // This has to stop the test on a short list: with fewer than two entries, order.size() - 2
    // would wrap around to a huge index.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[1], "fsync " + (data / "DownLoad/a.bytes").string());
    // The data file is synced near the start and the journal near the end. The other way round, a
    // power cut could leave a marked line that names a file whose bytes never reached the disk.
    EXPECT_EQ(order[order.size() - 2], "fsync " + (data / "VersionFile.txt.journal").string());
    // The mark is the empty line at the end, which is why the text closes with two line ends.
    EXPECT_EQ(ReadFile(data / "VersionFile.txt.journal"),
              "1.0.5\nboot boot-1\nDownLoad/a.bytes n1 1 1\n\n");
}

// A mark made beside the frames: a placeholder until the store's flush on its own thread has put
// the files on the disk, and only then a mark; lines recorded meanwhile stay below it.
TEST_F(VersionRecordTest,
       AMarkMadeInTheBackgroundVouchesForTheLinesAboveItOnceTheFilesAreOnTheDisk) {
    struct Case {
        const char* what;
        // Whether the store's flush runs and makes the mark. If not, the journal is left with the
        // placeholder, as when the process dies before the flush is done.
        bool flushed;
        std::string bootAtReopen;
        std::string expected;
    };
    const std::string both = "1.0.5\nDownLoad/a.bytes n1 1 1\nDownLoad/B.bytes n2 1 1\n";
    const Case cases[] = {
        {"placeholder, same boot: every whole line", false, "boot-1", both},
        {"placeholder, another boot: nothing", false, "boot-2", kLocal},
        {"mark, same boot: every whole line", true, "boot-1", both},
        {"mark, another boot: the line above it", true, "boot-2",
         "1.0.5\nDownLoad/a.bytes n1 1 1\nDownLoad/B.bytes d2 2 0\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Each case starts from an empty directory, without the last case's stored file or
        // journal. The write that follows brings the directory back, which canonical needs, since
        // it fails on a path that does not exist.
        fs::remove_all(temp.path());
        temp.Write("VersionFile.txt", kLocal);
        const fs::path data = fs::canonical(temp.path());
        {
            ContentStore store(data);
            VersionRecord record(store, "VersionFile.txt", "boot-1");
            store.Store("DownLoad/a.bytes", "new");
            record.Record("1.0.5", Entry("DownLoad/a.bytes", "n1"));
            test_support::SyncJournal syncs;
            // Writes the placeholder line "-" under n1 and hands back the object that can turn it
            // into a mark later. With no new line recorded since, a second call has nothing to
            // vouch for and returns empty.
            std::optional<VersionRecord::PendingMark> mark = record.BeginMark();
            ASSERT_TRUE(mark);
            EXPECT_FALSE(record.BeginMark());  // no line since
            record.Record("1.0.5", Entry("DownLoad/B.bytes", "n2"));
            EXPECT_EQ(ReadFile(Journal()),
                      "1.0.5\nboot boot-1\nDownLoad/a.bytes n1 1 1\n-\nDownLoad/B.bytes n2 1 1\n");
            if (test.flushed) {
                // The callback holds the mark by reference, so the wait below must come before the
                // mark goes out of scope. It also has to come before the journal and the list of
                // syncs are read, as the flush works on another thread.
                ASSERT_TRUE(store.FlushInBackground([&] { mark->Make(); }));
                store.WaitForBackgroundFlush();
                // Making the mark swaps the one byte "-" for a line end: "-\n" becomes "\n\n". The
                // file keeps its length, so the line for B.bytes, appended meanwhile, stays where
                // it was and below the mark.
                EXPECT_EQ(ReadFile(Journal()),
                          "1.0.5\nboot boot-1\nDownLoad/a.bytes n1 1 1\n\n\n"
                          "DownLoad/B.bytes n2 1 1\n");
                const std::vector<std::string> order = syncs.Take();
                // Gives the position of the first such entry, or order.size() if there is none.
                const auto at = [&](const std::string& entry) {
                    return std::find(order.begin(), order.end(), entry) - order.begin();
                };
                const std::string journal = "fsync " + (data / "VersionFile.txt.journal").string();
                EXPECT_LT(at("fsync " + (data / "DownLoad/a.bytes").string()), at(journal));
                // Without this check a journal that was never synced would pass the comparison
                // above, since a missing entry counts as coming last.
                EXPECT_LT(at(journal), static_cast<std::ptrdiff_t>(order.size()));
            }
        }
        ContentStore store(data);
        VersionRecord record(store, "VersionFile.txt", test.bootAtReopen);
        EXPECT_EQ(ReadFile(temp / "VersionFile.txt"), test.expected);
    }
}

TEST_F(VersionRecordTest, ANewVersionMidUpdateFoldsTheOldOneFirst) {
    temp.Write("VersionFile.txt", kLocal);
    ContentStore store(temp.path());
    VersionRecord record(store, "VersionFile.txt", "boot-1");
    record.Record("1.0.5", Entry("DownLoad/a.bytes", "n1"));
    // A journal has one version line, so an entry for 1.0.6 cannot join the lines of 1.0.5. Those
    // are folded into the record file first, and a new journal begins with its own header.
    record.Record("1.0.6", Entry("DownLoad/B.bytes", "n2"));
    EXPECT_EQ(ReadFile(temp / "VersionFile.txt"),
              "1.0.5\nDownLoad/a.bytes n1 1 1\nDownLoad/B.bytes d2 2 0\n");
    EXPECT_EQ(ReadFile(Journal()), "1.0.6\nboot boot-1\nDownLoad/B.bytes n2 1 1\n");
}

TEST_F(VersionRecordTest, RefusesEntriesTheFormatCannotCarry) {
    ContentStore store(temp.path());
    VersionRecord record(store, "NoFristPageVersionFile.txt", "boot-1");
    EXPECT_FALSE(record.exists());
    // Spaces part the fields and line ends part the entries, so a space, a line end or an empty
    // digest would make a line that reads back as something else. The first case is a path that
    // climbs out of the content directory.
    for (const DownloadDataEntity& bad : {Entry("../x", "d"), Entry("a b", "d"), Entry("a", ""),
                                          Entry("a", "d d"), Entry("a", "d\n")}) {
        SCOPED_TRACE(bad.FullName + "|" + bad.MD5);
        EXPECT_THROW(record.Record("1.0", bad), std::invalid_argument);
    }
    // The version is a line of its own, so a line end inside it would smuggle a second line into
    // the journal.
    EXPECT_THROW(record.Record("1.0\nx y z 1", Entry("a", "d")), std::invalid_argument);
    EXPECT_TRUE(record.entries().empty());
    // The refusal comes before anything is written: not even a journal header is left.
    EXPECT_FALSE(fs::exists(temp / "NoFristPageVersionFile.txt.journal"));
}

TEST_F(VersionRecordTest, AFailedAppendRecordsNothingAndTheNextRecordStartsAfresh) {
    temp.Write("VersionFile.txt", kLocal);
    ContentStore store(temp.path());
    VersionRecord record(store, "VersionFile.txt", "boot-1");
    // A journal on a full disk: every write fails and nothing can be cut off.
    fs::create_symlink("/dev/full", Journal());
    // Each write to /dev/full fails for lack of space. The entry must not stay in memory either,
    // or the text would name a file that the journal does not know.
    EXPECT_THROW(record.Record("1.0.5", Entry("DownLoad/a.bytes", "n1")), std::runtime_error);
    EXPECT_EQ(record.Text(), kLocal);

    // The journal that failed is replaced, not continued: the link gives way to a regular file
    // with a full header, and the line for a.bytes that failed is not in it.
    record.Record("1.0.5", Entry("DownLoad/c.bytes", "n3"));
    EXPECT_FALSE(fs::is_symlink(Journal()));
    EXPECT_EQ(ReadFile(Journal()), "1.0.5\nboot boot-1\nDownLoad/c.bytes n3 1 1\n");
    EXPECT_EQ(ReadFile(temp / "VersionFile.txt"), kLocal);
}

// Files whose bytes turned out wrong lose their digests at once, so the next check fetches them.
TEST_F(VersionRecordTest, MarkingFilesMissingRewritesTheirDigestsInTheRecord) {
    // a.bytes and A.bytes differ only in case and are two entries of this record.
    temp.Write("VersionFile.txt",
               "1.0.3\nDownLoad/a.bytes d1 1 1\nDownLoad/B.bytes d2 2 0\n"
               "DownLoad/A.bytes d3 3 1\n");
    ContentStore store(temp.path());
    VersionRecord record(store, "VersionFile.txt", "boot-1");

    // One name marks both spellings, and the absent name adds nothing, so the count is 2. Only the
    // digest becomes "missing"; size and flag stay.
    EXPECT_EQ(record.MarkMissing({"DownLoad/A.bytes", "DownLoad/absent.bytes"}), 2u);
    const std::string marked =
        "1.0.3\nDownLoad/a.bytes missing 1 1\nDownLoad/B.bytes d2 2 0\n"
        "DownLoad/A.bytes missing 3 1\n";
    EXPECT_EQ(ReadFile(temp / "VersionFile.txt"), marked);
    EXPECT_EQ(record.Text(), marked);
    // Marking again, or names the record lacks, changes nothing.
    EXPECT_EQ(record.MarkMissing({"DownLoad/a.bytes", "DownLoad/c.bytes"}), 0u);
    EXPECT_EQ(ReadFile(temp / "VersionFile.txt"), marked);
    // A fresh record reads the same text back, so the marks live in the file and not just in
    // memory.
    EXPECT_EQ(VersionRecord(store, "VersionFile.txt", "boot-1").Text(), marked);

    // A record that cannot be written keeps the digests it had.
    fs::remove(temp / "VersionFile.txt");
    // Puts a directory with a file in it where the record file belongs, so the record cannot be
    // written there. B.bytes must then still have d2 in memory.
    temp.Write("VersionFile.txt/blocker", "");
    EXPECT_THROW(record.MarkMissing({"DownLoad/B.bytes"}), std::runtime_error);
    EXPECT_EQ(record.Text(), marked);
}

// A child stores and records files until it is killed; at every kill, the reopened record names
// only files that hold the recorded bytes, and none that were recorded is missing from it.
TEST_F(VersionRecordTest, SurvivesSigkillAtRandomMoments) {
    constexpr int kFiles = 400;
    // The real id of this boot. The child and the reopened record share it, so each whole line
    // counts and not just those above the last mark.
    const std::string boot = VersionRecord::CurrentBootId();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(temp.path());
        temp.Write("VersionFile.txt", "1.0.0\n");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ContentStore store(temp.path());
            VersionRecord record(store, "VersionFile.txt", boot);
            for (int i = 0; i < kFiles; ++i) {
                const std::string name = "DownLoad/f" + std::to_string(i) + ".bytes";
                // Size and letter both follow from the number, so the parent can work out what
                // each file must hold: f27 has 127 bytes of 'b'.
                store.Store(name, std::string(100 + i, static_cast<char>('a' + i % 26)));
                record.Record("1.0.1", Entry(name, "m" + std::to_string(i)));
                // Marks come after the 50th file, the 100th and so on, so a kill can land before,
                // during or after a flush.
                if (i % 50 == 49) {
                    record.Flush();
                }
            }
            // Reached only if the child outlives the delay. It then leaves through _exit, so that
            // it never runs the parent's half of the test.
            record.Fold();
            ::_exit(0);
        }
        // The delays are 2, 9, 16, 23, 30 and 37 ms, which spreads the kills over different stages
        // of the work.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 + round * 7));
        ::kill(child, SIGKILL);
        // Waiting makes sure the child is gone before the directory is read, so nothing changes
        // under the reopened record.
        int status = 0;
        ::waitpid(child, &status, 0);

        ContentStore store(temp.path());
        VersionRecord record(store, "VersionFile.txt", boot);
        // May be empty if the kill came early. With n entries the names must be f0 to f(n-1)
        // without a gap; fn may exist as a file, because storing comes before recording, but
        // f(n+1) may not.
        const std::vector<DownloadDataEntity>& entries = record.entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Recorded in order, each one's file whole.
            EXPECT_EQ(entries[i].FullName, "DownLoad/f" + std::to_string(i) + ".bytes");
            EXPECT_EQ(ReadFile(temp.path() / entries[i].FullName),
                      std::string(100 + i, static_cast<char>('a' + i % 26)));
        }
        // A file stored but not yet recorded is at most the one the kill interrupted.
        const fs::path next =
            temp.path() / ("DownLoad/f" + std::to_string(entries.size() + 1) + ".bytes");
        EXPECT_FALSE(fs::exists(next));
        EXPECT_EQ(ReadFile(temp / "VersionFile.txt"), record.Text());
        EXPECT_FALSE(fs::exists(Journal()));
    }
}

}  // namespace
