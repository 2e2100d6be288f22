#include "framework/common/CompressTool.h"

#include <openssl/evp.h>
#include <zlib.h>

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

}  // namespace

std::vector<std::uint8_t> CompressTool::Compress(const std::vector<std::uint8_t>& rawData) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw CompressError("Cannot start the gzip compressor");
    }
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(rawData.size())));
    stream.next_in = const_cast<Bytef*>(rawData.data());
    stream.avail_in = static_cast<uInt>(rawData.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw CompressError("gzip compression failed");
    }
    return out;
}

std::vector<std::uint8_t> CompressTool::Decompress(const std::vector<std::uint8_t>& zippedData) {
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindow) != Z_OK) {
        throw CompressError("Cannot start the gzip decompressor");
    }
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[1024];
    stream.next_in = const_cast<Bytef*>(zippedData.data());
    stream.avail_in = static_cast<uInt>(zippedData.size());
    int result = Z_OK;
    do {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
        // Concatenated gzip members read as one stream.
        if (result == Z_STREAM_END && stream.avail_in > 0) {
            result = inflateReset(&stream);
        }
    } while (result == Z_OK);
    std::string message = stream.msg != nullptr ? stream.msg : "";
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw CompressError(result == Z_BUF_ERROR
                                ? std::string("The gzip stream ends before its trailer")
                                : "The data is not gzip: " + message);
    }
    return out;
}

std::string CompressTool::GZipCompressString(const std::string& rawString) {
    if (rawString.empty()) {
        return {};
    }
    return Base64Encode(Compress(std::vector<std::uint8_t>(rawString.begin(), rawString.end())));
}

std::string CompressTool::GZipDecompressString(const std::string& zippedString) {
    if (zippedString.empty()) {
        return {};
    }
    auto bytes = Decompress(Base64Decode(zippedString));
    return {bytes.begin(), bytes.end()};
}
