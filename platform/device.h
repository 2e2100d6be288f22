#pragma once
// The device the engine runs on: a profile of facts loaded from JSON, the current one reachable
// statically, and the device's side effects (opening an address, quitting) recorded instead of
// performed.
//
//   {"platform": "Android", "screenWidth": 1080, "screenHeight": 2400,
//    "systemLanguage": "ChineseTraditional", "internetReachability": "LocalAreaNetwork",
//    "writableDataFolder": "/tmp/run/data", "appPackagePath": "/tmp/run/game.apk"}
//
// Keys left out keep the defaults of DeviceProfile.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// What the app runs on. Only the desktop editor's value is fixed (0).
enum class PlatformKind : std::int32_t { MacEditor = 0, WindowsEditor, Linux, Android, IPhone };

enum class NetworkReachability : std::int32_t {
    NotReachable = 0,
    CarrierDataNetwork,
    LocalAreaNetwork,
};

enum class SystemLanguage : std::int32_t {
    Unknown = 0,
    English,
    Chinese,
    ChineseSimplified,
    ChineseTraditional,
    Japanese,
    Korean,
    French,
    German,
    Spanish,
    Portuguese,
    Italian,
    Russian,
    Arabic,
    Turkish,
    Thai,
    Vietnamese,
    Indonesian,
};

std::string_view ToString(PlatformKind kind);
std::string_view ToString(NetworkReachability reachability);
std::string_view ToString(SystemLanguage language);

// Android and iPhone.
bool IsPhone(PlatformKind kind);
// The two desktop editors, the only hosts of a development run.
bool IsEditor(PlatformKind kind);

// Screen sleep time-outs besides a number of seconds.
inline constexpr int kSleepNever = -1;
inline constexpr int kSleepSystemSetting = -2;

// A device profile that is malformed; the message names the offending key.
class DeviceProfileError : public std::runtime_error {
  public:
    explicit DeviceProfileError(const std::string& what) : std::runtime_error(what) {}
};

struct DeviceProfile {
    PlatformKind platform = PlatformKind::Android;
    int screenWidth = 1080;
    int screenHeight = 1920;
    SystemLanguage systemLanguage = SystemLanguage::English;
    NetworkReachability internetReachability = NetworkReachability::LocalAreaNetwork;
    std::string graphicsDeviceVendor;
    int graphicsDeviceVendorId = 0;  // the PCI vendor id, 0 when unknown
    int graphicsMemorySize = 2048;   // MB
    int systemMemorySize = 4096;     // MB
    int processorCount = 8;
    std::string productName;                 // the app's display name
    std::string packageId;                   // the app's bundle identifier
    std::string appPackagePath;              // the installed app package file
    std::string packageDataFolder;           // read-only data of the package, where it is a folder
    std::string writableDataFolder;          // the app's persistent storage
    int sleepTimeout = kSleepSystemSetting;  // seconds, or kSleepNever / kSleepSystemSetting
    // Run from a developer's desktop (macOS or Windows editor) rather than on a device; the
    // default follows the platform, and only an editor platform may be one.
    bool desktopDevelopmentRun = false;

    // Missing keys keep their defaults (desktopDevelopmentRun: IsEditor(platform)); a value of
    // the wrong type or range, an unknown name or an unknown key throws DeviceProfileError.
    static DeviceProfile FromJson(const nlohmann::json& json);
    static DeviceProfile Parse(std::string_view text);
    static DeviceProfile Load(const std::filesystem::path& file);
    nlohmann::json ToJson() const;

    bool operator==(const DeviceProfile&) const = default;
};

// The engine's single device. Every member is safe to call from any thread.
class Device {
  public:
    // A copy of the current profile.
    static DeviceProfile profile();
    // Replaces the current device; its records start empty.
    static void SetProfile(DeviceProfile profile);
    // Grows with every SetProfile, so that what was opened for one device (its settings store)
    // is opened afresh for the next, even when both have the same folders.
    static std::uint64_t generation();

    // The current profile's writable data folder; throws DeviceProfileError naming the setting
    // when the profile has none, so that no read or write falls back to the file system's root.
    static std::string writableDataFolder();
    static PlatformKind platform();
    static int screenWidth();
    static int screenHeight();
    static NetworkReachability internetReachability();
    static int sleepTimeout();

    // What changes while the app runs.
    static void SetScreenSize(int width, int height);
    static void SetInternetReachability(NetworkReachability reachability);
    static void SetSleepTimeout(int timeout);

    // Opening an address in the system browser: recorded, in order.
    static void OpenURL(std::string url);
    static std::vector<std::string> openedURLs();

    // Quitting the app: recorded; the host that runs the engine decides when to stop.
    static void Quit(int exitCode = 0);
    static bool quitRequested();
    static std::optional<int> exitCode();
};

// Makes a profile the current device for its lifetime, then brings the previous one back
// (with fresh records).
class ScopedDevice {
  public:
    explicit ScopedDevice(DeviceProfile profile);
    ~ScopedDevice();
    ScopedDevice(const ScopedDevice&) = delete;
    ScopedDevice& operator=(const ScopedDevice&) = delete;

  private:
    DeviceProfile previous_;
};

}  // namespace engine
