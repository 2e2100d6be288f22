#pragma once
// Where tests find the repository's files and their scratch space. ctest passes both in the
// environment (paths stay out of the compile flags, so a fresh clone reuses cached objects);
// a test binary run by hand falls back to its place in build/<preset>/bin.

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace test_paths {

inline std::filesystem::path BinaryDir() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

inline std::filesystem::path FromEnvironment(const char* name,
                                             const std::filesystem::path& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::filesystem::path(value) : fallback;
}

// The repository's root folder.
inline std::filesystem::path SourceDir() {
    return FromEnvironment("RF_SOURCE_DIR", BinaryDir().parent_path().parent_path().parent_path());
}

// A folder under the build tree for what tests write.
inline std::filesystem::path TempRoot() {
    return FromEnvironment("RF_TEST_TMP", BinaryDir().parent_path() / "test-tmp");
}

}  // namespace test_paths
