#pragma once
// A zip container held in memory of its own, for asset bundles: a file is read once, so nothing
// that later happens to it reaches a loaded bundle; stored entries are then served in place, and
// every entry's checksum is verified before it is handed out (libdeflate's CRC-32 and inflater
// run at memory speed). A file is read in slices on the content workers, and the checksums of
// its stored entries are taken slice by slice as the bytes arrive. Packages, which are read
// entry by entry, use ZipArchive.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/content/content_workers.h"
#include "platform/content/shared_bytes.h"

namespace engine {

class ContentError;
class RegularFile;

class MappedZip {
  public:
    // What one entry may inflate to, and what the entries a load takes may inflate to together
    // (also the most a bundle file may hold). Declared sizes are checked against these and
    // against what deflate can make of the stored bytes before anything is allocated.
    static constexpr std::uint64_t kMostEntryBytes = std::uint64_t{256} << 20;
    static constexpr std::uint64_t kMostTotalBytes = std::uint64_t{1} << 30;

    // Throws ContentError when the file is missing, not a regular file, not a zip or
    // inconsistent (an entry name given twice included).
    // The container reads and checks on workers, which it holds while it lives.
    static MappedZip Open(const std::filesystem::path& path,
                          std::shared_ptr<ContentWorkers> workers = ContentWorkers::Shared());
    // A container already in memory; label names it in errors.
    static MappedZip FromMemory(std::string bytes, const std::string& label,
                                std::shared_ptr<ContentWorkers> workers = ContentWorkers::Shared());

    const std::string& label() const { return label_; }
    // The first name in the directory that would leave its folder; none when all stay inside.
    std::optional<std::string> FirstUnsafeEntryName() const;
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
    // bytes of its first. A large total is checked and inflated on the content workers. Throws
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
        std::size_t index;  // in the directory's order
        std::uint64_t likelyData;
        // Where the checksum taken while the file was read started; kNotChecked when none was.
        std::uint64_t checkedAt = kNotChecked;
        std::uint32_t checkedCrc = 0;
    };
    static constexpr std::uint64_t kNotChecked = ~std::uint64_t{0};
    // The end record and the longest comment it may have.
    static constexpr std::size_t kMostTailBytes = 22 + 65535;
    // Reads file into memory of its own and indexes it, taking the checksums of the entries
    // as their bytes arrive, on workers. False when the file was cut short while it was read.
    bool ReadChecking(const RegularFile& file, ContentWorkers& workers);
    // The checksum of bytes that follow those whose checksum is before (none: they are the
    // first), given their own checksum and length.
    static std::uint32_t Joined(std::optional<std::uint32_t> before, std::uint32_t crc,
                                std::size_t length);
    // Where the end record starts. Throws ContentError when there is none.
    std::size_t FindEnd() const;
    void Index();
    SharedBytes Read(std::string_view name, const Entry& entry) const;
    ContentError Damaged(std::string_view name) const;
    // Where the entry's bytes lie in the container. Throws ContentError when its header is
    // damaged or its method unsupported.
    std::string_view Packed(std::string_view name, const Entry& entry) const;
    // A deflated entry inflated and checked against its checksum.
    SharedBytes Inflated(std::string_view name, const Entry& entry, std::string_view packed) const;

    std::string label_;
    std::shared_ptr<ContentWorkers> workers_;
    std::shared_ptr<const void> owner_;
    std::string_view bytes_;
    // Names are looked up by views, without a copy.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    std::unordered_map<std::string, Entry, NameHash, std::equal_to<>> entries_;
};

}  // namespace engine
