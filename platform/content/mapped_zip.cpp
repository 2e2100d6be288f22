/*
 * Reads entries out of a zip archive that lies in memory as one block. The central directory is
 * checked and indexed once, and later reads rely on the bounds proved there, adding those that
 * depend on each entry's local header. Stored entries are handed out as views into the archive and
 * deflated ones as buffers of their own; both carry their owner, so they may outlive the archive
 * object. Reading many entries at once shares inflation and checksums among the worker threads,
 * each part writing to slots no other part touches, and keeps an entry's failure with its result
 * instead of throwing it.
 */
#include "platform/content/mapped_zip.h"

#include <libdeflate.h>

#include <algorithm>
#include <new>
#include <system_error>

#include "platform/content/content_workers.h"
#include "platform/content/zip_archive.h"
#include "platform/content/zip_format.h"

namespace engine {

namespace {

using namespace zip_format;

// Checksums not taken as the file was read are checked in slices cut across entries by bytes,
// a few for each thread and no smaller than this, so that a few large entries still spread
// evenly over the threads.
constexpr std::uint64_t kLeastSliceBytes = std::uint64_t{256} << 10;
constexpr unsigned kSlicesPerThread = 4;

}  // namespace

MappedZip MappedZip::FromMemory(std::string bytes, const std::string& label,
                                std::shared_ptr<ContentWorkers> workers) {
    MappedZip zip;
    zip.label_ = label;
    zip.workers_ = std::move(workers);
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    // The view must be taken before the next line moves the pointer away, and from the shared
    // string, whose characters no longer move.
    zip.bytes_ = *owned;
    zip.owner_ = std::move(owned);
    zip.Index();
    return zip;
}

std::size_t MappedZip::FindEnd() const {
    const std::string_view all = bytes_;
    // The end record's fixed part is 22 bytes, so anything shorter cannot be an archive.
    if (all.size() >= 22) {
        // The end record sits in the last 22 bytes plus a comment of at most 64 KB.
        const std::size_t lowest = all.size() > kMostTailBytes ? all.size() - kMostTailBytes : 0;
        // Searches backwards, so the last signature in the file wins. With 100 bytes the first
        // place tried is 78, and the lowest place is tried as well, because the comparison comes
        // before the decrement.
        for (std::size_t at = all.size() - 22 + 1; at-- > lowest;) {
            if (Read32(all, at) == kEndOfDirectory) {
                return at;
            }
        }
    }
    throw ContentError("Cannot open " + label_ + ": not a zip archive");
}

void MappedZip::Index() {
    const std::string_view all = bytes_;
    auto broken = [&](const std::string& what) {
        return ContentError("Cannot open " + label_ + ": " + what);
    };
    const std::size_t end = FindEnd();
    const std::uint16_t count = Read16(all, end + 10);
    const std::uint32_t directorySize = Read32(all, end + 12);
    const std::uint32_t directory = Read32(all, end + 16);
    // These values mark fields whose real content is in a zip64 record. Refusing them also keeps
    // count below 65535, so the 16-bit loop counter cannot wrap.
    if (count == 0xffff || directory == 0xffffffff) {
        throw broken("zip64 containers are not supported");
    }
    // Added in 64 bits: an offset of 0xfffffff0 and a size of 0x20 would wrap to 0x10 in 32 bits
    // and pass.
    if (std::uint64_t(directory) + directorySize > end) {
        throw broken("the central directory lies outside the file");
    }
    entries_.reserve(count);
    std::size_t at = directory;
    for (std::uint16_t i = 0; i < count; ++i) {
        // The 46 bytes of the record's fixed part must lie before the end record before its fields
        // are read.
        if (at + 46 > end || Read32(all, at) != kDirectoryEntry) {
            throw broken("damaged central directory");
        }
        const std::size_t nameLength = Read16(all, at + 28);
        // Local headers almost always repeat the directory's name and extra field.
        const std::uint64_t likelyData =
            std::uint64_t{Read32(all, at + 42)} + 30 + nameLength + Read16(all, at + 30);
        // The index is the entry's place in the directory, counted from 0 without gaps, since a
        // repeated name ends the load; ReadEach uses it as an array index. The last value is only
        // a guess at where the data starts, and Packed works out the real place.
        Entry entry{Read16(all, at + 10),
                    Read32(all, at + 16),
                    Read32(all, at + 20),
                    Read32(all, at + 24),
                    Read32(all, at + 42),
                    entries_.size(),
                    likelyData};
        const std::size_t skip = nameLength + Read16(all, at + 30) + Read16(all, at + 32);
        // The local header and the data must lie before the directory. The local name and extra
        // field are not counted yet, so Packed checks the range again.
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
        // A name must lead to one entry, or what a read returns would depend on which record was
        // kept.
        if (!entries_.emplace(name, entry).second) {
            throw broken("entry " + name + " is given twice");
        }
        at += 46 + skip;
    }
}

std::optional<std::string> MappedZip::FirstUnsafeEntryName() const {
    const std::pair<const std::string, Entry>* first = nullptr;
    for (const auto& named : entries_) {
        // The map does not keep the directory's order, so the lowest index is sought; comparing it
        // first spares the name check for entries that could not win.
        if ((first == nullptr || named.second.index < first->second.index) &&
            !IsSafeEntryName(named.first)) {
            first = &named;
        }
    }
    return first != nullptr ? std::optional(first->first) : std::nullopt;
}

SharedBytes MappedZip::Read(std::string_view name) const {
    auto found = entries_.find(name);
    if (found == entries_.end()) {
        throw ContentError("No entry " + std::string(name) + " in " + label_);
    }
    return Read(name, found->second);
}

ContentError MappedZip::Damaged(std::string_view name) const {
    return ContentError("Damaged entry " + std::string(name) + " in " + label_);
}

std::string_view MappedZip::Packed(std::string_view name, const Entry& entry) const {
    const std::size_t header = entry.headerOffset;
    // Index has made sure that the 30 bytes of the local header lie inside the archive, so they
    // can be read without another check.
    if (Read32(bytes_, header) != kLocalHeader) {
        throw Damaged(name);
    }
    // Uses the local header's own name and extra lengths, which may differ from the directory's. A
    // header at 1000 with a name of 8 bytes and no extra field puts the data at 1038.
    const std::size_t data =
        header + 30 + Read16(bytes_, header + 26) + Read16(bytes_, header + 28);
    if (data + entry.compressedSize > bytes_.size()) {
        throw Damaged(name);
    }
    // A stored entry whose two sizes differ is refused here as well, so for stored entries the
    // returned view has exactly entry.size bytes.
    if (!(entry.method == kStored && entry.size == entry.compressedSize) &&
        entry.method != kDeflated) {
        throw ContentError("Entry " + std::string(name) + " in " + label_ +
                           " uses an unsupported compression method");
    }
    return bytes_.substr(data, entry.compressedSize);
}

SharedBytes MappedZip::Inflated(std::string_view name, const Entry& entry,
                                std::string_view packed) const {
    // The inflater writes every byte, so the buffer starts unfilled.
    std::shared_ptr<char[]> inflated;
    try {
        inflated = std::make_shared_for_overwrite<char[]>(entry.size);
    } catch (const std::bad_alloc&) {
        throw ContentError("Cannot inflate " + std::string(name) + " in " + label_ +
                           ": not enough memory");
    }
    // Each call has its own decompressor, since one must not be used by two threads at once and
    // ReadEach runs this on several.
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    // With a null last argument libdeflate reports success only when the output is exactly
    // entry.size bytes. The checksum therefore runs on a completely filled buffer, and must stay
    // after the inflation.
    if (libdeflate_deflate_decompress(inflater.get(), packed.data(), packed.size(), inflated.get(),
                                      entry.size, nullptr) != LIBDEFLATE_SUCCESS ||
        libdeflate_crc32(0, inflated.get(), entry.size) != entry.crc) {
        throw Damaged(name);
    }
    return {inflated, std::string_view(inflated.get(), entry.size)};
}

SharedBytes MappedZip::Read(std::string_view name, const Entry& entry) const {
    const std::string_view packed = Packed(name, entry);
    if (entry.method == kDeflated) {
        return Inflated(name, entry, packed);
    }
    if (libdeflate_crc32(0, packed.data(), packed.size()) != entry.crc) {
        throw Damaged(name);
    }
    return {owner_, packed};
}

}  // namespace engine

namespace engine {

// The results stand in the order of names. An unknown name leaves found false and a damaged entry
// sets error, so the caller decides which failure to report; exceeding the total limit throws at
// once.
std::vector<MappedZip::Taken> MappedZip::ReadEach(const std::vector<std::string>& names) const {
    std::vector<Taken> taken(names.size());
    // Each entry is read once, for the first place its name is given.
    struct Work {
        std::size_t at;
        const Entry* entry;
        std::string_view packed;
    };
    std::vector<Work> work;
    // Whether the checksum of an entry found in place was taken as the file was read.
    auto takenAsRead = [&](const Work& item) {
        return item.entry->checkedAt == std::uint64_t(item.packed.data() - bytes_.data());
    };
    // Indexed by an entry's place in the directory; names.size() means not met yet. For the names
    // a, b, a, the first two become work and the third is noted as a repeat of place 0.
    std::vector<std::size_t> firstAt(entries_.size(), names.size());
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
        std::size_t& first = firstAt[found->second.index];
        if (first != names.size()) {
            repeats.emplace_back(i, first);
        } else {
            first = i;
            work.push_back({i, &found->second, {}});
        }
    }
    // Checked on declared sizes, before any buffer for inflated data is allocated.
    if (total > kMostTotalBytes) {
        throw ContentError("Cannot open " + label_ + ": its assets declare " +
                           std::to_string(total) + " bytes, more than the " +
                           std::to_string(kMostTotalBytes) + " a bundle may hold");
    }
    const unsigned threads = ContentWorkers::ThreadsFor(total);

    // Deflated entries are inflated whole, one part each; stored entries are served in place and
    // checked in slices of even size cut across them, each slice's pieces checksummed apart.
    std::vector<std::size_t> inflating;
    struct Piece {
        std::size_t work;
        std::size_t offset;
        std::size_t length;
        std::uint32_t crc;
    };
    std::vector<Piece> pieces;
    std::vector<std::size_t> sliceStarts;
    // With 40 MiB and 4 threads a slice is 2.5 MiB; small loads fall back to the least size. The
    // total includes deflated and repeated entries, so there may be fewer slices than 4 for each
    // thread.
    const std::uint64_t slice = std::max<std::uint64_t>(
        kLeastSliceBytes, (total + threads * kSlicesPerThread - 1) / (threads * kSlicesPerThread));
    // Starts as full so that the first piece opens the first slice.
    std::uint64_t filled = slice;
    for (std::size_t w = 0; w < work.size(); ++w) {
        Work& item = work[w];
        try {
            item.packed = Packed(names[item.at], *item.entry);
        } catch (...) {
            taken[item.at].error = std::current_exception();
            continue;
        }
        if (item.entry->method == kDeflated) {
            inflating.push_back(w);
            continue;
        }
        // The checksum taken earlier counts only if it was taken at the place Packed found;
        // otherwise the entry is cut into pieces and checked here.
        if (takenAsRead(item)) {
            continue;
        }
        // With slices of 256 KiB, stored entries of 300 and 100 KiB give pieces of 256, 44 and
        // 100. The last two share a slice, so sliceStarts ends up as 0, 1, 3.
        for (std::size_t offset = 0; offset < item.packed.size();) {
            if (filled == slice) {
                sliceStarts.push_back(pieces.size());
                filled = 0;
            }
            const std::size_t length = static_cast<std::size_t>(
                std::min<std::uint64_t>(item.packed.size() - offset, slice - filled));
            pieces.push_back({w, offset, length, 0});
            offset += length;
            filled += length;
        }
    }
    // Closes the last slice, so there is one slice fewer than there are starts, and none at all
    // when there are no pieces.
    sliceStarts.push_back(pieces.size());

    // The low part numbers are inflations and the rest are slices. Parts write to separate
    // elements of taken and pieces, so they need no lock, and the vectors must not grow while they
    // run.
    auto run = [&](std::size_t part) {
        if (part < inflating.size()) {
            const Work& item = work[inflating[part]];
            // Work given to Run must not throw, so the failure is stored with the entry.
            try {
                taken[item.at].bytes = Inflated(names[item.at], *item.entry, item.packed);
            } catch (...) {
                taken[item.at].error = std::current_exception();
            }
            return;
        }
        const std::size_t at = part - inflating.size();
        for (std::size_t p = sliceStarts[at]; p < sliceStarts[at + 1]; ++p) {
            Piece& piece = pieces[p];
            piece.crc = static_cast<std::uint32_t>(
                libdeflate_crc32(0, work[piece.work].packed.data() + piece.offset, piece.length));
        }
    };
    // Returns when all parts have run, so the locals captured by reference stay alive and the
    // results can be read below without a lock.
    workers_->Run(inflating.size() + sliceStarts.size() - 1, threads, run);

    // A stored entry's checksum joins those of its pieces, in order.
    std::vector<std::uint32_t> crcs(work.size(), 0);
    for (std::size_t w = 0; w < work.size(); ++w) {
        // The error is tested first because an entry that failed in Packed has no view whose
        // position could be compared. An empty stored entry has no pieces and keeps 0, the CRC-32
        // of no bytes.
        if (!taken[work[w].at].error && takenAsRead(work[w])) {
            crcs[w] = work[w].entry->checkedCrc;
        }
    }
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const std::size_t w = pieces[p].work;
        // The pieces of one entry lie together and in offset order, so a change of work marks the
        // first one. Joining them in another order would give a different checksum.
        const bool first = p == 0 || pieces[p - 1].work != w;
        crcs[w] =
            Joined(first ? std::nullopt : std::optional(crcs[w]), pieces[p].crc, pieces[p].length);
    }
    for (std::size_t w = 0; w < work.size(); ++w) {
        const Work& item = work[w];
        // Inflated has already checked the deflated entries and stored their bytes.
        if (item.entry->method == kDeflated || taken[item.at].error) {
            continue;
        }
        if (crcs[w] == item.entry->crc) {
            taken[item.at].bytes = {owner_, item.packed};
        } else {
            taken[item.at].error = std::make_exception_ptr(Damaged(names[item.at]));
        }
    }
    // Copied last, when the first use holds its final bytes or error, so a repeated name gets the
    // same outcome without being read again.
    for (const auto& [repeat, earlier] : repeats) {
        taken[repeat] = taken[earlier];
    }
    return taken;
}

}  // namespace engine
