/*
 * Makes and checks Ed25519 signatures with libsodium, and moves keys and signatures between bytes,
 * hex text and files. Signing starts from a SigningKey, whether generated, parsed or loaded;
 * checking needs only the signature's text and a public key. Functions that call libsodium's
 * signing routines run StartSodium first. Files are read with a size limit and written without
 * replacing an existing one. Buffers that held a secret key's bytes or digits are wiped on success
 * and on failure alike.
 */
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/content/atomic_file.h"
#include "platform/files/regular_file.h"
#include "platform/verify.h"
#include "platform/verify/hex.h"

namespace engine {

namespace {

constexpr std::size_t kSeedSize = crypto_sign_SEEDBYTES;
// Two digits for each of the 64 bytes and one line feed: 129.
constexpr std::size_t kKeyFileMaxSize = 2 * crypto_sign_SECRETKEYBYTES + 1;
// libsodium writes through plain pointers and cannot see how long the arrays are, so their sizes
// must agree with its own at compile time.
static_assert(crypto_sign_PUBLICKEYBYTES == kPublicKeySize);
static_assert(crypto_sign_BYTES == kSignatureSize);
static_assert(crypto_sign_SECRETKEYBYTES == 64);

void StartSodium() {
    // The static runs sodium_init once, even when threads arrive together, and keeps its result:
    // after a failure each later call throws too. A result of 1 means the library was started
    // already, so only negative values are errors.
    static const int started = sodium_init();
    if (started < 0) {
        throw VerifyError("The signature library cannot start");
    }
}

// The text of a file that holds one hex value, without its one optional line feed.
std::string_view WithoutLineFeed(std::string_view text) {
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// Must be called before anything else that can change errno.
std::string ErrnoText() {
    return std::generic_category().message(errno);
}

// Writes a file that must not exist yet: a temporary name beside it, flushed, then linked into
// place, which fails instead of replacing a file already there.
void WriteNewFile(const std::filesystem::path& file, std::string_view text, mode_t mode) {
    const std::filesystem::path temporary = TemporaryBeside(file);
    // O_EXCL makes the open fail if the temporary name is taken, and the mode applies from
    // creation, so a secret file is not readable by others even for a moment.
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor < 0) {
        throw VerifyError("Cannot write " + file.string() + ": " + ErrnoText());
    }
    bool written = true;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t count = ::write(descriptor, text.data() + done, text.size() - done);
        // A write may take only part of the text, so the loop goes on from done; an interrupted
        // write is tried again, and any other failure ends the loop.
        written = count > 0 || (count < 0 && errno == EINTR);
        done += count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    // Flushed before the link, so the final name does not appear ahead of its content.
    written = written && ::fsync(descriptor) == 0;
    // Taken before close, which may change errno.
    std::string why = written ? "" : ErrnoText();
    ::close(descriptor);
    // link fails with EEXIST when the name is taken, where rename would replace the file. Checking
    // and creating are thus a single step.
    if (written && ::link(temporary.c_str(), file.c_str()) != 0) {
        why = errno == EEXIST ? "it exists already" : ErrnoText();
        written = false;
    }
    ::unlink(temporary.c_str());
    if (!written) {
        throw VerifyError("Cannot write " + file.string() + ": " + why);
    }
}

// Reads a file of at most maxSize bytes; VerifyError starting with what and the file's name.
std::string ReadSmallFile(const std::filesystem::path& file, std::size_t maxSize,
                          const std::string& what) {
    // Errors from opening and reading, and the size error thrown below, all reach the one catch,
    // which adds what and the file's name.
    try {
        RegularFile in(file);
        // One byte more than allowed is read, so a file that grew since it was opened is seen.
        std::string content(maxSize + 1, '\0');
        std::size_t size = 0;
        // A file already too long when opened is not read at all. Otherwise reading stops at the
        // end of the file or at maxSize + 1 bytes: for a signature file, a 130th byte proves it
        // exceeds 129.
        while (in.size() <= maxSize && size < content.size()) {
            const std::size_t got = in.Read(content.data() + size, content.size() - size);
            if (got == 0) {
                break;
            }
            size += got;
        }
        if (in.size() > maxSize || size > maxSize) {
            throw std::runtime_error("more than " + std::to_string(maxSize) + " bytes");
        }
        content.resize(size);
        return content;
    } catch (const std::runtime_error& error) {
        throw VerifyError(what + file.string() + ": " + error.what());
    }
}

}  // namespace

PublicKey ParsePublicKey(std::string_view text) {
    PublicKey key{};
    if (!hex::Parse(text, key)) {
        throw VerifyError("A public key is " + std::to_string(2 * kPublicKeySize) +
                          " hex digits; this text has " + std::to_string(text.size()) +
                          " characters or a character that is not a hex digit");
    }
    return key;
}

std::string PublicKeyText(const PublicKey& key) {
    return hex::Text(key);
}

Signature ParseSignature(std::string_view content) {
    Signature signature{};
    if (!hex::Parse(WithoutLineFeed(content), signature)) {
        throw VerifyError("malformed signature: " + std::to_string(2 * kSignatureSize) +
                          " hex digits and an optional line feed expected, got " +
                          std::to_string(content.size()) + " bytes");
    }
    return signature;
}

std::string SignatureFileText(const Signature& signature) {
    return hex::Text(signature) + "\n";
}

std::string ReadSignatureFile(const std::filesystem::path& file) {
    return ReadSmallFile(file, kSignatureFileMaxSize, "Signature file ");
}

// A malformed signature becomes a returned reason instead of an exception. A library that cannot
// start still throws, since that says nothing about the signature.
std::optional<std::string> SignatureProblem(std::string_view bytes, std::string_view signatureFile,
                                            const PublicKey& key) {
    StartSodium();
    Signature signature{};
    try {
        signature = ParseSignature(signatureFile);
    } catch (const VerifyError& error) {
        return error.what();
    }
    if (crypto_sign_verify_detached(signature.data(),
                                    reinterpret_cast<const unsigned char*>(bytes.data()),
                                    bytes.size(), key.data()) != 0) {
        return "signature does not match";
    }
    return std::nullopt;
}

SigningKey SigningKey::Generate() {
    StartSodium();
    SigningKey key;
    crypto_sign_keypair(key.publicKey_.data(), key.secret_.data());
    return key;
}

SigningKey SigningKey::Parse(std::string_view keyFile) {
    StartSodium();
    SigningKey key;
    std::array<std::uint8_t, 64> stored{};
    const bool parsed = hex::Parse(WithoutLineFeed(keyFile), stored);
    if (parsed) {
        // Only the first 32 stored bytes, the seed, are used here. Both halves of the key are made
        // anew from them, which gives the next check something to compare the stored public key
        // with.
        crypto_sign_seed_keypair(key.publicKey_.data(), key.secret_.data(), stored.data());
    }
    // The stored public key must be the one its seed makes: a damaged file is refused, not used.
    const bool consistent = parsed && sodium_memcmp(stored.data() + kSeedSize,
                                                    key.publicKey_.data(), kPublicKeySize) == 0;
    // Wiped before either throw below. Even a failed parse may have left some decoded bytes here.
    sodium_memzero(stored.data(), stored.size());
    if (!parsed) {
        throw VerifyError(
            "A secret key file is 128 hex digits and an optional line feed; this "
            "one has " +
            std::to_string(keyFile.size()) + " bytes or a character that is not a hex digit");
    }
    if (!consistent) {
        throw VerifyError(
            "A secret key file's last 64 digits must be the public key of its "
            "first 64; this one is damaged");
    }
    return key;
}

// The file's text is as secret as the key, so it is wiped both after parsing and when Parse
// refuses it. The new error repeats Parse's message, which gives a byte count but no content.
SigningKey SigningKey::Load(const std::filesystem::path& keyFile) {
    const std::string what = "Secret key file ";
    std::string content = ReadSmallFile(keyFile, kKeyFileMaxSize, what);
    try {
        SigningKey key = Parse(content);
        sodium_memzero(content.data(), content.size());
        return key;
    } catch (const VerifyError& error) {
        sodium_memzero(content.data(), content.size());
        throw VerifyError(what + keyFile.string() + ": " + error.what());
    }
}

// Declaring the copies means there are no implicit moves: moving a key copies it, and each object
// wipes its own bytes when it is destroyed.
SigningKey::SigningKey(const SigningKey& other) = default;
SigningKey& SigningKey::operator=(const SigningKey& other) = default;
SigningKey::~SigningKey() {
    // sodium_memzero is used because a compiler may drop an ordinary fill of memory that is about
    // to go away.
    sodium_memzero(secret_.data(), secret_.size());
}

Signature SigningKey::Sign(std::string_view bytes) const {
    StartSodium();
    Signature signature{};
    // The length output is left null because a detached signature has a fixed size,
    // kSignatureSize.
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         secret_.data());
    return signature;
}

// The returned string holds the secret, so the caller has to wipe it, as WriteKeyFiles does.
std::string SigningKey::KeyFileText() const {
    return hex::Text(secret_) + "\n";
}

void SigningKey::WriteKeyFiles(const std::filesystem::path& keyFile) const {
    std::filesystem::path publicFile = keyFile;
    // Appends to the whole name, extension included: "build.key" gives "build.key.pub".
    publicFile += ".pub";
    // Checked before the secret file is written, so a leftover public file stops the call while
    // nothing has been made. WriteNewFile does the same check for keyFile itself.
    if (std::filesystem::exists(publicFile)) {
        throw VerifyError("Cannot write " + publicFile.string() + ": it exists already");
    }
    std::string text = KeyFileText();
    try {
        WriteNewFile(keyFile, text, 0600);
    } catch (...) {
        // The digits are wiped before the error travels on.
        sodium_memzero(text.data(), text.size());
        throw;
    }
    sodium_memzero(text.data(), text.size());
    WriteNewFile(publicFile, PublicKeyText(publicKey_) + "\n", 0644);
}

}  // namespace engine
