// The current device: its profile, what changes at run time, and its recorded side effects.

#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/device.h"

namespace engine {
namespace {

// Keeps one process-wide device record behind a mutex, which the static methods of Device reach
// through Locked. Getters hand out copies, and setters that check their arguments do so before
// taking the lock. Opened addresses and quit requests are only noted, for a host to look up.
// SetProfile swaps the profile and wipes those notes in one step, and ScopedDevice calls it on
// entry and again on exit. Until the first SetProfile the record holds DeviceProfile's defaults
// and generation 0.
struct CurrentDevice {
    std::mutex mutex;
    DeviceProfile profile;
    std::vector<std::string> openedURLs;
    std::optional<int> exitCode;
    std::uint64_t generation = 0;
};

CurrentDevice& Current() {
    static CurrentDevice device;
    return device;
}

// The plain auto return type drops references, so the result is a copy that stays valid once the
// lock is released. The mutex is not recursive: a callback that calls a Device method would
// deadlock.
template <class Read>
auto Locked(Read&& read) {
    CurrentDevice& device = Current();
    std::lock_guard lock(device.mutex);
    return read(device);
}

}  // namespace

DeviceProfile Device::profile() {
    return Locked([](CurrentDevice& device) { return device.profile; });
}

std::string Device::writableDataFolder() {
    std::string folder =
        Locked([](CurrentDevice& device) { return device.profile.writableDataFolder; });
    if (folder.empty()) {
        throw DeviceProfileError(
            "The device profile sets no \"writableDataFolder\" (the app's persistent storage): "
            "set it to a folder the app may write");
    }
    return folder;
}

void Device::SetProfile(DeviceProfile profile) {
    Locked([&](CurrentDevice& device) {
        device.profile = std::move(profile);
        device.openedURLs.clear();
        device.exitCode.reset();
        // Counts even when the new profile equals the old one.
        ++device.generation;
    });
}

std::uint64_t Device::generation() {
    return Locked([](CurrentDevice& device) { return device.generation; });
}

PlatformKind Device::platform() {
    return Locked([](CurrentDevice& device) { return device.profile.platform; });
}

int Device::screenWidth() {
    return Locked([](CurrentDevice& device) { return device.profile.screenWidth; });
}

int Device::screenHeight() {
    return Locked([](CurrentDevice& device) { return device.profile.screenHeight; });
}

NetworkReachability Device::internetReachability() {
    return Locked([](CurrentDevice& device) { return device.profile.internetReachability; });
}

int Device::sleepTimeout() {
    return Locked([](CurrentDevice& device) { return device.profile.sleepTimeout; });
}

void Device::SetScreenSize(int width, int height) {
    if (width < 1 || height < 1) {
        throw std::invalid_argument("A screen cannot measure " + std::to_string(width) + "x" +
                                    std::to_string(height) + " pixels");
    }
    Locked([&](CurrentDevice& device) {
        // Both sides change under one lock, so a copy from profile() never pairs a new width with
        // an old height; separate screenWidth and screenHeight calls can.
        device.profile.screenWidth = width;
        device.profile.screenHeight = height;
    });
}

void Device::SetInternetReachability(NetworkReachability reachability) {
    Locked([&](CurrentDevice& device) { device.profile.internetReachability = reachability; });
}

void Device::SetSleepTimeout(int timeout) {
    // -2 and -1 are the named settings and 0 upwards is seconds, so -3 is the first value refused.
    if (timeout < kSleepSystemSetting) {
        throw std::invalid_argument("A screen sleep time-out of " + std::to_string(timeout) +
                                    " is neither seconds, never nor the system setting");
    }
    Locked([&](CurrentDevice& device) { device.profile.sleepTimeout = timeout; });
}

void Device::OpenURL(std::string url) {
    Locked([&](CurrentDevice& device) { device.openedURLs.push_back(std::move(url)); });
}

std::vector<std::string> Device::openedURLs() {
    return Locked([](CurrentDevice& device) { return device.openedURLs; });
}

void Device::Quit(int exitCode) {
    Locked([&](CurrentDevice& device) {
        // The first request decides how the app ends.
        if (!device.exitCode) {
            // Quit(3) followed by Quit(0) leaves 3 until SetProfile clears it.
            device.exitCode = exitCode;
        }
    });
}

bool Device::quitRequested() {
    return exitCode().has_value();
}

std::optional<int> Device::exitCode() {
    return Locked([](CurrentDevice& device) { return device.exitCode; });
}

// The old profile is copied before the swap, run-time changes included. A scope entered at
// generation 4 runs as 5 and leaves 6.
ScopedDevice::ScopedDevice(DeviceProfile profile) : previous_(Device::profile()) {
    Device::SetProfile(std::move(profile));
}

// Nested scopes must end in reverse order, or an inner profile comes back last.
ScopedDevice::~ScopedDevice() {
    Device::SetProfile(std::move(previous_));
}

}  // namespace engine
