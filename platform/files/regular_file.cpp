/*
 * Opens a path, proves on the open descriptor that it is a regular file, and reads it from the
 * current position or at an offset, both through one retry loop. The object owns the descriptor
 * until Release gives it away. ReadRegularFile builds on this to take in a whole file under a byte
 * limit that also holds while the file grows.
 */
#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace engine {

namespace {

int OpenForReading(const std::filesystem::path& path) {
    if (const std::string& text = path.native(); text.find('\0') != std::string::npos) {
        // Shown up to the NUL: an error's text ends there.
        throw std::runtime_error("Cannot open " + text.substr(0, text.find('\0')) +
                                 "...: the path holds a NUL character");
    }
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// A read call, again when a signal interrupted it; its count, or std::runtime_error.
template <class Call>
std::size_t Retrying(const std::filesystem::path& path, Call call) {
    for (;;) {
        const ssize_t count = call();
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR) {
            throw std::runtime_error("Cannot read " + path.string() + ": " + std::strerror(errno));
        }
    }
}

}  // namespace

RegularFile::RegularFile(const std::filesystem::path& path)
    : path_(path), descriptor_(OpenForReading(path)) {
    const auto fail = [&](const std::string& why) {
        // The destructor does not run when a constructor throws, so the descriptor is closed by
        // hand. The reason is already text by now, so close cannot overwrite the errno it came
        // from.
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
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

// Leaves -1 behind, so the destructor closes nothing. size() still answers afterwards, but Read
// and ReadAt then throw for a bad descriptor.
int RegularFile::Release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

std::size_t RegularFile::ReadAt(char* data, std::size_t size, std::uint64_t offset) const {
    return Retrying(path_,
                    [&] { return ::pread(descriptor_, data, size, static_cast<off_t>(offset)); });
}

std::size_t RegularFile::Read(char* data, std::size_t size) {
    return Retrying(path_, [&] { return ::read(descriptor_, data, size); });
}

std::string ReadRegularFile(const std::filesystem::path& path, std::uint64_t mostBytes) {
    RegularFile file(path);
    const auto tooLarge = [&] {
        return std::runtime_error("Cannot read " + path.string() + ": it is larger than " +
                                  std::to_string(mostBytes) + " bytes");
    };
    if (file.size() > mostBytes) {
        throw tooLarge();
    }
    // One byte past the size seen at the open tells a file that grew meanwhile.
    std::string bytes(static_cast<std::size_t>(file.size()) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        // For a file of 10 bytes and a limit of 100, the buffer starts at 11, and reads of 10 and
        // 0 end the loop. Should the file keep growing, the buffer goes to 22, 44, 88 and 101, and
        // filling that throws. Growing before the read also keeps the requested length above zero,
        // since a read of 0 bytes would pass for the end.
        if (filled == bytes.size()) {
            if (bytes.size() > mostBytes) {
                throw tooLarge();
            }
            bytes.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(mostBytes + 1, std::uint64_t{bytes.size()} * 2)));
        }
        const std::size_t count = file.Read(bytes.data() + filled, bytes.size() - filled);
        if (count == 0) {
            break;
        }
        filled += count;
    }
    // Cuts off the unused tail, which is longer than one byte when the file shrank after the open.
    bytes.resize(filled);
    return bytes;
}

}  // namespace engine
