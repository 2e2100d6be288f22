/*
 * Keeps the record's entries in memory in step with two files: the whole record, and a journal
 * that takes one line per stored file. Record appends to the journal before it changes memory,
 * while Fold and Replace write the record whole and remove the journal. The constructor loads the
 * record, then replays a journal left behind. Three flags carry the state between calls:
 * unmarkedLines_ for lines without a mark, journalOnDisk_ for a journal whose folder entry needs
 * no further flush, and journalBroken_ for one that must be folded before the next line.
 */
#include "framework/startup/VersionRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "framework/common/IOUtil.h"
#include "framework/startup/VersionFile.h"
#include "platform/content/zip_archive.h"
#include "platform/log.h"
#include "platform/text/ascii_case.h"

namespace fs = std::filesystem;

namespace {

std::runtime_error Failure(const std::string& what, const fs::path& path, int error) {
    return std::runtime_error(what + " " + path.string() + ": " +
                              std::generic_category().message(error));
}

// concat adds the suffix to the file name itself, "VersionFile.txt.journal"; the / operator would
// name a child of the record.
fs::path JournalOf(const fs::path& record) {
    return fs::path(record).concat(VersionRecord::kJournalSuffix);
}

// Puts a new journal's name on the disk, as far as the folder allows: a failure is not reported.
void FlushFolderIfAble(const fs::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

}  // namespace

// A failed open or read leaves id empty, and ApplyJournal treats an empty id as a different boot,
// so only marked lines count then.
std::string VersionRecord::CurrentBootId() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

VersionRecord::VersionRecord(ContentStore& store, std::string fileName, std::string bootId)
    : store_(store), fileName_(std::move(fileName)), bootId_(std::move(bootId)) {
    const fs::path path = store_.PathOf(fileName_);
    std::error_code code;
    exists_ = fs::exists(path, code);
    // The record is loaded before the journal, because ApplyJournal changes the loaded entries in
    // place.
    Load(VersionFile::Parse(IOUtil::GetFileText(path.string())));
    const fs::path journal = JournalOf(path);
    if (fs::exists(journal, code)) {
        if (ApplyJournal(IOUtil::GetFileText(journal.string()))) {
            engine::Log::Info("Resuming " + fileName_ + " from the files recorded in its journal");
            Fold();
        } else {
            fs::remove(journal, code);
        }
    }
}

// Closes without folding: the journal stays on the disk and the next constructor replays it.
VersionRecord::~VersionRecord() {
    CloseJournal();
}

// Reads the first two lines as the header and changes nothing unless at least one entry counts.
// Without any line feed, rfind gives npos, and npos + 1 is 0, so complete is empty and the result
// is false.
bool VersionRecord::ApplyJournal(const std::string& text) {
    // A line without its line feed was torn by a kill and does not count.
    std::string_view complete(text.data(), text.rfind('\n') + 1);
    const std::size_t versionEnd = complete.find('\n');
    const std::size_t bootEnd =
        versionEnd == std::string_view::npos ? versionEnd : complete.find('\n', versionEnd + 1);
    if (bootEnd == std::string_view::npos) {
        return false;
    }
    const std::string_view boot = complete.substr(versionEnd + 1, bootEnd - versionEnd - 1);
    const bool sameBoot = !bootId_.empty() && boot == "boot " + bootId_;
    if (!sameBoot) {
        // Only lines above the last mark name files known to be on the disk.
        const std::size_t mark = complete.rfind("\n\n");
        // mark is the line feed that ends the last covered line, so mark + 1 characters keep that
        // line whole. In "1.2\nboot a\nA m 1 1\n\nB n 2 0\n" bootEnd is 10 and mark is 18: the
        // first 19 characters stay, which keeps A and drops B. Without a mark only the header is
        // left.
        complete = mark == std::string_view::npos || mark < bootEnd
                       ? complete.substr(0, bootEnd + 1)
                       : complete.substr(0, mark + 1);
    }
    // The boot line, the "-" placeholders and the empty marks do not have four fields, so Parse
    // passes over them.
    const VersionFileContent content = VersionFile::Parse(complete);
    if (content.entries.empty()) {
        return false;
    }
    version_ = content.version;
    for (const DownloadDataEntity& entry : content.entries) {
        Apply(entry);
    }
    return true;
}

std::string VersionRecord::Text() const {
    return VersionFile::Format(version_, entries_);
}

// Updates every entry that shares the folded name, so duplicates stay equal, and keeps the
// spelling already recorded: "data/a.AB" updates "Data/A.ab" without renaming it. For a new name,
// index_[] creates an empty list, which then gets the position the entry is about to take.
void VersionRecord::Apply(const DownloadDataEntity& entity) {
    std::vector<std::size_t>& matches = index_[engine::FoldedAscii(entity.FullName)];
    for (const std::size_t i : matches) {
        entries_[i].MD5 = entity.MD5;
        entries_[i].Size = entity.Size;
        entries_[i].IsFristData = entity.IsFristData;
    }
    if (matches.empty()) {
        matches.push_back(entries_.size());
        entries_.push_back(entity);
    }
}

void VersionRecord::Record(std::string_view version, const DownloadDataEntity& entity) {
    if (!engine::IsSafeEntryName(entity.FullName)) {
        throw std::invalid_argument("Unsafe file name \"" + entity.FullName + "\"");
    }
    // A space in the digest would add a field and a line feed would split the line; Parse would
    // then skip the entry or misread the text. The check comes before any file is touched.
    if (entity.MD5.empty() || entity.MD5.find_first_of(" \n") != std::string::npos ||
        version.find('\n') != std::string_view::npos) {
        throw std::invalid_argument("A digest or version that a version file cannot carry for " +
                                    entity.FullName);
    }
    // A journal header holds one version, so a change of version needs a new journal. Fold still
    // writes the old version_ here, as it is replaced only after the append.
    if (journalBroken_ || (journal_ >= 0 && version != version_)) {
        Fold();
    }
    if (journal_ < 0) {
        OpenJournal(version);
    }
    std::string line;
    VersionFile::AppendLine(line, entity);
    Append(line);
    unmarkedLines_ = true;
    version_ = std::string(version);
    Apply(entity);
}

// The digests change in memory first because Fold writes from entries_; before keeps the old ones
// for a failure. Entries already marked are skipped, so a name given twice counts once, and a call
// that changes nothing writes nothing.
std::size_t VersionRecord::MarkMissing(const std::vector<std::string>& fullNames) {
    std::vector<std::pair<std::size_t, std::string>> before;  // position, digest
    for (const std::string& name : fullNames) {
        const auto found = index_.find(engine::FoldedAscii(name));
        if (found == index_.end()) {
            continue;
        }
        for (const std::size_t i : found->second) {
            if (entries_[i].MD5 != kMissingDigest) {
                before.emplace_back(i, entries_[i].MD5);
                entries_[i].MD5 = std::string(kMissingDigest);
            }
        }
    }
    if (before.empty()) {
        return 0;
    }
    try {
        Fold();
    } catch (...) {
        for (auto& [i, digest] : before) {
            entries_[i].MD5 = std::move(digest);
        }
        throw;
    }
    return before.size();
}

void VersionRecord::OpenJournal(std::string_view version) {
    const fs::path journal = JournalOf(store_.PathOf(fileName_));
    journal_ = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (journal_ < 0) {
        throw Failure("Cannot open", journal, errno);
    }
    // A new journal's name is not yet known to be on the disk, so the first mark must flush the
    // folder as well.
    journalOnDisk_ = false;
    try {
        Append(std::string(version) + "\nboot " + bootId_ + "\n");
    } catch (...) {
        // Entry lines without a complete header would be misread by ApplyJournal, so the journal
        // is closed and the next Record starts another.
        CloseJournal();
        throw;
    }
}

void VersionRecord::CloseJournal() {
    if (journal_ >= 0) {
        ::close(journal_);
        journal_ = -1;
    }
}

// Adds the whole text or none of it. The loop goes on after short writes and interrupted calls; on
// an error the file is cut back to its length before the call. If 25 of 40 bytes were written,
// those 25 are removed.
void VersionRecord::Append(std::string_view text) {
    const off_t before = ::lseek(journal_, 0, SEEK_END);
    while (!text.empty()) {
        const ssize_t written = ::write(journal_, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Saved at once, since ftruncate and close may overwrite errno.
            const int error = errno;
            // A part of a line must not run into the next one: cut it off, or give up the
            // journal, so that the next record starts from a fold.
            if (before < 0 || ::ftruncate(journal_, before) != 0) {
                CloseJournal();
                journalBroken_ = true;
            }
            throw Failure("Cannot append to the journal of", store_.PathOf(fileName_), error);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void VersionRecord::Flush() {
    store_.Flush();
    if (journal_ < 0 || !unmarkedLines_) {
        return;
    }
    Append("\n");
    if (::fsync(journal_) != 0) {
        throw Failure("Cannot flush the journal of", store_.PathOf(fileName_), errno);
    }
    // fsync on the journal covers its contents, not its name in the folder; one folder flush per
    // journal is enough.
    if (!journalOnDisk_) {
        FlushFolderIfAble(store_.PathOf(fileName_).parent_path());
        journalOnDisk_ = true;
    }
    // Cleared last, so that after a failure the next Flush tries again.
    unmarkedLines_ = false;
}

VersionRecord::PendingMark::PendingMark(int journal, off_t at, fs::path folder)
    : journal_(journal), at_(at), folder_(std::move(folder)) {}

VersionRecord::PendingMark::~PendingMark() {
    if (journal_ >= 0) {
        ::close(journal_);
    }
}

// The source gives up its descriptor, so just one of the two objects closes it.
VersionRecord::PendingMark::PendingMark(PendingMark&& other) noexcept
    : journal_(std::exchange(other.journal_, -1)),
      at_(other.at_),
      folder_(std::move(other.folder_)) {}

// Overwrites the "-" in place through its own descriptor and touches no member of VersionRecord,
// so Record can go on appending meanwhile. ApplyJournal lets a mark cover every line above it, so
// the files of earlier placeholders must be on the disk too.
void VersionRecord::PendingMark::Make() const {
    if (::pwrite(journal_, "\n", 1, at_) != 1 || ::fsync(journal_) != 0) {
        throw std::runtime_error(std::string("Cannot mark the journal of the stored files: ") +
                                 std::generic_category().message(errno));
    }
    if (!folder_.empty()) {
        FlushFolderIfAble(folder_);
    }
}

std::optional<VersionRecord::PendingMark> VersionRecord::BeginMark() {
    if (journal_ < 0 || !unmarkedLines_) {
        return std::nullopt;
    }
    const fs::path journal = JournalOf(store_.PathOf(fileName_));
    // Not the appending descriptor: a write at an offset there would land at the end.
    const int marking = ::open(journal.c_str(), O_WRONLY | O_CLOEXEC);
    if (marking < 0) {
        throw Failure("Cannot open", journal, errno);
    }
    // The offset is taken before the placeholder is appended, so it points at the "-": with a
    // journal of 120 bytes, at is 120 and the file then grows to 122.
    PendingMark mark(marking, ::lseek(journal_, 0, SEEK_END),
                     journalOnDisk_ ? fs::path() : journal.parent_path());
    Append("-\n");
    // This mark now carries the folder flush; later marks of the same journal get an empty folder.
    journalOnDisk_ = true;
    unmarkedLines_ = false;
    return mark;
}

void VersionRecord::Replace(std::string_view text) {
    store_.Flush();
    store_.Store(fileName_, text);
    // The new record has to be on the disk before the journal is removed, or a power cut could
    // lose both. Memory changes only after these steps, so a throw leaves it as it was.
    store_.Flush();
    CloseJournal();
    unmarkedLines_ = false;
    journalBroken_ = false;
    std::error_code ignored;
    fs::remove(JournalOf(store_.PathOf(fileName_)), ignored);
    exists_ = true;
    Load(VersionFile::Parse(text));
}

void VersionRecord::Load(VersionFileContent content) {
    version_ = std::move(content.version);
    entries_.clear();
    index_.clear();
    for (DownloadDataEntity& entry : content.entries) {
        // The name is folded before the entry is moved from. Duplicates keep a position each, so
        // Text writes all of them back.
        index_[engine::FoldedAscii(entry.FullName)].push_back(entries_.size());
        entries_.push_back(std::move(entry));
    }
}

void VersionRecord::Fold() {
    // Files stored so far are flushed before a record that names them is written.
    store_.Flush();
    store_.Store(fileName_, Text());
    store_.Flush();
    exists_ = true;
    CloseJournal();
    unmarkedLines_ = false;
    journalBroken_ = false;
    std::error_code ignored;
    fs::remove(JournalOf(store_.PathOf(fileName_)), ignored);
}
