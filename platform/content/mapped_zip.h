#pragma once
// A zip container mapped into memory, for asset bundles: stored entries are read in place, with
// no copy, and every entry's checksum is verified as it is taken (libdeflate's CRC-32 and
// inflater run at memory speed). Packages, which are read entry by entry, use ZipArchive.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Bytes that stay valid while any view of them is held.
struct SharedBytes {
    std::shared_ptr<const void> owner;
    std::string_view bytes;
};

class MappedZip {
  public:
    // Throws ContentError when the file is missing, not a zip or inconsistent.
    static MappedZip Open(const std::filesystem::path& path);
    // A container already in memory; label names it in errors.
    static MappedZip FromMemory(std::string bytes, const std::string& label);

    const std::string& label() const { return label_; }
    std::vector<std::string> EntryNames() const;
    bool Has(std::string_view name) const { return entries_.find(name) != entries_.end(); }
    // The entry's bytes, checked against its checksum. Throws ContentError when missing or
    // damaged.
    SharedBytes Read(std::string_view name) const;

  private:
    struct Entry {
        std::uint16_t method;
        std::uint32_t crc;
        std::uint64_t compressedSize;
        std::uint64_t size;
        std::uint64_t headerOffset;
    };
    void Index();

    std::string label_;
    std::shared_ptr<const void> owner_;
    std::string_view bytes_;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace engine
