#include "platform/content/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Flushes what the file system holds of path (a file or a folder) to the disk.
void Sync(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        throw fs::filesystem_error("Cannot open for flushing", path,
                                   std::error_code(errno, std::generic_category()));
    }
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0) {
        throw fs::filesystem_error("Cannot flush", path,
                                   std::error_code(error, std::generic_category()));
    }
}

// temporary holds the whole new content: flush it, rename it over destination, then flush the
// folder so that the rename is on the disk too. The temporary file is gone in every case.
void MoveIntoPlace(const fs::path& temporary, const fs::path& destination) {
    try {
        Sync(temporary, O_RDONLY);
        fs::rename(temporary, destination);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    const fs::path folder = destination.has_parent_path() ? destination.parent_path() : ".";
    Sync(folder, O_RDONLY | O_DIRECTORY);
}

}  // namespace

fs::path TemporaryBeside(const fs::path& destination) {
    return fs::path(destination).concat(".part-" + std::to_string(::getpid()));
}

void WriteFileAtomically(const fs::path& destination, const void* data, std::size_t size) {
    auto temporary = TemporaryBeside(destination);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw std::runtime_error("Cannot write " + destination.string());
        }
    }
    try {
        MoveIntoPlace(temporary, destination);
    } catch (const fs::filesystem_error& error) {
        throw std::runtime_error("Cannot write " + destination.string() + ": " +
                                 error.code().message());
    }
}

void CopyFileAtomically(const fs::path& source, const fs::path& destination) {
    auto temporary = TemporaryBeside(destination);
    try {
        fs::copy_file(source, temporary, fs::copy_options::overwrite_existing);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    MoveIntoPlace(temporary, destination);
}

}  // namespace engine
