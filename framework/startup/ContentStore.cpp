/*
 * Keeps downloaded files whole and durable with POSIX calls. Store and StoreFile both go through
 * Prepare, which makes the folders, then put the file in place by a rename and note it and its
 * folder in pending_. Sync later puts those on the disk, either from Flush on the caller's thread
 * or from FlushInBackground on a second one. The second thread works on flushing_ alone while new
 * stores go on filling pending_, and neither set has a lock, so only the join in
 * TakeBackgroundFlush may bring them together again.
 */
#include "framework/startup/ContentStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/content/zip_archive.h"
#include "platform/files/regular_file.h"
#include "platform/files/scratch_entry.h"
#include "platform/verify.h"

namespace fs = std::filesystem;

namespace {

std::runtime_error Failure(const std::string& what, const fs::path& path, int error) {
    return std::runtime_error(what + " " + path.string() + ": " +
                              std::generic_category().message(error));
}

// One write may take fewer bytes than it was given, so the written part is cut off the front and
// the loop goes on with the rest. An interrupted call wrote nothing and is simply repeated.
void WriteAll(int descriptor, std::string_view bytes, const fs::path& destination) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Failure("Cannot write", destination, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void FlushPath(const fs::path& path, int flags) {
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0) {
        throw Failure("Cannot open for flushing", path, errno);
    }
    const int result = ::fsync(descriptor);
    // The error is saved before close, which may overwrite errno.
    const int error = errno;
    ::close(descriptor);
    if (result != 0) {
        throw Failure("Cannot flush", path, error);
    }
}

// Puts everything written to the file system holding folder on the disk: one journal commit
// for a whole batch, where a flush per file commits once per file. False when it cannot.
bool SyncFileSystem(const fs::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const int result = ::syncfs(descriptor);
    ::close(descriptor);
    return result == 0;
}

// Writes into a locked temporary beside destination and renames it into place; the temporary is
// gone in every case.
template <class Fill>
void ReplaceThroughTemporary(const fs::path& destination, Fill fill) {
    // The temporary lies in the destination's own folder because a rename is atomic only within
    // one file system. Readers of the final name see the old file until the rename and the
    // complete new one after it.
    engine::ScratchEntry temporary;
    try {
        temporary =
            engine::ScratchEntry::Create(destination.parent_path(), ContentStore::kTemporaryPrefix,
                                         engine::ScratchEntry::Kind::File);
    } catch (const std::system_error& error) {
        throw Failure("Cannot store", destination, error.code().value());
    }
    const fs::path path = temporary.path();
    try {
        ::fchmod(temporary.descriptor(), 0644);
        fill(temporary.descriptor());
        if (::rename(path.c_str(), destination.c_str()) != 0) {
            throw Failure("Cannot store", destination, errno);
        }
    } catch (...) {
        // A failure to remove the temporary is dropped, so that the caller gets the exception that
        // stopped the store.
        std::error_code ignored;
        fs::remove(path, ignored);
        throw;
    }
}

}  // namespace

ContentStore::ContentStore(fs::path dataFolder) : dataFolder_(std::move(dataFolder)) {
    std::error_code code;
    // The data folder is cleaned by itself first, since the walk below yields only what lies under
    // it. Links to folders are passed over, so nothing outside the data folder is cleaned through
    // them, and an error in the walk ends the cleaning without failing the constructor.
    engine::RemoveAbandonedScratch(dataFolder_, kTemporaryPrefix);
    for (fs::recursive_directory_iterator walk(dataFolder_, code), end; !code && walk != end;
         walk.increment(code)) {
        if (walk->is_directory(code) && !walk->is_symlink(code)) {
            engine::RemoveAbandonedScratch(walk->path(), kTemporaryPrefix);
        }
    }
}

fs::path ContentStore::PathOf(std::string_view fullName) const {
    if (!engine::IsSafeEntryName(fullName)) {
        throw std::invalid_argument("Unsafe file name \"" + std::string(fullName) + "\"");
    }
    return dataFolder_ / fs::path(fullName);
}

fs::path ContentStore::PartialPathOf(std::string_view key) const {
    const fs::path folder = dataFolder_ / kPartialFolder;
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
        throw Failure("Cannot create", folder, code.value());
    }
    return folder / engine::Md5Hex(key);
}

// The destination of fullName with its folders made; each new folder's parent becomes pending,
// so that the folder itself is on the disk after the next flush.
fs::path ContentStore::Prepare(std::string_view fullName) {
    const fs::path destination = PathOf(fullName);
    // The missing folders have to be listed before create_directories, after which none would be
    // missing. For "a/b/c.bin" with only the data folder present, the list is a/b and a, so the
    // folders that become pending are a and the data folder: the ones whose entries changed.
    std::vector<fs::path> missing;
    std::error_code code;
    for (fs::path folder = destination.parent_path(); !fs::exists(folder, code);
         folder = folder.parent_path()) {
        missing.push_back(folder);
        if (folder == dataFolder_ || !folder.has_relative_path()) {
            break;
        }
    }
    fs::create_directories(destination.parent_path(), code);
    if (code) {
        throw Failure("Cannot create the folder of", destination, code.value());
    }
    for (const fs::path& folder : missing) {
        pending_.folders.insert(folder.parent_path());
    }
    return destination;
}

void ContentStore::Store(std::string_view fullName, std::string_view bytes) {
    const fs::path destination = Prepare(fullName);
    ReplaceThroughTemporary(destination,
                            [&](int descriptor) { WriteAll(descriptor, bytes, destination); });
    // Marked only once the rename has succeeded, so a store that throws does not add its file to
    // the next flush.
    pending_.files.insert(destination);
    pending_.folders.insert(destination.parent_path());
}

void ContentStore::StoreFile(std::string_view fullName, const fs::path& source) {
    const fs::path destination = Prepare(fullName);
    // Within one file system the rename moves the file without copying its bytes. EXDEV says that
    // source lies on another one, where only a copy will do.
    if (::rename(source.c_str(), destination.c_str()) != 0) {
        if (errno != EXDEV) {
            throw Failure("Cannot store " + source.string() + " as", destination, errno);
        }
        // Another file system: copy through a temporary, then drop the source.
        ReplaceThroughTemporary(destination, [&](int descriptor) {
            try {
                engine::RegularFile input(source);
                std::string chunk(std::size_t{1} << 16, '\0');
                // Read returns 0 at the end of the file, which ends the loop. With full reads,
                // 150000 bytes go over as 65536, 65536 and 18928.
                while (const std::size_t size = input.Read(chunk.data(), chunk.size())) {
                    WriteAll(descriptor, std::string_view(chunk.data(), size), destination);
                }
            } catch (const std::runtime_error& error) {
                throw std::runtime_error("Cannot store " + destination.string() + ": " +
                                         error.what());
            }
        });
        // The copy already stands under its final name, so failing to remove the source does not
        // fail the store.
        std::error_code ignored;
        fs::remove(source, ignored);
    }
    pending_.files.insert(destination);
    pending_.folders.insert(destination.parent_path());
}

void ContentStore::Sync(const fs::path& dataFolder, Pending& pending) {
    // Seven files in one folder make eight entries, enough for the single sync. If that sync
    // fails, the code falls through to flushing entry by entry.
    if (pending.files.size() + pending.folders.size() >= kSyncWholeFileSystemFrom &&
        SyncFileSystem(dataFolder)) {
        pending.files.clear();
        pending.folders.clear();
        return;
    }
    // Files go before folders, so that a folder's flush records names whose bytes are already on
    // the disk. An entry is erased only after its flush, so when FlushPath throws, that entry and
    // those behind it stay in the set.
    while (!pending.files.empty()) {
        const fs::path& file = *pending.files.begin();
        std::error_code code;
        // A file removed since it was stored has nothing left to flush.
        if (fs::exists(file, code)) {
            FlushPath(file, O_RDONLY);
        }
        pending.files.erase(pending.files.begin());
    }
    while (!pending.folders.empty()) {
        FlushPath(*pending.folders.begin(), O_RDONLY | O_DIRECTORY);
        pending.folders.erase(pending.folders.begin());
    }
}

void ContentStore::Flush() {
    // A failure of the background flush is thrown from here before Sync runs; its leftovers are
    // back in pending_ by then, ready for the next call.
    WaitForBackgroundFlush();
    Sync(dataFolder_, pending_);
}

ContentStore::~ContentStore() {
    // Destroying a joinable std::thread would terminate the program. The thread is joined
    // directly, not through TakeBackgroundFlush, because that may throw.
    if (flusher_.joinable()) {
        flusher_.join();
    }
}

bool ContentStore::FlushInBackground(std::function<void()> durable) {
    if (BackgroundFlushRunning()) {
        return false;
    }
    // The earlier thread has finished by now, so this only collects its result. Its failure is
    // held back until the new flush has started, as the files it left behind must be part of that
    // flush.
    std::exception_ptr before;
    try {
        WaitForBackgroundFlush();
    } catch (...) {
        before = std::current_exception();
    }
    flushing_ = std::exchange(pending_, {});
    flushed_.store(false, std::memory_order_relaxed);
    flusher_ = std::thread([this, durable = std::move(durable)] {
        try {
            Sync(dataFolder_, flushing_);
            // Reached only when Sync got through everything. If durable itself throws, the failure
            // is reported the same way, but flushing_ is already empty and no file becomes pending
            // again.
            durable();
        } catch (...) {
            flushFailure_ = std::current_exception();
        }
        // Set last, so that BackgroundFlushRunning turns false only when the work is over and the
        // join that follows has next to nothing to wait for.
        flushed_.store(true, std::memory_order_release);
    });
    if (before) {
        std::rethrow_exception(before);
    }
    return true;
}

void ContentStore::WaitForBackgroundFlush() {
    if (flusher_.joinable()) {
        TakeBackgroundFlush();
    }
}

void ContentStore::TakeBackgroundFlush() {
    flusher_.join();
    // What did not reach the disk is flushed again next time.
    pending_.files.merge(flushing_.files);
    pending_.folders.merge(flushing_.folders);
    flushing_ = {};
    if (std::exception_ptr failure = std::exchange(flushFailure_, nullptr)) {
        std::rethrow_exception(failure);
    }
}
