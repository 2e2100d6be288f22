// The static settings facade over the store of the current device.

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/device.h"
#include "platform/settings.h"

namespace engine {
namespace {

struct OpenStore {
    std::mutex mutex;
    std::optional<SettingsStore> store;
    std::uint64_t deviceGeneration = 0;
};

OpenStore& Shared() {
    static OpenStore open;
    return open;
}

// Runs use on the current device's store, opening it first when the device has changed: a new
// device may come with a wiped data folder, and must not see the old device's open file.
template <class Use>
auto WithStore(Use&& use) {
    const std::uint64_t generation = Device::generation();
    OpenStore& open = Shared();
    std::lock_guard lock(open.mutex);
    if (!open.store || open.deviceGeneration != generation) {
        open.store.reset();
        open.store.emplace(Settings::CurrentFile());
        open.deviceGeneration = generation;
    }
    return use(*open.store);
}

}  // namespace

std::filesystem::path Settings::CurrentFile() {
    const std::string folder = Device::profile().writableDataFolder;
    if (folder.empty()) {
        throw SettingsError("The current device has no writable data folder for its settings");
    }
    return std::filesystem::path(folder) / SettingsStore::kFileName;
}

int Settings::GetInt(std::string_view key, int defaultValue) {
    return WithStore([&](SettingsStore& store) { return store.GetInt(key, defaultValue); });
}

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) {
    return WithStore([&](SettingsStore& store) { return store.GetString(key, defaultValue); });
}

bool Settings::HasKey(std::string_view key) {
    return WithStore([&](SettingsStore& store) { return store.HasKey(key); });
}

void Settings::SetInt(std::string_view key, int value) {
    WithStore([&](SettingsStore& store) { store.SetInt(key, value); });
}

void Settings::SetString(std::string_view key, std::string_view value) {
    WithStore([&](SettingsStore& store) { store.SetString(key, value); });
}

void Settings::DeleteKey(std::string_view key) {
    WithStore([&](SettingsStore& store) { store.DeleteKey(key); });
}

void Settings::DeleteAll() {
    WithStore([](SettingsStore& store) { store.DeleteAll(); });
}

void Settings::Close() {
    OpenStore& open = Shared();
    std::lock_guard lock(open.mutex);
    open.store.reset();
}

}  // namespace engine
