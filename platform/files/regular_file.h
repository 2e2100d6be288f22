#pragma once
// A local file opened for reading only when it is a regular file. The check is made on the open
// descriptor, so nothing can swap the file in between, and the open does not wait on a FIFO.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace engine {

class RegularFile {
  public:
    // Throws std::runtime_error "Cannot open <path>: <why>" for a missing file, a folder, a device,
    // a FIFO or anything else that is not a regular file, and for a path holding a NUL (which
    // would open the file named by the part before it).
    explicit RegularFile(const std::filesystem::path& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // The size when opened.
    std::uint64_t size() const { return size_; }
    // Reads up to size bytes; 0 at the end. Throws std::runtime_error on a read error.
    std::size_t Read(char* data, std::size_t size);
    // The same at offset, leaving the position alone, so several threads may read at once.
    std::size_t ReadAt(char* data, std::size_t size, std::uint64_t offset) const;
    // Hands the descriptor over to code that closes it.
    int Release();

  private:
    std::filesystem::path path_;
    int descriptor_ = -1;
    std::uint64_t size_ = 0;
};

// The whole of a regular file, read through RegularFile. A file larger than mostBytes, also one
// that grows past it while it is read, throws std::runtime_error before more is taken in.
std::string ReadRegularFile(const std::filesystem::path& path, std::uint64_t mostBytes);

}  // namespace engine
