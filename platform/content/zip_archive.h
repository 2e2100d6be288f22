#pragma once
// Read access to a zip container (app packages and asset bundles) through libzip.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A content file that cannot be read: a missing, corrupt or truncated container, a bad manifest,
// a missing or unsafe entry, an asset that cannot be decoded.
class ContentError : public std::runtime_error {
  public:
    explicit ContentError(const std::string& what) : std::runtime_error(what) {}
};

// True for a relative entry name that stays inside its folder: no leading '/', no backslash, no
// blank, no control character (NUL included), no empty, "." or ".." component.
bool IsSafeEntryName(std::string_view name);

class ZipArchive {
  public:
    // Throws ContentError naming the file when it is missing, not a zip or inconsistent.
    explicit ZipArchive(const std::filesystem::path& path);
    // A container held in memory; label names it in errors.
    ZipArchive(std::string bytes, const std::string& label);
    ~ZipArchive();
    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;

    const std::filesystem::path& path() const { return path_; }
    std::vector<std::string> EntryNames() const;
    bool Has(std::string_view name) const;
    // Throws ContentError when the entry is missing or its data is damaged.
    std::string Read(std::string_view name) const;
    // Streams the entry in chunks; total is its uncompressed size. Stops early, returning false,
    // when sink returns false.
    bool ReadChunks(std::string_view name,
                    const std::function<bool(const char* data, std::size_t size,
                                             std::uint64_t total)>& sink) const;

  private:
    struct Handle;
    std::filesystem::path path_;
    std::unique_ptr<Handle> handle_;
};

}  // namespace engine
