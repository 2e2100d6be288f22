/*
 * Checks PathUtil's string handling, its creation of folders and the addresses it builds for
 * packaged files. Most checks only split or join text; the folder test works on disk by relative
 * paths and therefore changes the working folder of the whole process. The last test swaps the
 * device profile to see each platform's form of address.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/common/PathUtil.h"
#include "platform/device.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

TEST(PathUtilTest, SplitsPathsAtTheLastSeparatorAndDot) {
    EXPECT_EQ(PathUtil::GetParentPath("a/b/c"), "a/b");
    EXPECT_EQ(PathUtil::GetParentPath("c"), "c");
    EXPECT_EQ(PathUtil::GetLastDirName("a/b/c"), "c");
    EXPECT_EQ(PathUtil::GetLastDirName("c"), "c");

    struct Case {
        std::string path;
        bool withExtension;
        std::string expected;
    };
    for (const auto& [path, withExtension, expected] : std::vector<Case>{
             {"a/b/c.txt", false, "c"},
             {"a/b/c.txt", true, "c.txt"},
             {"c.txt", false, "c"},
             {"a/b/c", false, "c"},
             {"c", false, "c"},
             {"c", true, "c"},
         }) {
        EXPECT_EQ(PathUtil::GetFileName(path, withExtension), expected) << path;
    }
    // The last dot belongs to the folder name, before the last separator, so there is no valid
    // range between them and the call throws.
    EXPECT_THROW(PathUtil::GetFileName("a.d/c", false), std::out_of_range);

    EXPECT_EQ(PathUtil::GetExtName("a/b.c.txt"), "txt");
    // No extension is reported as nullopt, which a caller can tell apart from an empty string.
    EXPECT_EQ(PathUtil::GetExtName("a/b"), std::nullopt);
    EXPECT_EQ(PathUtil::RemoveExtName("a/b.c.txt"), "a/b.c");
    EXPECT_EQ(PathUtil::RemoveExtName("a/b"), "a/b");
}

TEST(PathUtilTest, CombinesPieces) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(PathUtil::CombinePath({"a", "b", "c"}), "a/b/c");
    // A last piece that starts with a dot is attached without a separator, and empty pieces add
    // none.
    EXPECT_EQ(PathUtil::CombinePath({"a", "b", ".txt"}), "a/b.txt");
    EXPECT_EQ(PathUtil::CombinePath({"a", "", "c"}), "a/c");
    EXPECT_EQ(PathUtil::CombinePath({"a", "b", ""}), "a/b");
    EXPECT_EQ(PathUtil::CombinePath({"x.y"}), "x.y");
    EXPECT_EQ(PathUtil::CombinePath(Pieces{}), std::nullopt);
    // No pieces at all gives nullopt, but pieces that are all empty throw.
    EXPECT_THROW(PathUtil::CombinePath({"", ""}), std::out_of_range);

    EXPECT_EQ(PathUtil::CombineFilePath({"a", "b", "c.txt"}), "a/b/c.txt");
    EXPECT_EQ(PathUtil::CombineFilePath({"a", "b", ".txt"}), "a/b.txt");
    // The last piece is taken as an extension when it has no dot, so "txt" gives the same result
    // as ".txt".
    EXPECT_EQ(PathUtil::CombineFilePath({"a", "b", "txt"}), "a/b.txt");
    EXPECT_THROW(PathUtil::CombineFilePath({"", "txt"}), std::out_of_range);
}

TEST(PathUtilTest, EnsurePathCreatesTheFolderItNames) {
    test_support::TempDir temp;
    std::filesystem::current_path(temp.path());
    // With true the path names a file, so only its parent folders are made; a bare "c.txt" has
    // none and creates nothing.
    PathUtil::EnsurePath("a/b/c.txt", true);
    EXPECT_TRUE(std::filesystem::is_directory("a/b"));
    EXPECT_FALSE(std::filesystem::exists("a/b/c.txt"));
    PathUtil::EnsurePath("c.txt", true);
    EXPECT_FALSE(std::filesystem::exists("c.txt"));
    PathUtil::EnsurePath("x/y", false);
    EXPECT_TRUE(std::filesystem::is_directory("x/y"));
    EXPECT_EQ(PathUtil::CreatePath({"p", "q"}), "p/q");
    EXPECT_TRUE(std::filesystem::is_directory("p/q"));
    // Leaves the temporary folder before it is removed at the end of the scope, and gives later
    // tests a working folder that exists.
    std::filesystem::current_path(test_paths::SourceDir());
}

TEST(PathUtilTest, DataFilePathFollowsThePlatform) {
    engine::DeviceProfile profile;
    profile.appPackagePath = "/apps/game.apk";
    profile.packageDataFolder = "/apps/data";
    struct Case {
        engine::PlatformKind platform;
        std::string expected;
    };
    for (const auto& [platform, expected] : std::vector<Case>{
             {engine::PlatformKind::Android,
              "jar:file:///apps/game.apk!/assets/Video/startani.mp4"},
             {engine::PlatformKind::IPhone, "file:///apps/data/Video/startani.mp4"},
             {engine::PlatformKind::MacEditor, "file:///apps/data/Video/startani.mp4"},
             {engine::PlatformKind::Linux, "/apps/data/Video/startani.mp4"},
             {engine::PlatformKind::WindowsEditor, "/apps/data/Video/startani.mp4"},
         }) {
        profile.platform = platform;
        profile.desktopDevelopmentRun = engine::IsEditor(platform);
        // The profile must be filled in before this line; the device lasts for one round of the
        // loop.
        engine::ScopedDevice device(profile);
        EXPECT_EQ(PathUtil::GetDataFilePath("Video/startani.mp4"), expected);
    }
}

}  // namespace
