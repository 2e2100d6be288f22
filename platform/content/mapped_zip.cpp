#include "platform/content/mapped_zip.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/content/zip_archive.h"

namespace engine {

namespace {

constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

std::uint32_t Read32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

std::uint16_t Read16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

struct Mapping {
    void* address = MAP_FAILED;
    std::size_t size = 0;
    ~Mapping() {
        if (address != MAP_FAILED) {
            ::munmap(address, size);
        }
    }
};

}  // namespace

MappedZip MappedZip::Open(const std::filesystem::path& path) {
    MappedZip zip;
    zip.label_ = path.string();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw ContentError("Cannot open " + zip.label_ + ": " + std::strerror(errno));
    }
    struct stat info {};
    ::fstat(fd, &info);
    auto mapping = std::make_shared<Mapping>();
    mapping->size = static_cast<std::size_t>(info.st_size);
    if (mapping->size > 0) {
        mapping->address =
            ::mmap(nullptr, mapping->size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    }
    ::close(fd);
    if (mapping->address == MAP_FAILED) {
        throw ContentError("Cannot open " + zip.label_ + ": not a zip archive");
    }
    zip.bytes_ = std::string_view(static_cast<const char*>(mapping->address), mapping->size);
    zip.owner_ = std::move(mapping);
    zip.Index();
    return zip;
}

MappedZip MappedZip::FromMemory(std::string bytes, const std::string& label) {
    MappedZip zip;
    zip.label_ = label;
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    zip.bytes_ = *owned;
    zip.owner_ = std::move(owned);
    zip.Index();
    return zip;
}

void MappedZip::Index() {
    const std::string_view all = bytes_;
    auto broken = [&](const std::string& what) {
        return ContentError("Cannot open " + label_ + ": " + what);
    };
    if (all.size() < 22) {
        throw broken("not a zip archive");
    }
    // The end record sits in the last 22 bytes plus a comment of at most 64 KB.
    std::size_t end = std::string_view::npos;
    const std::size_t lowest = all.size() > 22 + 65535 ? all.size() - 22 - 65535 : 0;
    for (std::size_t at = all.size() - 22 + 1; at-- > lowest;) {
        if (Read32(all, at) == kEndOfDirectory) {
            end = at;
            break;
        }
    }
    if (end == std::string_view::npos) {
        throw broken("not a zip archive");
    }
    const std::uint16_t count = Read16(all, end + 10);
    const std::uint32_t directorySize = Read32(all, end + 12);
    const std::uint32_t directory = Read32(all, end + 16);
    if (count == 0xffff || directory == 0xffffffff) {
        throw broken("zip64 containers are not supported");
    }
    if (std::uint64_t(directory) + directorySize > end) {
        throw broken("the central directory lies outside the file");
    }
    std::size_t at = directory;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (at + 46 > end || Read32(all, at) != kDirectoryEntry) {
            throw broken("damaged central directory");
        }
        Entry entry{Read16(all, at + 10), Read32(all, at + 16), Read32(all, at + 20),
                    Read32(all, at + 24), Read32(all, at + 42)};
        const std::size_t nameLength = Read16(all, at + 28);
        const std::size_t skip = nameLength + Read16(all, at + 30) + Read16(all, at + 32);
        if (at + 46 + skip > end || entry.headerOffset + 30 > directory ||
            entry.headerOffset + 30 + entry.compressedSize > directory) {
            throw broken("damaged central directory");
        }
        entries_.emplace(std::string(all.substr(at + 46, nameLength)), entry);
        at += 46 + skip;
    }
}

std::vector<std::string> MappedZip::EntryNames() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries_) {
        names.push_back(name);
    }
    return names;
}

SharedBytes MappedZip::Read(std::string_view name) const {
    auto found = entries_.find(name);
    if (found == entries_.end()) {
        throw ContentError("No entry " + std::string(name) + " in " + label_);
    }
    const Entry& entry = found->second;
    auto damaged = [&] {
        return ContentError("Damaged entry " + std::string(name) + " in " + label_);
    };
    const std::size_t header = entry.headerOffset;
    if (Read32(bytes_, header) != kLocalHeader) {
        throw damaged();
    }
    const std::size_t data =
        header + 30 + Read16(bytes_, header + 26) + Read16(bytes_, header + 28);
    if (data + entry.compressedSize > bytes_.size()) {
        throw damaged();
    }
    const std::string_view packed = bytes_.substr(data, entry.compressedSize);
    SharedBytes result;
    if (entry.method == kStored && entry.size == entry.compressedSize) {
        result = {owner_, packed};
    } else if (entry.method == kDeflated) {
        // Deflate shrinks by at most about 1032 to 1; a larger claim is a damaged header.
        if (entry.size > entry.compressedSize * 1032 + 1024) {
            throw damaged();
        }
        auto inflated = std::make_shared<std::string>(entry.size, '\0');
        std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
            libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
        if (libdeflate_deflate_decompress(inflater.get(), packed.data(), packed.size(),
                                          inflated->data(), inflated->size(),
                                          nullptr) != LIBDEFLATE_SUCCESS) {
            throw damaged();
        }
        result = {inflated, *inflated};
    } else {
        throw ContentError("Entry " + std::string(name) + " in " + label_ +
                           " uses an unsupported compression method");
    }
    if (libdeflate_crc32(0, result.bytes.data(), result.bytes.size()) != entry.crc) {
        throw damaged();
    }
    return result;
}

}  // namespace engine
