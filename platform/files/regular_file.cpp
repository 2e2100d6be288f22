#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace engine {

RegularFile::RegularFile(const std::filesystem::path& path)
    : path_(path), descriptor_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    const auto fail = [&](const std::string& why) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        throw std::runtime_error("Cannot open " + path.string() + ": " + why);
    };
    if (descriptor_ < 0) {
        fail(std::strerror(errno));
    }
    struct stat facts {};
    if (::fstat(descriptor_, &facts) != 0) {
        fail(std::strerror(errno));
    }
    if (S_ISDIR(facts.st_mode)) {
        fail("is a folder");
    }
    if (!S_ISREG(facts.st_mode)) {
        fail("is not a regular file");
    }
    size_ = static_cast<std::uint64_t>(facts.st_size);
}

RegularFile::~RegularFile() {
    ::close(descriptor_);
}

std::size_t RegularFile::Read(char* data, std::size_t size) {
    for (;;) {
        ssize_t count = ::read(descriptor_, data, size);
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR) {
            throw std::runtime_error("Cannot read " + path_.string() + ": " + std::strerror(errno));
        }
    }
}

}  // namespace engine
