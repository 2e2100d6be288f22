#include "platform/content/mapped_zip.h"

#include <libdeflate.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>

#include "platform/content/zip_archive.h"
#include "platform/content/zip_format.h"
#include "platform/files/regular_file.h"

namespace engine {

namespace {

using namespace zip_format;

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

// Below this many bytes per thread, starting one costs more than it saves.
constexpr std::uint64_t kBytesPerWorker = 2u << 20;
constexpr unsigned kMostWorkers = 4;

// Large files are copied out of the page cache by a few threads at once: one thread's copy is
// the bulk of a bundle's load time.
constexpr std::size_t kBytesPerReader = std::size_t{2} << 20;
constexpr std::size_t kMostReaders = 4;

// The cores this process may run on: more threads than that only take turns.
unsigned UsableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&cores)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// The whole file in memory of its own: less when it was cut short since it was opened.
SharedBytes ReadWhole(const RegularFile& file, const std::string& label) {
    if (file.size() > MappedZip::kMostTotalBytes) {
        throw ContentError("Cannot open " + label + ": " + std::to_string(file.size()) +
                           " bytes, more than the " + std::to_string(MappedZip::kMostTotalBytes) +
                           " a file may hold");
    }
    const std::size_t size = static_cast<std::size_t>(file.size());
    std::shared_ptr<char[]> buffer;
    try {
        buffer = std::make_shared_for_overwrite<char[]>(size);
    } catch (const std::bad_alloc&) {
        throw ContentError("Cannot open " + label + ": not enough memory");
    }
    const std::size_t parts = std::clamp<std::size_t>(
        size / kBytesPerReader, 1, std::min<std::size_t>(kMostReaders, UsableCores()));
    const std::size_t part = (size + parts - 1) / parts;
    std::vector<std::size_t> got(parts, 0);
    std::vector<std::exception_ptr> failures(parts);
    auto readPart = [&](std::size_t index) {
        const std::size_t start = index * part;
        const std::size_t length = std::min(part, size - start);
        try {
            while (got[index] < length) {
                const std::size_t read = file.ReadAt(buffer.get() + start + got[index],
                                                     length - got[index], start + got[index]);
                if (read == 0) {
                    return;  // the file ends early
                }
                got[index] += read;
            }
        } catch (...) {
            failures[index] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> readers;
        for (std::size_t i = 1; i < parts; ++i) {
            try {
                readers.emplace_back(readPart, i);
            } catch (const std::system_error&) {
                readPart(i);  // no thread to spare: this one reads the part
            }
        }
        readPart(0);
    }
    // What was read is all there is, up to the first part that ended early.
    std::size_t length = 0;
    for (std::size_t i = 0; i < parts; ++i) {
        if (failures[i]) {
            std::rethrow_exception(failures[i]);
        }
        length += got[i];
        if (got[i] < std::min(part, size - i * part)) {
            break;
        }
    }
    const std::string_view bytes(buffer.get(), length);
    return {std::move(buffer), bytes};
}

}  // namespace

MappedZip MappedZip::Open(const std::filesystem::path& path) {
    MappedZip zip;
    zip.label_ = path.string();
    SharedBytes bytes;
    try {
        bytes = ReadWhole(RegularFile(path), zip.label_);
    } catch (const ContentError&) {
        throw;
    } catch (const std::runtime_error& error) {
        throw ContentError(error.what());
    }
    zip.bytes_ = bytes.bytes;
    zip.owner_ = std::move(bytes.owner);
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
        std::string name(all.substr(at + 46, nameLength));
        if (entry.size > kMostEntryBytes) {
            throw broken("entry " + name + " declares " + std::to_string(entry.size) +
                         " bytes, more than the " + std::to_string(kMostEntryBytes) +
                         " an entry may hold");
        }
        // Deflate shrinks by at most about 1032 to 1; a larger claim is a damaged header.
        if (entry.method == kDeflated && entry.size > entry.compressedSize * 1032 + 1024) {
            throw broken("entry " + name + " declares more bytes than its data can inflate to");
        }
        if (!entries_.emplace(name, entry).second) {
            throw broken("entry " + name + " is given twice");
        }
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
    return Read(name, found->second);
}

SharedBytes MappedZip::Read(std::string_view name, const Entry& entry) const {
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
        // The inflater writes every byte, so the buffer starts unfilled.
        std::shared_ptr<char[]> inflated;
        try {
            inflated = std::make_shared_for_overwrite<char[]>(entry.size);
        } catch (const std::bad_alloc&) {
            throw ContentError("Cannot inflate " + std::string(name) + " in " + label_ +
                               ": not enough memory");
        }
        std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
            libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
        if (libdeflate_deflate_decompress(inflater.get(), packed.data(), packed.size(),
                                          inflated.get(), entry.size,
                                          nullptr) != LIBDEFLATE_SUCCESS) {
            throw damaged();
        }
        result = {inflated, std::string_view(inflated.get(), entry.size)};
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

namespace engine {

std::vector<MappedZip::Taken> MappedZip::ReadEach(const std::vector<std::string>& names) const {
    std::vector<Taken> taken(names.size());
    std::vector<std::pair<std::size_t, const Entry*>> work;
    // Where each name was first given, so that a repeated name is read once.
    std::map<std::string_view, std::size_t> first;
    std::vector<std::pair<std::size_t, std::size_t>> repeats;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto found = entries_.find(names[i]);
        if (found == entries_.end()) {
            continue;
        }
        taken[i].found = true;
        // Every use counts: each asset decodes its entry on its own.
        total += found->second.size;
        if (auto [earlier, added] = first.emplace(names[i], i); !added) {
            repeats.emplace_back(i, earlier->second);
        } else {
            work.emplace_back(i, &found->second);
        }
    }
    if (total > kMostTotalBytes) {
        throw ContentError("Cannot open " + label_ + ": its assets declare " +
                           std::to_string(total) + " bytes, more than the " +
                           std::to_string(kMostTotalBytes) + " a bundle may hold");
    }
    const unsigned workers = static_cast<unsigned>(
        std::min<std::uint64_t>({total / kBytesPerWorker + 1, kMostWorkers, UsableCores()}));

    std::atomic<std::size_t> next{0};
    auto drain = [&] {
        for (std::size_t claimed; (claimed = next.fetch_add(1)) < work.size();) {
            const auto [i, entry] = work[claimed];
            try {
                taken[i].bytes = Read(names[i], *entry);
            } catch (...) {
                taken[i].error = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (unsigned i = 1; i < workers; ++i) {
            helpers.emplace_back(drain);
        }
        drain();
    }
    for (const auto& [repeat, earlier] : repeats) {
        taken[repeat] = taken[earlier];
    }
    return taken;
}

}  // namespace engine
