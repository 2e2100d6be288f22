#pragma once
// A zip container held in memory of its own, for asset bundles: a file is read once, so nothing
// that later happens to it reaches a loaded bundle; stored entries are then served in place, and
// every entry's checksum is verified as it is taken (libdeflate's CRC-32 and inflater run at
// memory speed). Packages, which are read entry by entry, use ZipArchive.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/shared_bytes.h"

namespace engine {

class MappedZip {
  public:
    // What one entry may inflate to, and what the entries a load takes may inflate to together
    // (also the most a bundle file may hold). Declared sizes are checked against these and
    // against what deflate can make of the stored bytes before anything is allocated.
    static constexpr std::uint64_t kMostEntryBytes = std::uint64_t{256} << 20;
    static constexpr std::uint64_t kMostTotalBytes = std::uint64_t{1} << 30;

    // Throws ContentError when the file is missing, not a regular file, not a zip or
    // inconsistent (an entry name given twice included).
    static MappedZip Open(const std::filesystem::path& path);
    // A container already in memory; label names it in errors.
    static MappedZip FromMemory(std::string bytes, const std::string& label);

    const std::string& label() const { return label_; }
    std::vector<std::string> EntryNames() const;
    bool Has(std::string_view name) const { return entries_.find(name) != entries_.end(); }
    // The entry's bytes, checked against its checksum. Throws ContentError when missing or
    // damaged.
    SharedBytes Read(std::string_view name) const;

    // What Read gives for one entry: its bytes, or the error it would throw.
    struct Taken {
        bool found = false;
        SharedBytes bytes;
        std::exception_ptr error;
    };
    // Reads every named entry, each result at its name's place; a name given again shares the
    // bytes of its first. A large total is checked and inflated on a few worker threads. Throws
    // ContentError, before reading anything, when the entries (each counted as often as it is
    // named) declare more than kMostTotalBytes.
    std::vector<Taken> ReadEach(const std::vector<std::string>& names) const;

  private:
    struct Entry {
        std::uint16_t method;
        std::uint32_t crc;
        std::uint64_t compressedSize;
        std::uint64_t size;
        std::uint64_t headerOffset;
    };
    void Index();
    SharedBytes Read(std::string_view name, const Entry& entry) const;

    std::string label_;
    std::shared_ptr<const void> owner_;
    std::string_view bytes_;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace engine
