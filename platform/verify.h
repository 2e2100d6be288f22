#pragma once
// Content verification: MD5 digests as the version files carry them, and Ed25519 detached
// signatures (libsodium) that the content builder makes and the updater checks.
//
// Text formats, all hexadecimal (either case is read; lower case is written), each optionally
// ended by one line feed and holding nothing else:
//   public key      64 digits: the 32-byte Ed25519 public key (the framework settings'
//                   "updateSigningKey").
//   secret key file 128 digits: the 32-byte seed followed by the 32-byte public key it makes.
//   signature file  128 digits: the 64-byte detached signature of the signed file's bytes,
//                   named after that file with ".sig" appended.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// A key or signature text that is not well formed, or a key file that cannot be read or made.
class VerifyError : public std::runtime_error {
  public:
    explicit VerifyError(const std::string& what) : std::runtime_error(what) {}
};

// ---- Digests

// Lower-case hex MD5 of bytes.
std::string Md5Hex(std::string_view bytes);
// The same of a regular file's content, read in pieces. Throws std::runtime_error naming the
// file when it cannot be read.
std::string Md5HexOfFile(const std::filesystem::path& file);
// Digest texts compared without regard to case: version files may use either. An empty text
// matches nothing.
bool SameDigest(std::string_view left, std::string_view right);

// ---- Signatures

constexpr std::size_t kPublicKeySize = 32;
constexpr std::size_t kSignatureSize = 64;
// The longest signature file read: the digits and one line feed.
constexpr std::size_t kSignatureFileMaxSize = 2 * kSignatureSize + 1;
// The suffix of a signature file's name.
constexpr std::string_view kSignatureSuffix = ".sig";

using PublicKey = std::array<std::uint8_t, kPublicKeySize>;
using Signature = std::array<std::uint8_t, kSignatureSize>;

// Parses a public key's text; VerifyError saying what is wrong.
PublicKey ParsePublicKey(std::string_view text);
std::string PublicKeyText(const PublicKey& key);

// Parses a signature file's content; VerifyError saying what is wrong.
Signature ParseSignature(std::string_view content);
// A signature file's content: the digits and a line feed.
std::string SignatureFileText(const Signature& signature);
// Reads a signature file, never more than kSignatureFileMaxSize bytes; VerifyError naming the
// file when it is missing, not a regular file or too long.
std::string ReadSignatureFile(const std::filesystem::path& file);

// Empty when signatureFile (a signature file's content) is a valid signature of bytes by key;
// otherwise why not ("malformed signature: ...", "signature does not match").
std::optional<std::string> SignatureProblem(std::string_view bytes, std::string_view signatureFile,
                                            const PublicKey& key);

// An Ed25519 secret key. Its bytes are wiped when it goes and never appear in an error text.
class SigningKey {
  public:
    static SigningKey Generate();
    // Parses a secret key file's content; VerifyError saying what is wrong, never quoting it.
    static SigningKey Parse(std::string_view keyFile);
    // Reads and parses a secret key file; VerifyError naming the file.
    static SigningKey Load(const std::filesystem::path& keyFile);

    SigningKey(const SigningKey& other);
    SigningKey& operator=(const SigningKey& other);
    ~SigningKey();

    const PublicKey& publicKey() const { return publicKey_; }
    Signature Sign(std::string_view bytes) const;
    // The secret key file's content: the digits and a line feed.
    std::string KeyFileText() const;
    // Writes the key file (readable by its owner only) and, beside it with ".pub" appended, the
    // public key's text. Refuses to replace an existing file, so a key is never lost.
    void WriteKeyFiles(const std::filesystem::path& keyFile) const;

  private:
    SigningKey() = default;
    std::array<std::uint8_t, 64> secret_{};  // libsodium's form: seed, then public key
    PublicKey publicKey_{};
};

}  // namespace engine
