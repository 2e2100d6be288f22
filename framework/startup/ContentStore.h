#pragma once
// Stores files into the writable data folder so that a process killed at any moment leaves the old
// file or the whole new one under the final name: each is written to a temporary file in its own
// folder and renamed into place. The flushes to the disk are batched: a store only marks its file
// pending, and Flush() makes every pending file and folder durable at once, before any record
// names them. FlushInBackground() does the same on a thread of its own, so that the frames go on
// while the disk catches up; every other flush waits for it first.

#include <atomic>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <set>
#include <string_view>
#include <thread>

class ContentStore {
  public:
    // Temporary files carry this prefix; a killed process's ones are removed at the next start.
    static constexpr std::string_view kTemporaryPrefix = ".store-";
    // The folder of files that gather their bytes before they are stored (a download continued
    // after an interruption), relative to the data folder.
    static constexpr std::string_view kPartialFolder = ".partial";

    // Removes temporaries under dataFolder that no live store holds.
    explicit ContentStore(std::filesystem::path dataFolder);
    // Waits for a flush in the background.
    ~ContentStore();
    ContentStore(const ContentStore&) = delete;
    ContentStore& operator=(const ContentStore&) = delete;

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
    bool HasPending() const { return !pending_.files.empty() || !pending_.folders.empty(); }

    // Takes what is pending now and puts it on the disk on a thread of its own; once it is there,
    // that thread runs durable() (which may throw). Returns false, starting nothing, while the
    // one before still runs. Throws std::runtime_error, after starting, with the failure of the
    // one before, whose files are pending again (and in this flush).
    bool FlushInBackground(std::function<void()> durable);
    bool BackgroundFlushRunning() const {
        return flusher_.joinable() && !flushed_.load(std::memory_order_acquire);
    }
    // Waits for the flush in the background, if any; throws as FlushInBackground.
    void WaitForBackgroundFlush();

  private:
    // From this many pending files and folders on, a flush syncs the whole file system at once.
    static constexpr std::size_t kSyncWholeFileSystemFrom = 8;

    struct Pending {
        std::set<std::filesystem::path> files;
        std::set<std::filesystem::path> folders;
    };
    // Puts pending on the disk, emptying it as it goes: what stays failed or was not reached.
    static void Sync(const std::filesystem::path& dataFolder, Pending& pending);
    // Joins a finished flush in the background; rethrows its failure.
    void TakeBackgroundFlush();

    std::filesystem::path Prepare(std::string_view fullName);

    std::filesystem::path dataFolder_;
    Pending pending_;
    // The flush in the background: its files, its thread and, once finished, its failure.
    Pending flushing_;
    std::thread flusher_;
    std::atomic<bool> flushed_{false};
    std::exception_ptr flushFailure_;
};
