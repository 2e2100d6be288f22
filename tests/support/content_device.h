#pragma once
// A device whose writable data folder holds the built sample content, as after a first-run
// unpack and a complete update, and whose app package is the built one.

#include <filesystem>
#include <optional>

#include "platform/device.h"
#include "support/content_fixture.h"
#include "support/temp_dir.h"

namespace test_support {

class ContentDevice {
  public:
    explicit ContentDevice(engine::PlatformKind platform = engine::PlatformKind::Android)
        : built_(BuildFixtureContent(temp_ / "built")) {
        std::filesystem::copy(built_.serverFolder / "Android/StreamingAssets", dataFolder(),
                              std::filesystem::copy_options::recursive);
        engine::DeviceProfile profile;
        profile.platform = platform;
        profile.desktopDevelopmentRun = engine::IsEditor(platform);
        profile.writableDataFolder = dataFolder().string();
        profile.appPackagePath = built_.package.string();
        profile.packageDataFolder = (temp_ / "package").string();
        device_.emplace(profile);
    }

    std::filesystem::path dataFolder() const { return temp_ / "data"; }
    const content_builder::BuildOutput& built() const { return built_; }
    const TempDir& temp() const { return temp_; }

  private:
    TempDir temp_;
    content_builder::BuildOutput built_;
    std::optional<engine::ScopedDevice> device_;
};

}  // namespace test_support
