#include "platform/content/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/content/zip_archive.h"

namespace engine {

RegularFile::RegularFile(const std::filesystem::path& path) : label_(path.string()) {
    if (std::size_t nul = label_.find('\0'); nul != std::string::npos) {
        // Shown up to the NUL: an error's text ends there.
        throw ContentError("Cannot open a path that holds a NUL character: " +
                           label_.substr(0, nul));
    }
    // O_NONBLOCK: opening a FIFO with no writer returns at once instead of waiting for one.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        throw ContentError("Cannot open " + label_ + ": " + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw ContentError("Cannot open " + label_ + ": not a regular file");
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int RegularFile::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

SharedBytes RegularFile::ReadAll(std::uint64_t most) const {
    if (size_ > most) {
        throw ContentError("Cannot open " + label_ + ": " + std::to_string(size_) +
                           " bytes, more than the " + std::to_string(most) + " a file may hold");
    }
    std::shared_ptr<char[]> buffer;
    try {
        buffer = std::make_shared_for_overwrite<char[]>(size_);
    } catch (const std::bad_alloc&) {
        throw ContentError("Cannot open " + label_ + ": not enough memory");
    }
    std::size_t got = 0;
    while (got < size_) {
        const ssize_t read = ::read(fd_, buffer.get() + got, size_ - got);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            throw ContentError("Cannot read " + label_ + ": " + std::strerror(errno));
        }
        if (read == 0) {
            break;  // cut short since it was opened: what was read is all there is
        }
        got += static_cast<std::size_t>(read);
    }
    const std::string_view view(buffer.get(), got);
    return {std::move(buffer), view};
}

}  // namespace engine
