/*
 * Walks a zip from its end record through the central directory to each local header, computes the
 * CRC-32 and unpacked size of the entry's data, and overwrites both fields in both headers.
 * Offsets and lengths taken from the input are range-checked before the data they point at is
 * read. The first malformed directory entry ends the walk, keeping the patches already made. No
 * byte is inserted or removed, so the container's offsets stay as they were.
 */
#include "zip_checksums.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <optional>

#include "platform/content/zip_format.h"

namespace fuzz_support {

namespace {

using namespace engine::zip_format;
// Past this an entry keeps its checksum: inflating more would only slow every run down.
constexpr std::uint64_t kMostInflated = 64u << 20;

// Refers to the caller's string, so Put32 changes the very zip that is returned. Get and Put32
// check no range; the caller does that first, mostly through Holds.
struct Bytes {
    std::string& data;

    // Comparing with the remaining length avoids the wrap that at + count could have: in 100
    // bytes, Holds(90, 30) fails because 30 > 10.
    bool Holds(std::size_t at, std::size_t count) const {
        return at <= data.size() && count <= data.size() - at;
    }
    // Little-endian, so the last byte is taken first: bytes 34 12 with width 2 give 0x1234.
    std::uint32_t Get(std::size_t at, int width) const {
        std::uint32_t value = 0;
        for (int i = width - 1; i >= 0; --i) {
            value = value << 8 | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
        }
        return value;
    }
    void Put32(std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) {
            data[at + i] = static_cast<char>(value >> (8 * i));
        }
    }
};

struct Checksum {
    std::uint32_t crc;
    std::uint32_t size;
};

// Inflates only to measure, reusing one 64 KB buffer; corrupt, truncated or over-cap data gives
// nothing.
std::optional<Checksum> Inflated(const unsigned char* packed, std::size_t size) {
    z_stream stream{};
    // Negative window bits select raw deflate, since zip entries carry no zlib header or trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = const_cast<unsigned char*>(packed);
    stream.avail_in = static_cast<uInt>(size);
    std::array<unsigned char, 1 << 16> out;
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t total = 0;
    int code = Z_OK;
    // Truncated input ends the loop too: inflate returns Z_BUF_ERROR once it can make no progress.
    while (code == Z_OK && total <= kMostInflated) {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        code = inflate(&stream, Z_NO_FLUSH);
        const std::size_t made = out.size() - stream.avail_out;
        crc = crc32(crc, out.data(), static_cast<uInt>(made));
        total += made;
    }
    inflateEnd(&stream);
    if (code != Z_STREAM_END || total > kMostInflated) {
        return std::nullopt;
    }
    return Checksum{static_cast<std::uint32_t>(crc), static_cast<std::uint32_t>(total)};
}

}  // namespace

std::string WithRecomputedChecksums(std::string zip) {
    Bytes bytes{zip};
    if (zip.size() < 22) {
        return zip;
    }
    // The end record sits in the last 22 bytes plus a comment of at most 64 KB.
    std::optional<std::size_t> end;
    const std::size_t lowest = zip.size() > 22 + 65535 ? zip.size() - 22 - 65535 : 0;
    // Starts one too high because the condition decrements before the body runs: a 22-byte zip
    // tests offset 0 only.
    for (std::size_t at = zip.size() - 22 + 1; at-- > lowest && !end;) {
        if (bytes.Get(at, 4) == kEndOfDirectory) {
            end = at;
        }
    }
    if (!end) {
        return zip;
    }
    const std::uint32_t count = bytes.Get(*end + 10, 2);
    std::size_t at = bytes.Get(*end + 16, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!bytes.Holds(at, 46) || bytes.Get(at, 4) != kDirectoryEntry) {
            break;
        }
        const std::uint32_t method = bytes.Get(at + 10, 2);
        const std::uint32_t packedSize = bytes.Get(at + 20, 4);
        const std::size_t header = bytes.Get(at + 42, 4);
        const std::size_t next =
            at + 46 + bytes.Get(at + 28, 2) + bytes.Get(at + 30, 2) + bytes.Get(at + 32, 2);
        if (bytes.Holds(header, 30) && bytes.Get(header, 4) == kLocalHeader) {
            // The local header has its own name and extra lengths, which may differ from the
            // directory's.
            const std::size_t data =
                header + 30 + bytes.Get(header + 26, 2) + bytes.Get(header + 28, 2);
            if (bytes.Holds(data, packedSize)) {
                const auto* packed = reinterpret_cast<const unsigned char*>(zip.data() + data);
                std::optional<Checksum> sum;
                if (method == kStored) {
                    sum = Checksum{
                        static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), packed, packedSize)),
                        packedSize};
                } else if (method == kDeflated) {
                    sum = Inflated(packed, packedSize);
                }
                // An unknown method or a failed inflate leaves both headers untouched, and the
                // walk goes on.
                if (sum) {
                    bytes.Put32(at + 16, sum->crc);
                    bytes.Put32(at + 24, sum->size);
                    bytes.Put32(header + 14, sum->crc);
                    bytes.Put32(header + 22, sum->size);
                }
            }
        }
        at = next;
    }
    return zip;
}

}  // namespace fuzz_support
