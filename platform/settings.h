#pragma once
// The settings store: integers and texts by key, kept in a database file in the device's
// writable data folder. Every write is committed durably before it returns, so a value written
// is still there when the process dies right after the call.
//
//   engine::Settings::SetString("SetModelMusic", "false");
//   if (engine::Settings::GetInt("SDK_AgreePrivacy", 0) == 1) { ... }
//
// A key holds one value, an integer or a text; writing either kind replaces what was there.
// Reading a key as the other kind answers the default, as reading a missing key does.

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// The store's file cannot be opened, read or written.
class SettingsError : public std::runtime_error {
  public:
    explicit SettingsError(const std::string& what) : std::runtime_error(what) {}
};

// One open store file, used from one thread at a time.
class SettingsStore {
  public:
    // The file name of the store inside a writable data folder.
    static constexpr std::string_view kFileName = "settings.db";

    // Opens the file, creating it (and its folder) when missing.
    explicit SettingsStore(std::filesystem::path file);
    ~SettingsStore();
    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;

    const std::filesystem::path& file() const { return file_; }

    int GetInt(std::string_view key, int defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    bool HasKey(std::string_view key) const;

    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

  private:
    struct Database;
    // Runs body on the open database; errors name the action, the key and the file.
    template <class Body>
    auto Guarded(const char* what, std::optional<std::string_view> key, Body&& body) const;

    std::filesystem::path file_;
    std::unique_ptr<Database> db_;
};

// The store of the current device (its writable data folder + kFileName), opened on first use
// and again whenever the current device's folder changes. Safe to call from any thread.
class Settings {
  public:
    static int GetInt(std::string_view key, int defaultValue = 0);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static bool HasKey(std::string_view key);

    static void SetInt(std::string_view key, int value);
    static void SetString(std::string_view key, std::string_view value);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Closes the open store; the next call opens the current device's one again.
    static void Close();

    // Where the current device's store lives.
    static std::filesystem::path CurrentFile();
};

}  // namespace engine
