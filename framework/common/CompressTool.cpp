#include "framework/common/CompressTool.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {

// windowBits 15 plus 16: a gzip wrapper rather than a zlib one.
constexpr int kGzipWindow = 15 + 16;

std::string Base64Encode(const std::vector<std::uint8_t>& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                 static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::vector<std::uint8_t> Base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) {
        throw CompressError("The input is not a valid Base-64 string: its length is " +
                            std::to_string(text.size()) + ", not a multiple of 4.");
    }
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                 static_cast<int>(text.size()));
    if (length < 0) {
        throw CompressError("The input is not a valid Base-64 string.");
    }
    // The block decoder counts '=' fill as zero bytes.
    std::size_t fill = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '=' && fill < 2; ++it) {
        ++fill;
    }
    bytes.resize(static_cast<std::size_t>(length) - fill);
    return bytes;
}

// The gzip member of size bytes at data, in one pass into a buffer deflate bounds.
std::vector<std::uint8_t> Deflate(const std::uint8_t* data, std::size_t size) {
    if (size > std::numeric_limits<uInt>::max()) {
        throw CompressError("Cannot compress " + std::to_string(size) + " bytes at once");
    }
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw CompressError("Cannot start the gzip compressor");
    }
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(size)));
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw CompressError("gzip compression failed");
    }
    return out;
}

// What a stream of size bytes is first given room for: the size its last member's trailer
// declares, but no more than a few times the bytes there are, as the trailer may lie; a larger
// body grows the buffer by doubling.
std::size_t FirstRoom(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kMostRatio = 32;
    constexpr std::size_t kSlack = 64 * 1024;
    if (size < 18) {
        return 0;
    }
    const std::uint8_t* trailer = data + size - 4;
    const std::size_t declared = std::size_t{trailer[0]} | std::size_t{trailer[1]} << 8 |
                                 std::size_t{trailer[2]} << 16 | std::size_t{trailer[3]} << 24;
    return std::min(declared, size * kMostRatio + kSlack);
}

// Inflates every gzip member at data, one after the other, into out (a byte string or array).
template <class Bytes>
void Inflate(const std::uint8_t* data, std::size_t size, Bytes& out) {
    if (size > std::numeric_limits<uInt>::max()) {
        throw CompressError("Cannot decompress " + std::to_string(size) + " bytes at once");
    }
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindow) != Z_OK) {
        throw CompressError("Cannot start the gzip decompressor");
    }
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    out.resize(FirstRoom(data, size));
    std::size_t produced = 0;
    int result = Z_OK;
    for (;;) {
        if (produced == out.size()) {
            out.resize(std::max<std::size_t>(out.size() * 2, 1024));
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.data()) + produced;
        stream.avail_out = static_cast<uInt>(
            std::min<std::size_t>(out.size() - produced, std::numeric_limits<uInt>::max()));
        const uInt room = stream.avail_out;
        result = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        if (result == Z_STREAM_END) {
            // Concatenated gzip members read as one stream.
            if (stream.avail_in == 0) {
                break;
            }
            result = inflateReset(&stream);
        } else if (result == Z_BUF_ERROR && stream.avail_out == 0) {
            result = Z_OK;  // only out of room
        } else if (result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0) {
            result = Z_BUF_ERROR;  // every byte taken, and no trailer
        }
        if (result != Z_OK) {
            break;
        }
    }
    std::string message = stream.msg != nullptr ? stream.msg : "";
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw CompressError(result == Z_BUF_ERROR
                                ? std::string("The gzip stream ends before its trailer")
                                : "The data is not gzip: " + message);
    }
    out.resize(produced);
}

}  // namespace

std::vector<std::uint8_t> CompressTool::Compress(const std::vector<std::uint8_t>& rawData) {
    return Deflate(rawData.data(), rawData.size());
}

std::vector<std::uint8_t> CompressTool::Decompress(const std::vector<std::uint8_t>& zippedData) {
    std::vector<std::uint8_t> out;
    Inflate(zippedData.data(), zippedData.size(), out);
    return out;
}

std::string CompressTool::GZipCompressString(const std::string& rawString) {
    if (rawString.empty()) {
        return {};
    }
    return Base64Encode(
        Deflate(reinterpret_cast<const std::uint8_t*>(rawString.data()), rawString.size()));
}

std::string CompressTool::GZipDecompressString(const std::string& zippedString) {
    if (zippedString.empty()) {
        return {};
    }
    const std::vector<std::uint8_t> zipped = Base64Decode(zippedString);
    std::string text;
    Inflate(zipped.data(), zipped.size(), text);
    return text;
}
