// Stands in for the C library's fsync and rename in the test binaries: every call goes on to the
// real function, and is written down while a SyncJournal is alive.

#include "support/sync_journal.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <mutex>
#include <utility>

namespace {

// Guards both the flag and the list below, since the wrapped calls can come from several threads
// at once.
std::mutex g_mutex;
bool g_recording = false;
std::vector<std::string> g_entries;

void Record(std::string entry) {
    const std::lock_guard lock(g_mutex);
    if (g_recording) {
        g_entries.push_back(std::move(entry));
    }
}

// Works on the text alone, so the path need not exist, as with the target of a rename. Symbolic
// links stay unresolved, and an error gives an empty string.
std::string Absolute(const char* path) {
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

// readlink adds no terminating zero, so the string is built from the returned length. A descriptor
// that cannot be resolved is written as "?".
std::string PathOf(int fd) {
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    return length < 0 ? "?" : std::string(target, static_cast<std::size_t>(length));
}

// RTLD_NEXT searches the objects loaded after this one, so a wrapper finds the real function
// instead of calling itself.
template <class F>
F* Next(const char* name) {
    return reinterpret_cast<F*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static auto* const next = Next<int(int)>("fsync");
    // Noted before the real call, so a failed flush is listed too, and the errno the caller sees
    // is not disturbed by the lookup.
    Record("fsync " + PathOf(fd));
    return next(fd);
}

extern "C" int syncfs(int fd) {
    static auto* const next = Next<int(int)>("syncfs");
    Record("syncfs " + PathOf(fd));
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static auto* const next = Next<int(const char*, const char*)>("rename");
    Record("rename " + Absolute(from) + " " + Absolute(to));
    return next(from, to);
}

namespace test_support {

SyncJournal::SyncJournal() {
    const std::lock_guard lock(g_mutex);
    g_recording = true;
    g_entries.clear();
}

SyncJournal::~SyncJournal() {
    const std::lock_guard lock(g_mutex);
    g_recording = false;
    g_entries.clear();
}

std::vector<std::string> SyncJournal::Take() {
    const std::lock_guard lock(g_mutex);
    // Leaves an empty list behind while recording goes on, so each call returns just the entries
    // since the one before.
    return std::exchange(g_entries, {});
}

}  // namespace test_support
