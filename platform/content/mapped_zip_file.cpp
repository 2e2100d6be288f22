// Reading a bundle file: its directory first, then its entries in slices on a few threads, each
// slice checksummed while it is still in the cache.

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <numeric>

#include "platform/content/content_workers.h"
#include "platform/content/mapped_zip.h"
#include "platform/content/zip_archive.h"
#include "platform/content/zip_format.h"
#include "platform/files/regular_file.h"

namespace engine {

namespace {

using namespace zip_format;

// Small enough for a slice to stay in a core's cache between its read and its checksum, large
// enough for a read to cost little more than its copy.
constexpr std::size_t kSliceBytes = std::size_t{256} << 10;

// When a file changes size while it is read, it is read again whole in this many bytes a thread.
constexpr std::size_t kBytesPerReader = std::size_t{2} << 20;

std::shared_ptr<char[]> BufferFor(const RegularFile& file, const std::string& label) {
    if (file.size() > MappedZip::kMostTotalBytes) {
        throw ContentError("Cannot open " + label + ": " + std::to_string(file.size()) +
                           " bytes, more than the " + std::to_string(MappedZip::kMostTotalBytes) +
                           " a file may hold");
    }
    try {
        return std::make_shared_for_overwrite<char[]>(static_cast<std::size_t>(file.size()));
    } catch (const std::bad_alloc&) {
        throw ContentError("Cannot open " + label + ": not enough memory");
    }
}

// Reads up to length bytes at offset into to; how many there were before the file ended.
std::size_t ReadAll(const RegularFile& file, char* to, std::size_t length, std::uint64_t offset) {
    std::size_t got = 0;
    while (got < length) {
        const std::size_t read = file.ReadAt(to + got, length - got, offset + got);
        if (read == 0) {
            break;
        }
        got += read;
    }
    return got;
}

// The whole file in memory of its own: less when it was cut short since it was opened.
SharedBytes ReadWhole(const RegularFile& file, const std::string& label, ContentWorkers& workers) {
    std::shared_ptr<char[]> buffer = BufferFor(file, label);
    const std::size_t size = static_cast<std::size_t>(file.size());
    const std::size_t parts =
        std::clamp<std::size_t>(size / kBytesPerReader, 1, ContentWorkers::ThreadsFor(size));
    const std::size_t part = (size + parts - 1) / parts;
    std::vector<std::size_t> got(parts, 0);
    std::vector<std::exception_ptr> failures(parts);
    workers.Run(parts, static_cast<unsigned>(parts), [&](std::size_t index) {
        const std::size_t start = index * part;
        try {
            got[index] = ReadAll(file, buffer.get() + start, std::min(part, size - start), start);
        } catch (...) {
            failures[index] = std::current_exception();
        }
    });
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

MappedZip MappedZip::Open(const std::filesystem::path& path,
                          std::shared_ptr<ContentWorkers> workers) {
    MappedZip zip;
    zip.label_ = path.string();
    zip.workers_ = std::move(workers);
    try {
        const RegularFile file(path);
        if (zip.ReadChecking(file, *zip.workers_)) {
            return zip;
        }
        MappedZip again;
        again.label_ = zip.label_;
        again.workers_ = zip.workers_;
        SharedBytes bytes = ReadWhole(file, again.label_, *again.workers_);
        again.bytes_ = bytes.bytes;
        again.owner_ = std::move(bytes.owner);
        again.Index();
        return again;
    } catch (const ContentError&) {
        throw;
    } catch (const std::runtime_error& error) {
        throw ContentError(error.what());
    }
}

bool MappedZip::ReadChecking(const RegularFile& file, ContentWorkers& workers) {
    std::shared_ptr<char[]> buffer = BufferFor(file, label_);
    const std::size_t size = static_cast<std::size_t>(file.size());
    const std::size_t tail = size > kMostTailBytes ? size - kMostTailBytes : 0;
    if (ReadAll(file, buffer.get() + tail, size - tail, tail) < size - tail) {
        return false;
    }
    bytes_ = std::string_view(buffer.get(), size);
    owner_ = buffer;
    // The directory comes first, so that the entries' checksums can be taken as they arrive.
    const std::size_t end = FindEnd();
    const std::size_t body = std::min<std::size_t>(Read32(bytes_, end + 16), end);
    if (body < tail && ReadAll(file, buffer.get() + body, tail - body, body) < tail - body) {
        return false;
    }

    // The directory is indexed, as part 0, while the other parts read the slices; a slice read
    // before its pieces are known is left for the indexing part to checksum.
    struct Piece {
        Entry* entry;
        std::size_t offset;
        std::size_t length;
        std::uint32_t crc;
    };
    std::vector<Piece> pieces;
    const std::size_t slices = (body + kSliceBytes - 1) / kSliceBytes;
    std::vector<std::size_t> sliceStarts(slices + 1, 0);
    std::vector<std::size_t> bySlice;
    std::exception_ptr indexFailure;
    std::atomic<bool> indexed{false};
    enum SliceState : int { kUnread, kAwaitingSums, kSummed };
    std::unique_ptr<std::atomic<int>[]> states(new std::atomic<int>[slices]);
    for (std::size_t slice = 0; slice < slices; ++slice) {
        states[slice].store(kUnread, std::memory_order_relaxed);
    }
    auto sum = [&](std::size_t slice) {
        if (indexFailure) {
            return;
        }
        for (std::size_t i = sliceStarts[slice]; i < sliceStarts[slice + 1]; ++i) {
            Piece& piece = pieces[bySlice[i]];
            piece.crc = static_cast<std::uint32_t>(
                libdeflate_crc32(0, buffer.get() + piece.offset, piece.length));
        }
    };
    auto indexAndPlan = [&] {
        try {
            Index();
            // The stored entries whose bytes lie where the directory suggests, cut at slice
            // boundaries.
            for (auto& [name, entry] : entries_) {
                if (entry.method != kStored || entry.size != entry.compressedSize ||
                    entry.size == 0 || entry.likelyData + entry.size > body) {
                    continue;
                }
                for (std::size_t at = entry.likelyData, stop = at + entry.size; at < stop;) {
                    const std::size_t length =
                        std::min(stop, (at / kSliceBytes + 1) * kSliceBytes) - at;
                    pieces.push_back({&entry, at, length, 0});
                    at += length;
                }
            }
            for (const Piece& piece : pieces) {
                ++sliceStarts[piece.offset / kSliceBytes + 1];
            }
            std::partial_sum(sliceStarts.begin(), sliceStarts.end(), sliceStarts.begin());
            bySlice.resize(pieces.size());
            std::vector<std::size_t> next(sliceStarts.begin(), sliceStarts.end() - 1);
            for (std::size_t p = 0; p < pieces.size(); ++p) {
                bySlice[next[pieces[p].offset / kSliceBytes]++] = p;
            }
        } catch (...) {
            indexFailure = std::current_exception();
        }
        indexed.store(true);
        for (std::size_t slice = 0; slice < slices; ++slice) {
            int awaiting = kAwaitingSums;
            if (states[slice].compare_exchange_strong(awaiting, kSummed)) {
                sum(slice);
            }
        }
    };

    std::atomic<bool> cutShort{false};
    std::vector<std::exception_ptr> failures(slices);
    workers.Run(slices + 1, ContentWorkers::ThreadsFor(size), [&](std::size_t part) {
        if (part == 0) {
            indexAndPlan();
            return;
        }
        const std::size_t slice = part - 1;
        const std::size_t start = slice * kSliceBytes;
        // What lies past the tail was read with it.
        const std::size_t stop = std::min({start + kSliceBytes, body, tail});
        try {
            if (start < stop &&
                ReadAll(file, buffer.get() + start, stop - start, start) < stop - start) {
                cutShort = true;
                return;
            }
        } catch (...) {
            failures[slice] = std::current_exception();
            return;
        }
        if (!indexed.load()) {
            states[slice].store(kAwaitingSums);
            // Whichever of this part and the indexing part sees the other takes the sums.
            int awaiting = kAwaitingSums;
            if (!indexed.load() || !states[slice].compare_exchange_strong(awaiting, kSummed)) {
                return;
            }
        }
        sum(slice);
    });
    if (indexFailure) {
        std::rethrow_exception(indexFailure);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    if (cutShort) {
        return false;
    }
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        Entry& entry = *pieces[p].entry;
        const bool first = p == 0 || pieces[p - 1].entry != &entry;
        entry.checkedCrc = Joined(first ? std::nullopt : std::optional(entry.checkedCrc),
                                  pieces[p].crc, pieces[p].length);
        entry.checkedAt = entry.likelyData;
    }
    return true;
}

std::uint32_t MappedZip::Joined(std::optional<std::uint32_t> before, std::uint32_t crc,
                                std::size_t length) {
    if (!before) {
        return crc;
    }
    static const uLong wholeSlice = crc32_combine_gen(static_cast<z_off_t>(kSliceBytes));
    return static_cast<std::uint32_t>(
        length == kSliceBytes ? crc32_combine_op(*before, crc, wholeSlice)
                              : crc32_combine(*before, crc, static_cast<z_off_t>(length)));
}

}  // namespace engine
