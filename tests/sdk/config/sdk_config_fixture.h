/*
 * Gives tests a simulated device on a temporary folder, a guard for static switches and a recorder
 * of two bus events. PackageDevice first points the device at paths in its folder, and its write
 * methods then fill them. SdkSwitchesGuard saves on construction and restores on destruction, so
 * it has to exist before the code that changes a switch. SdkEventJournal listens for as long as it
 * lives and collects into a public vector.
 */
#pragma once
// A device whose package data folder and app package the test fills, and the SDK layer's
// process-wide switches and bus listeners put back as they were afterwards.

#include <any>
#include <string>
#include <vector>

#include "platform/content/zip_writer.h"
#include "platform/device.h"
#include "platform/log.h"
#include "sdk/common/SDKEventDispatcher.h"
#include "sdk/config/LogTag.h"
#include "sdk/config/SDKConfig.h"
#include "support/temp_dir.h"

namespace sdk_test {

class PackageDevice {
  public:
    explicit PackageDevice(engine::PlatformKind platform = engine::PlatformKind::Linux)
        : device_(Profile(platform)) {}

    // Into the package data folder only.
    void WriteFolder(const std::string& file, const std::string& text) const {
        temp_.Write("package/" + file, text);
    }
    // Into the app package's "assets/" only.
    void WriteApk(const std::string& file, const std::string& text) {
        // The package file is written out after each added entry, so a test can read it at once
        // and add more later.
        apk_.Add("assets/" + file, text);
        apk_.Write(temp_ / "game.apk");
    }
    void Write(const std::string& file, const std::string& text) {
        WriteFolder(file, text);
        WriteApk(file, text);
    }

  private:
    // Called from the constructor's initializer list while device_ does not exist yet, so it may
    // use temp_ but not device_.
    engine::DeviceProfile Profile(engine::PlatformKind platform) const {
        engine::DeviceProfile profile;
        profile.platform = platform;
        profile.desktopDevelopmentRun = engine::IsEditor(platform);
        profile.writableDataFolder = (temp_ / "data").string();
        profile.packageDataFolder = (temp_ / "package").string();
        // Just the path is set here. The file appears with the first WriteApk, so a device whose
        // test writes nothing has no package.
        profile.appPackagePath = (temp_ / "game.apk").string();
        return profile;
    }

    // Declared before device_ because the profile is built from its paths. The reverse order of
    // destruction also keeps the folder until the device is gone.
    test_support::TempDir temp_;
    engine::ZipWriter apk_;
    engine::ScopedDevice device_;
};

// Restores the ad-unit choice and both log switches.
class SdkSwitchesGuard {
  public:
    SdkSwitchesGuard()
        : isTest_(SDK::Config::SDKConfig::IsTest),
          logTag_(SDK::Config::LogTag::logEnabled),
          log_(engine::Log::enabled()) {}
    ~SdkSwitchesGuard() {
        SDK::Config::SDKConfig::IsTest = isTest_;
        SDK::Config::LogTag::logEnabled = logTag_;
        engine::Log::SetEnabled(log_);
    }
    // A copy would write the saved values back once more, at the end of its own life.
    SdkSwitchesGuard(const SdkSwitchesGuard&) = delete;
    SdkSwitchesGuard& operator=(const SdkSwitchesGuard&) = delete;

  private:
    bool isTest_;
    bool logTag_;
    bool log_;
};

// Records "GMEnable" and "LOG_Enable" on the SDK bus, in the order raised, with their arguments.
class SdkEventJournal {
  public:
    using Bus = SDK::Common::SDKEventDispatcher;
    struct Entry {
        std::string name;
        std::any argument;
    };

    SdkEventJournal() {
        Bus::Instance().AddEventListener(Bus::GMEnable, GMEnable());
        Bus::Instance().AddEventListener(Bus::LOG_Enable, LogEnable());
    }
    // The bus is process-wide and the handlers hold this object's address. Left registered, they
    // would be called on a destroyed journal by the next event.
    ~SdkEventJournal() {
        Bus::Instance().RemoveEventListener(Bus::GMEnable, GMEnable());
        Bus::Instance().RemoveEventListener(Bus::LOG_Enable, LogEnable());
    }
    // The registered handlers point at this one object. A copy would hear nothing, yet its
    // destructor would still ask the bus to remove handlers.
    SdkEventJournal(const SdkEventJournal&) = delete;
    SdkEventJournal& operator=(const SdkEventJournal&) = delete;

    std::vector<std::string> names() const {
        std::vector<std::string> raised;
        for (const Entry& entry : entries) {
            raised.push_back(entry.name);
        }
        return raised;
    }

    std::vector<Entry> entries;

  private:
    void OnGMEnable(std::any p) { entries.push_back({"GMEnable", std::move(p)}); }
    void OnLogEnable(std::any p) { entries.push_back({"LOG_Enable", std::move(p)}); }
    // Built anew for adding and for removing, from the same object and method, so that the removal
    // can name the handler that was added.
    Bus::OnActionHandler GMEnable() { return {this, &SdkEventJournal::OnGMEnable}; }
    Bus::OnActionHandler LogEnable() { return {this, &SdkEventJournal::OnLogEnable}; }
};

}  // namespace sdk_test
