#pragma once
// The record of the files present in the data folder ("VersionFile.txt" or
// "NoFristPageVersionFile.txt"), kept current while an update stores files, at a cost linear in
// the number of stored files.
//
// Each stored entry is appended at once as one version-file line to a journal beside the record
// (record name + ".journal"), so a killed process loses none. Flush() first flushes the store,
// then appends an empty line and flushes the journal: the lines above that mark name files whose
// bytes are on the disk. Fold() writes the whole record in the version-file format in one step and
// drops the journal. Opening a record applies a journal left behind over it (later lines win) and
// folds it, ignoring a torn last line; after a restart of the machine, only the lines above the
// last mark count, since the files of the others may not have reached the disk.
//
// Journal layout: line 1 the version, line 2 "boot " + the machine's boot id, then entry lines
// and empty marks. Every line ends with a line feed. A mark made beside the frames (BeginMark)
// is first a line "-", which readers pass over, and becomes a mark once the files are on the disk.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/startup/ContentStore.h"
#include "framework/startup/DownloadDataEntity.h"
#include "framework/startup/VersionFile.h"

class VersionRecord {
  public:
    static constexpr std::string_view kJournalSuffix = ".journal";
    // The digest MarkMissing gives an entry: no file's MD5 reads so, so the entry always differs
    // from the server's.
    static constexpr std::string_view kMissingDigest = "missing";

    // The id of the machine's current boot; empty when it cannot be read.
    static std::string CurrentBootId();

    // Reads fileName in the store's folder and folds a journal left there. Throws
    // std::runtime_error when the record cannot be read or the fold cannot be written.
    VersionRecord(ContentStore& store, std::string fileName, std::string bootId = CurrentBootId());
    ~VersionRecord();
    VersionRecord(const VersionRecord&) = delete;
    VersionRecord& operator=(const VersionRecord&) = delete;

    // Whether the record file exists (or has been written by this object).
    bool exists() const { return exists_; }
    const std::string& version() const { return version_; }
    // In record order.
    const std::vector<DownloadDataEntity>& entries() const { return entries_; }
    // The record in the version-file format.
    std::string Text() const;

    // Records a stored file under version: every entry whose FullName equals its ignoring case
    // takes its MD5, Size and IsFristData; without one, the entry is appended. Throws
    // std::invalid_argument for a name or digest that the format cannot carry, and
    // std::runtime_error when the journal cannot be written (the entry is then not recorded).
    void Record(std::string_view version, const DownloadDataEntity& entity);
    // Stops vouching for files whose bytes turned out wrong: every entry whose FullName equals one
    // of fullNames ignoring case gets kMissingDigest, and the record is written whole, so that the
    // next update check sees those files as changed and fetches them again. Returns the number of
    // entries whose digest it replaced. Throws std::runtime_error when the record cannot be
    // written; the entries keep their digests then.
    std::size_t MarkMissing(const std::vector<std::string>& fullNames);
    // Replaces the record with a version file's text as it stands (a copy of another record), and
    // drops the journal. Throws std::runtime_error when it cannot be written; nothing changes then.
    void Replace(std::string_view text);
    // Whether stored entries wait in the journal for a fold.
    bool HasJournal() const { return journal_ >= 0 || journalBroken_; }
    // Flushes the store, then marks the journal's lines as backed by the disk.
    void Flush();

    // A mark for the journal's lines so far, to be made on another thread once the store has
    // put their files on the disk: the journal holds a placeholder line for it meanwhile.
    class PendingMark {
      public:
        PendingMark(int journal, off_t at, std::filesystem::path folder);
        ~PendingMark();
        PendingMark(PendingMark&& other) noexcept;
        PendingMark& operator=(PendingMark&&) = delete;
        // Turns the placeholder into the mark and puts it on the disk (with the journal's folder
        // when it is not empty). Throws std::runtime_error when it cannot.
        void Make() const;

      private:
        int journal_;  // a description of its own, without appending
        off_t at_;
        std::filesystem::path folder_;
    };
    // Appends the placeholder of a mark for every line not yet marked; nothing when there is none.
    // Throws std::runtime_error when the journal cannot be written.
    std::optional<PendingMark> BeginMark();
    // Flushes the store, writes the record whole and drops the journal.
    void Fold();

  private:
    // Takes the version and entries of a parsed record.
    void Load(VersionFileContent content);
    void Apply(const DownloadDataEntity& entity);
    // Whether the journal held a stored file that counts.
    bool ApplyJournal(const std::string& text);
    void OpenJournal(std::string_view version);
    void CloseJournal();
    void Append(std::string_view text);

    ContentStore& store_;
    std::string fileName_;
    std::string bootId_;
    bool exists_ = false;
    std::string version_;
    std::vector<DownloadDataEntity> entries_;
    // Lower-case FullName -> positions in entries_.
    std::unordered_map<std::string, std::vector<std::size_t>> index_;
    int journal_ = -1;
    bool journalOnDisk_ = false;
    bool unmarkedLines_ = false;
    // Set when a failed append could not be cut off; the next record folds first.
    bool journalBroken_ = false;
};
