#pragma once
// Replacing a file in one step: a reader sees the old file or the whole new one, never a part.
// The new content reaches the disk before it takes the old one's place, and the rename itself
// is flushed too, so a power loss also leaves the old file or the whole new one.

#include <cstddef>
#include <filesystem>

namespace engine {

// A name beside destination for the new content before it is renamed into place.
std::filesystem::path TemporaryBeside(const std::filesystem::path& destination);

// Writes bytes to a temporary name beside destination and renames it into place. Throws
// std::runtime_error on failure, leaving destination as it was.
void WriteFileAtomically(const std::filesystem::path& destination, const void* data,
                         std::size_t size);

// Copies source to destination the same way. Throws std::filesystem::filesystem_error on
// failure, leaving destination as it was.
void CopyFileAtomically(const std::filesystem::path& source,
                        const std::filesystem::path& destination);

}  // namespace engine
