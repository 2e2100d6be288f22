#include "platform/content/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/content/zip_archive.h"

namespace engine {

namespace {

constexpr std::size_t kBytesPerReader = std::size_t{4} << 20;
constexpr std::size_t kMostReaders = 4;

}  // namespace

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
    // Large files are copied out of the page cache by a few threads at once: one thread's copy
    // is the bulk of a bundle's load time.
    const std::size_t size = static_cast<std::size_t>(size_);
    const std::size_t parts = std::clamp<std::size_t>(size / kBytesPerReader, 1, kMostReaders);
    const std::size_t part = (size + parts - 1) / parts;
    std::vector<std::size_t> got(parts, 0);
    std::vector<int> failure(parts, 0);
    auto readPart = [&](std::size_t index) {
        const std::size_t start = index * part;
        const std::size_t length = std::min(part, size - start);
        while (got[index] < length) {
            const ssize_t read =
                ::pread(fd_, buffer.get() + start + got[index], length - got[index],
                        static_cast<off_t>(start + got[index]));
            if (read < 0 && errno == EINTR) {
                continue;
            }
            if (read <= 0) {
                failure[index] = read < 0 ? errno : 0;
                return;  // an end before the part's end: cut short since it was opened
            }
            got[index] += static_cast<std::size_t>(read);
        }
    };
    {
        std::vector<std::jthread> readers;
        for (std::size_t i = 1; i < parts; ++i) {
            try {
                readers.emplace_back(readPart, i);
            } catch (const std::system_error&) {
                readPart(i);  // no thread to spare: this one reads the part
            }
        }
        readPart(0);
    }
    // What was read is all there is up to the first part that ended early.
    std::size_t length = 0;
    for (std::size_t i = 0; i < parts; ++i) {
        if (failure[i] != 0) {
            throw ContentError("Cannot read " + label_ + ": " + std::strerror(failure[i]));
        }
        length += got[i];
        if (got[i] < std::min(part, size - i * part)) {
            break;
        }
    }
    const std::string_view view(buffer.get(), length);
    return {std::move(buffer), view};
}

}  // namespace engine
