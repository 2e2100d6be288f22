#pragma once
// Stores files into the writable data folder so that a process killed at any moment leaves the old
// file or the whole new one under the final name: each is written to a temporary file in its own
// folder and renamed into place. The flushes to the disk are batched: a store only marks its file
// pending, and Flush() makes every pending file and folder durable at once, before any record
// names them.

#include <cstddef>
#include <filesystem>
#include <set>
#include <string_view>

class ContentStore {
  public:
    // Temporary files carry this prefix; a killed process's ones are removed at the next start.
    static constexpr std::string_view kTemporaryPrefix = ".store-";
    // The folder of files that gather their bytes before they are stored (a download continued
    // after an interruption), relative to the data folder.
    static constexpr std::string_view kPartialFolder = ".partial";

    // Removes temporaries under dataFolder that no live store holds.
    explicit ContentStore(std::filesystem::path dataFolder);

    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    // dataFolder / fullName; std::invalid_argument for a name that could leave the folder.
    std::filesystem::path PathOf(std::string_view fullName) const;

    // A file in kPartialFolder named after key (any text: it is hashed), its folder made. The same
    // key gives the same file in every run, so that an interrupted download continues there.
    std::filesystem::path PartialPathOf(std::string_view key) const;

    // Replaces the file fullName with bytes, creating its folders. Throws std::invalid_argument
    // for an unsafe name and std::runtime_error naming the file when it cannot be written; the
    // old file stays then and no temporary is left.
    void Store(std::string_view fullName, std::string_view bytes);
    // The same with the bytes of a finished file of the caller's (a download's body), which is
    // moved into place: source is gone afterwards.
    void StoreFile(std::string_view fullName, const std::filesystem::path& source);

    // Puts the stored files and the folders naming them on the disk. Throws std::runtime_error
    // when a flush fails; what is still pending stays so for the next call.
    void Flush();
    bool HasPending() const { return !pendingFiles_.empty() || !pendingFolders_.empty(); }

  private:
    // From this many pending files and folders on, a flush syncs the whole file system at once.
    static constexpr std::size_t kSyncWholeFileSystemFrom = 8;

    std::filesystem::path Prepare(std::string_view fullName);

    std::filesystem::path dataFolder_;
    std::set<std::filesystem::path> pendingFiles_;
    std::set<std::filesystem::path> pendingFolders_;
};
