#pragma once
// A local content file, opened only when it is a regular file: a FIFO would block the reading
// thread and a device (/dev/zero) would never end.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/content/shared_bytes.h"

namespace engine {

class RegularFile {
  public:
    // Opens without blocking, then checks the opened file itself, so nothing can be swapped in
    // between. Throws ContentError naming the file.
    explicit RegularFile(const std::filesystem::path& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    const std::string& label() const { return label_; }
    std::uint64_t size() const { return size_; }
    int fd() const { return fd_; }
    // Hands the descriptor over; the caller closes it.
    int Release();
    // The whole file in memory of its own (less when it shrank since it was opened). Throws
    // ContentError when it is larger than most bytes or cannot be read.
    SharedBytes ReadAll(std::uint64_t most) const;

  private:
    std::string label_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace engine
