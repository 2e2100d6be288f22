/*
 * Computes MD5 digests with OpenSSL and compares digest texts. Both hashing functions drive an Md5
 * object in the same order: construct it, Update it as often as needed, then call HexDigest once.
 * A failing OpenSSL step throws, so a partial digest is never returned.
 */
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/files/regular_file.h"
#include "platform/text/ascii_case.h"
#include "platform/verify.h"
#include "platform/verify/hex.h"

namespace engine {

namespace {

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

class Md5 {
  public:
    Md5() : context_(EVP_MD_CTX_new()) {
        // When the start fails, context_ is already a complete member, so a context that was made
        // is still freed as the constructor throws.
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_md5(), nullptr) != 1) {
            throw std::runtime_error("MD5 digest cannot start");
        }
    }
    void Update(const void* data, std::size_t size) {
        if (EVP_DigestUpdate(context_.get(), data, size) != 1) {
            throw std::runtime_error("MD5 digest failed");
        }
    }
    // Finishing closes the context, so no Update may follow.
    std::string HexDigest() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        // length receives the digest's real size, 16 bytes for MD5, so only that part of the
        // larger buffer becomes text.
        if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1) {
            throw std::runtime_error("MD5 digest failed");
        }
        return hex::Text({digest, length});
    }

  private:
    std::unique_ptr<EVP_MD_CTX, ContextFree> context_;
};

}  // namespace

std::string Md5Hex(std::string_view bytes) {
    Md5 md5;
    md5.Update(bytes.data(), bytes.size());
    return md5.HexDigest();
}

std::string Md5HexOfFile(const std::filesystem::path& file) {
    RegularFile in(file);
    Md5 md5;
    std::vector<char> buffer(1 << 16);
    // A read of 0 bytes ends the loop, so an empty file gives the digest of no bytes.
    while (const std::size_t got = in.Read(buffer.data(), buffer.size())) {
        md5.Update(buffer.data(), got);
    }
    return md5.HexDigest();
}

bool SameDigest(std::string_view left, std::string_view right) {
    // An empty text is no digest: a digest that was never computed must not match.
    return !left.empty() && EqualIgnoringAsciiCase(left, right);
}

}  // namespace engine
