// Reads the input as a signature file, a secret key file and a public key. Bad text is refused
// with VerifyError; an accepted text writes back as itself in lower case, and a signature file
// verifies only what the key signed.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/verify.h"

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string WithLineFeed(std::string_view text) {
    std::string line = Lower(text);
    return line.ends_with('\n') ? line : line + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const engine::SigningKey key = engine::SigningKey::Generate();
    static const std::string message = "signed bytes";
    try {
        const engine::Signature signature = engine::ParseSignature(text);
        if (engine::SignatureFileText(signature) != WithLineFeed(text)) {
            std::abort();
        }
    } catch (const engine::VerifyError&) {
    }
    // Only the key's own signature of the message verifies it.
    const bool verified = !engine::SignatureProblem(message, text, key.publicKey()).has_value();
    if (verified && engine::ParseSignature(text) != key.Sign(message)) {
        std::abort();
    }
    try {
        const engine::SigningKey parsed = engine::SigningKey::Parse(text);
        if (parsed.KeyFileText() != WithLineFeed(text)) {
            std::abort();
        }
    } catch (const engine::VerifyError&) {
    }
    try {
        if (engine::PublicKeyText(engine::ParsePublicKey(text)) != Lower(text)) {
            std::abort();
        }
    } catch (const engine::VerifyError&) {
    }
    return 0;
}
