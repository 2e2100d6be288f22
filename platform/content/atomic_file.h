#pragma once
// Replacing a file in one step: a reader sees the old file or the whole new one, never a part.

#include <cstddef>
#include <filesystem>

namespace engine {

// A name beside destination for the new content before it is renamed into place.
std::filesystem::path TemporaryBeside(const std::filesystem::path& destination);

// Writes bytes to a temporary name beside destination and renames it into place. Throws
// std::runtime_error on failure, leaving destination as it was.
void WriteFileAtomically(const std::filesystem::path& destination, const void* data,
                         std::size_t size);

}  // namespace engine
