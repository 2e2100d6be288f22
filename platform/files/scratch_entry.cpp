/*
 * Makes scratch entries whose flock marks them as in use, and removes those whose lock can be
 * taken. Making and cleaning both lock the folder first and the entry second. The kernel drops a
 * lock once the last descriptor of that open is closed, so a killed process leaves its entry free
 * for RemoveAbandonedScratch without any record being kept.
 */
#include "platform/files/scratch_entry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace engine {

namespace {

namespace fs = std::filesystem;

// Takes errno as it stands, so callers build the error before they close or remove anything.
std::system_error SystemError(const std::string& what) {
    return std::system_error(errno, std::generic_category(), what);
}

// Held while entries are made or cleaned, so a cleaner never sees an entry between its making
// and its locking.
class FolderLock {
  public:
    explicit FolderLock(const fs::path& folder)
        : descriptor_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // Waits while another holder makes or cleans entries in the folder.
        if (descriptor_ < 0 || ::flock(descriptor_, LOCK_EX) != 0) {
            auto error = SystemError("Cannot lock " + folder.string());
            Close();
            throw error;
        }
    }
    ~FolderLock() { Close(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    void Close() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
    }
    int descriptor_;
};

}  // namespace

ScratchEntry ScratchEntry::Create(const fs::path& folder, std::string_view prefix, Kind kind) {
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
        throw std::system_error(code, "Cannot create " + folder.string());
    }
    FolderLock lock(folder);
    // The calls below replace the six X in place, so name then holds the real path: folder /tmp/a
    // and prefix run- give /tmp/a/run- plus six characters.
    std::string name = (folder / prefix).string() + "XXXXXX";
    int descriptor = -1;
    if (kind == Kind::File) {
        descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    } else if (::mkdtemp(name.data()) != nullptr) {
        // mkdtemp returns no descriptor, so the new folder is opened to have one that can carry
        // the lock.
        descriptor = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (descriptor < 0) {
        throw SystemError("Cannot create a scratch entry in " + folder.string());
    }
    ScratchEntry entry(name, descriptor);
    // The folder lock is still held here and ends only after the entry has its own. LOCK_NB turns
    // a refused lock into an error instead of a wait.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        auto error = SystemError("Cannot lock " + name);
        std::error_code ignored;
        fs::remove_all(name, ignored);
        throw error;
    }
    return entry;
}

ScratchEntry::~ScratchEntry() {
    Release();
}

ScratchEntry::ScratchEntry(ScratchEntry&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1)) {
    other.path_.clear();
}

ScratchEntry& ScratchEntry::operator=(ScratchEntry&& other) noexcept {
    if (this != &other) {
        // Lets go of the entry held so far; without the self check, a self-move would drop its own
        // lock and path.
        Release();
        path_ = std::move(other.path_);
        other.path_.clear();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

// Closing the descriptor frees the lock, unless a duplicate is still open, for instance in a
// forked child. A second call changes nothing.
void ScratchEntry::Release() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    path_.clear();
}

void RemoveAbandonedScratch(const fs::path& folder, std::string_view prefix) {
    std::error_code code;
    if (!fs::is_directory(folder, code)) {
        return;
    }
    try {
        FolderLock lock(folder);
        // If the folder cannot be listed, code is set and the loop has no steps. A failure while
        // advancing throws filesystem_error, a system_error, which is caught below.
        for (const auto& entry : fs::directory_iterator(folder, code)) {
            if (!entry.path().filename().string().starts_with(prefix)) {
                continue;
            }
            // O_NOFOLLOW: a link is not ours to follow; O_NONBLOCK: nor is a FIFO to wait on.
            int descriptor =
                ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (descriptor < 0) {
                continue;
            }
            // A live owner makes this fail at once, even one in the same process, since each open
            // has its own lock. The lock is held until the removal is over.
            if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
                fs::remove_all(entry.path(), code);
            }
            ::close(descriptor);
        }
    } catch (const std::system_error&) {
        // A folder that cannot be locked is cleaned by a later run.
    }
}

}  // namespace engine
