#pragma once
// Scratch files and folders that a killed process may leave behind. Each is made under a unique
// name and locked (flock) while its owner lives, so a later run removes only the ones nobody holds.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class ScratchEntry {
  public:
    enum class Kind { File, Folder };

    // Makes folder (if needed) and in it an entry named prefix + a unique suffix, locked for the
    // life of this object. Throws std::system_error naming the folder.
    static ScratchEntry Create(const std::filesystem::path& folder, std::string_view prefix,
                               Kind kind);

    ScratchEntry() = default;
    ~ScratchEntry();
    ScratchEntry(ScratchEntry&& other) noexcept;
    ScratchEntry& operator=(ScratchEntry&& other) noexcept;
    ScratchEntry(const ScratchEntry&) = delete;
    ScratchEntry& operator=(const ScratchEntry&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The entry's open descriptor (read and write for a file); it carries the lock.
    int descriptor() const { return descriptor_; }
    // Drops the lock; the entry itself stays where it is.
    void Release();

  private:
    ScratchEntry(std::filesystem::path path, int descriptor)
        : path_(std::move(path)), descriptor_(descriptor) {}

    std::filesystem::path path_;
    int descriptor_ = -1;
};

// Removes every entry of folder whose name starts with prefix and that no live owner locks. Best
// effort: what cannot be removed stays for the next run.
void RemoveAbandonedScratch(const std::filesystem::path& folder, std::string_view prefix);

}  // namespace engine
