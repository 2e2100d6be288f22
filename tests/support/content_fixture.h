#pragma once
// The repository's small content source, built by the content builder into a test's folder.

#include <filesystem>

#include "support/test_paths.h"
#include "tools/content_builder/content_builder.h"

namespace test_support {

inline std::filesystem::path ContentSource() {
    return test_paths::SourceDir() / "tests/fixtures/content";
}

// The tests' signing key; its public key is the "updateSigningKey" of the fixture settings.
inline std::filesystem::path TestSigningKey() {
    return test_paths::SourceDir() / "tests/fixtures/keys/test_signing.key";
}

inline content_builder::BuildOutput BuildFixtureContent(const std::filesystem::path& output) {
    return content_builder::Build(ContentSource(), output, TestSigningKey());
}

// A built file's path in the server folder.
inline std::filesystem::path ServerFile(const content_builder::BuildOutput& built,
                                        const std::string& relative) {
    return built.serverFolder / "Android/StreamingAssets" / relative;
}

}  // namespace test_support
