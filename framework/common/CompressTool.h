#pragma once
// gzip compression of byte arrays, and of text carried as base64.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Bytes that are not a whole gzip stream, or text that is not base64.
class CompressError : public std::runtime_error {
  public:
    explicit CompressError(const std::string& what) : std::runtime_error(what) {}
};

class CompressTool {
  public:
    static std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& rawData);
    // Throws CompressError when zippedData is not a complete gzip stream.
    static std::vector<std::uint8_t> Decompress(const std::vector<std::uint8_t>& zippedData);
    // Base64 (standard alphabet, '=' fill, no line breaks) of the gzip of the text's UTF-8 bytes;
    // empty for empty text.
    static std::string GZipCompressString(const std::string& rawString);
    // The reverse; empty for empty text. Throws CompressError for bad base64 or gzip.
    static std::string GZipDecompressString(const std::string& zippedString);
};
