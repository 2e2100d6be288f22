#pragma once
// Two builds of one content for the kill test: 1.0.0 in the app package, 1.0.1 on the server.
// Every file is a first-package file, so that a complete update leaves the data folder with the
// server's files exactly. The newer build changes most files, keeps some and adds a few; a few
// files are large, so that an interrupted download of one continues with a range request.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/common/FrameworkSettings.h"
#include "framework/startup/VersionFile.h"
#include "support/content_fixture.h"
#include "support/loopback_server.h"
#include "tools/content_builder/content_builder.h"

namespace kill_test {

// FullName -> digest.
using Digests = std::map<std::string, std::string>;

struct KillContent {
    content_builder::BuildOutput old;      // 1.0.0: the app package
    content_builder::BuildOutput current;  // 1.0.1: the server folder
    Digests oldDigests;
    Digests currentDigests;

    std::filesystem::path ServerFile(const std::string& fullName) const {
        return test_support::ServerFile(current, fullName);
    }
};

constexpr int kOldFileCount = 490;
constexpr int kCurrentFileCount = 500;

inline bool IsLarge(int index) {
    return index == 60 || index == 250 || index == 430;
}

inline std::string FileName(int index) {
    const std::string number = std::to_string(1000 + index).substr(1);
    return "DownLoad/AssetBundles/Kill/g" + std::to_string(index % 8) + "/f" + number + ".bytes";
}

// The bytes of a file in one build: the same in both builds for every seventh file.
inline std::string FileBytes(int index, int build) {
    std::size_t size = 512 + (static_cast<std::uint32_t>(index) * 2654435761u) % 12000;
    if (IsLarge(index)) {
        const std::size_t megabytes[] = {4, 6, 8};
        size = (megabytes[(index / 200) % 3] << 20) - 5 + static_cast<std::size_t>(index % 7);
    }
    const int variant = index % 7 == 0 ? 0 : build;
    // Never 0, which would give zeros only.
    const std::uint32_t seed = static_cast<std::uint32_t>(index + 1) * 2654435761u ^
                               static_cast<std::uint32_t>(variant + 1) * 40503u;
    return test_support::PatternBytes(size, seed == 0 ? 1 : seed);
}

inline Digests DigestsOf(const std::string& versionFile) {
    Digests digests;
    for (const DownloadDataEntity& entry : VersionFile::Parse(versionFile).entries) {
        digests[entry.FullName] = entry.MD5;
    }
    return digests;
}

inline content_builder::BuildOutput BuildVersion(const std::filesystem::path& folder, int fileCount,
                                                 int build, const std::string& version) {
    const std::filesystem::path source = folder / "source";
    std::filesystem::create_directories(source / "files");
    nlohmann::json files = nlohmann::json::array();
    for (int index = 0; index < fileCount; ++index) {
        const std::string sourceName = "files/" + std::to_string(index) + ".bin";
        std::ofstream(source / sourceName, std::ios::binary) << FileBytes(index, build);
        files.push_back({{"file", FileName(index)}, {"source", sourceName}, {"first", true}});
    }
    std::ofstream(source / "content.json")
        << nlohmann::json{{"version", version}, {"files", files}}.dump();
    std::filesystem::copy_file(test_support::ContentSource() / FrameworkSettings::kFileName,
                               source / FrameworkSettings::kFileName);
    return content_builder::Build(source, folder / "built", test_support::TestSigningKey());
}

inline KillContent BuildKillContent(const std::filesystem::path& folder) {
    KillContent content{BuildVersion(folder / "old", kOldFileCount, 1, "1.0.0"),
                        BuildVersion(folder / "current", kCurrentFileCount, 2, "1.0.1"),
                        {},
                        {}};
    content.oldDigests = DigestsOf(content.old.versionFile);
    content.currentDigests = DigestsOf(content.current.versionFile);
    return content;
}

}  // namespace kill_test
