/*
 * Checks digests, signatures, and the files that hold keys and signatures. A signing key turns
 * bytes into a signature, whose text SignatureProblem checks against the bytes and a public key;
 * it returns nothing when they verify and otherwise the reason. Refused keys and files come as
 * VerifyError, whose message the tests match in part. Apart from the committed pairs, keys are
 * generated anew in the tests, so the checks compare related values instead of fixed ones.
 */
#include "platform/verify.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "support/content_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

// Only a VerifyError is caught: an action that ends normally adds a failure, and another exception
// type leaves the helper and fails the test.
void ExpectVerifyError(const std::function<void()>& action, const std::string& errorPart) {
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const engine::VerifyError& error) {
        EXPECT_NE(std::string(error.what()).find(errorPart), std::string::npos) << error.what();
    }
}

TEST(DigestTest, Md5OfBytesAndOfAFileIsLowerCaseHex) {
    struct Case {
        std::string bytes;
        std::string md5;
    };
    // The length is given for the last text because a plain literal would end at its zero byte.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    test_support::TempDir temp;
    for (const auto& [bytes, md5] : cases) {
        EXPECT_EQ(engine::Md5Hex(bytes), md5);
        EXPECT_EQ(engine::Md5HexOfFile(temp.Write("f", bytes)), md5);
    }
    // Larger than one read of the file.
    std::string large(300'001, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) {
        // i * 7 alone would repeat every 256 bytes. The slow term i / 251 shifts the pattern, so
        // blocks read twice or out of order would change the digest.
        large[i] = static_cast<char>(i * 7 + i / 251);
    }
    EXPECT_EQ(engine::Md5HexOfFile(temp.Write("large", large)), engine::Md5Hex(large));
    EXPECT_THROW(engine::Md5HexOfFile(temp / "missing"), std::runtime_error);
    EXPECT_THROW(engine::Md5HexOfFile(temp.path()), std::runtime_error);
}

TEST(DigestTest, ComparisonIgnoresCaseOnly) {
    struct Case {
        std::string left;
        std::string right;
        bool same;
    };
    const Case cases[] = {
        {"900150983cd24fb0d6963f7d28e17f72", "900150983CD24FB0D6963F7D28E17F72", true},
        {"900150983cd24fb0d6963f7d28e17f72", "900150983cd24fb0d6963f7d28e17f72", true},
        {"900150983cd24fb0d6963f7d28e17f72", "900150983cd24fb0d6963f7d28e17f73", false},
        {"900150983cd24fb0d6963f7d28e17f72", "900150983cd24fb0d6963f7d28e17f7", false},
        {"900150983cd24fb0d6963f7d28e17f72", "", false},
        // A digest that was never computed matches nothing, itself included.
        {"", "", false},
    };
    for (const auto& [left, right, same] : cases) {
        EXPECT_EQ(engine::SameDigest(left, right), same) << left << " / " << right;
        // Both orders are tried, since the shorter or empty digest could be on either side.
        EXPECT_EQ(engine::SameDigest(right, left), same) << right << " / " << left;
    }
}

TEST(SignatureTest, ASignedFileVerifiesAndAnyChangeFailsWithAReason) {
    const auto key = engine::SigningKey::Generate();
    const auto other = engine::SigningKey::Generate();
    const std::string bytes = "HotUpdate module bytes\n";
    const std::string signature = engine::SignatureFileText(key.Sign(bytes));
    // 128 hex digits and a line feed make 129, the largest size a signature file may have.
    ASSERT_EQ(signature.size(), engine::kSignatureFileMaxSize);
    EXPECT_EQ(engine::SignatureProblem(bytes, signature, key.publicKey()), std::nullopt);

    std::string upper = signature;
    for (char& c : upper) {
        // toupper needs a value in the range of unsigned char; a negative char would be undefined
        // behaviour.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string flippedSignature = signature;
    // The changed digit is still a hex digit, so the text stays well formed and must fail as a
    // mismatch, not as malformed.
    flippedSignature[10] = flippedSignature[10] == '0' ? '1' : '0';
    const engine::Signature raw = key.Sign(bytes);
    std::string changedBytes = bytes;
    changedBytes[3] ^= 1;

    struct Case {
        const char* what;
        std::string bytes;
        std::string signature;
        engine::PublicKey key;
        const char* problem;  // none: it verifies
    };
    // Two kinds of problem are told apart. A well-formed text that does not belong to the bytes
    // and key "does not match"; anything but 128 hex digits with at most one line feed is a
    // "malformed signature", even when the digits themselves are right.
    const Case cases[] = {
        {"upper-case digits", bytes, upper, key.publicKey(), nullptr},
        {"no line feed", bytes, signature.substr(0, 128), key.publicKey(), nullptr},
        {"a changed byte", changedBytes, signature, key.publicKey(), "does not match"},
        {"a byte more", bytes + "x", signature, key.publicKey(), "does not match"},
        {"another key", bytes, signature, other.publicKey(), "does not match"},
        {"a changed signature", bytes, flippedSignature, key.publicKey(), "does not match"},
        {"truncated", bytes, signature.substr(0, 127), key.publicKey(), "malformed signature"},
        {"empty", bytes, "", key.publicKey(), "malformed signature"},
        {"two line feeds", bytes, signature + "\n", key.publicKey(), "malformed signature"},
        {"carriage return", bytes, signature.substr(0, 128) + "\r\n", key.publicKey(),
         "malformed signature"},
        {"not hex", bytes, std::string(128, 'g'), key.publicKey(), "malformed signature"},
        {"raw bytes", bytes, std::string(raw.begin(), raw.end()), key.publicKey(),
         "malformed signature"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const auto problem = engine::SignatureProblem(test.bytes, test.signature, test.key);
        if (test.problem == nullptr) {
            // The message is only evaluated when the check fails, and then problem holds a value.
            EXPECT_EQ(problem, std::nullopt) << *problem;
        } else {
            ASSERT_TRUE(problem.has_value());
            EXPECT_NE(problem->find(test.problem), std::string::npos) << *problem;
        }
    }
}

TEST(SignatureTest, SignaturesAreDeterministic) {
    const auto key = engine::SigningKey::Generate();
    // Repeatable signatures let the key text test below compare two signatures of the same bytes
    // to show that a parsed key equals the original.
    EXPECT_EQ(key.Sign("same bytes"), key.Sign("same bytes"));
    EXPECT_NE(key.Sign("same bytes"), key.Sign("other bytes"));
}

TEST(SignatureTest, KeyTextsRoundTripAndBadOnesAreRefusedWithoutQuotingTheSecret) {
    const auto key = engine::SigningKey::Generate();
    const std::string keyFile = key.KeyFileText();
    // The text is 64 digits of seed, 64 of public key and a line feed.
    ASSERT_EQ(keyFile.size(), 129u);
    const auto parsed = engine::SigningKey::Parse(keyFile);
    EXPECT_EQ(parsed.publicKey(), key.publicKey());
    EXPECT_EQ(parsed.Sign("x"), key.Sign("x"));
    EXPECT_EQ(engine::SigningKey::Parse(keyFile.substr(0, 128)).publicKey(), key.publicKey());
    const std::string publicText = engine::PublicKeyText(key.publicKey());
    EXPECT_EQ(engine::ParsePublicKey(publicText), key.publicKey());
    std::string upperPublic = publicText;
    for (char& c : upperPublic) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(engine::ParsePublicKey(upperPublic), key.publicKey());

    const std::string seed = keyFile.substr(0, 64);
    std::string damaged = keyFile;
    // Position 100 lies in the second half, so the seed stays whole and only the public part no
    // longer belongs to it.
    damaged[100] = damaged[100] == '0' ? '1' : '0';
    struct Case {
        const char* what;
        std::string text;
        const char* errorPart;
    };
    const Case secretCases[] = {
        {"truncated", keyFile.substr(0, 127), "128 hex digits"},
        {"seed only", seed + "\n", "128 hex digits"},
        {"not hex", "z" + keyFile.substr(1), "128 hex digits"},
        {"trailing text", keyFile + "x", "128 hex digits"},
        {"public part not the seed's", damaged, "damaged"},
    };
    for (const Case& test : secretCases) {
        SCOPED_TRACE(test.what);
        // Written out instead of using ExpectVerifyError because the message must also be searched
        // for the seed.
        try {
            engine::SigningKey::Parse(test.text);
            ADD_FAILURE() << "parsed";
        } catch (const engine::VerifyError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(test.errorPart), std::string::npos) << message;
            EXPECT_EQ(message.find(seed), std::string::npos) << "the secret is in the error";
        }
    }
    // A public key text must have exactly 64 digits. Unlike a secret key file it may not end in a
    // line feed, although the .pub file has one after the text.
    const Case publicCases[] = {
        {"63 digits", publicText.substr(0, 63), "64 hex digits"},
        {"65 digits", publicText + "0", "64 hex digits"},
        {"not hex", "x" + publicText.substr(1), "64 hex digits"},
        {"line feed", publicText + "\n", "64 hex digits"},
        {"empty", "", "64 hex digits"},
    };
    for (const Case& test : publicCases) {
        SCOPED_TRACE(test.what);
        ExpectVerifyError([&] { engine::ParsePublicKey(test.text); }, test.errorPart);
    }
}

TEST(SignatureTest, KeyFilesAreWrittenOnceAndReadBack) {
    test_support::TempDir temp;
    const auto key = engine::SigningKey::Generate();
    const fs::path keyFile = temp / "update.key";
    key.WriteKeyFiles(keyFile);
    EXPECT_EQ(ReadFile(keyFile), key.KeyFileText());
    EXPECT_EQ(ReadFile(temp / "update.key.pub"), engine::PublicKeyText(key.publicKey()) + "\n");
    struct stat status {};
    ASSERT_EQ(::stat(keyFile.c_str(), &status), 0);
    // The mask keeps the permission bits: the owner alone may read and write the secret key.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(engine::SigningKey::Load(keyFile).publicKey(), key.publicKey());

    // Neither a key nor its public half is ever replaced.
    const auto other = engine::SigningKey::Generate();
    ExpectVerifyError([&] { other.WriteKeyFiles(keyFile); }, "exists already");
    EXPECT_EQ(ReadFile(keyFile), key.KeyFileText());
    // Only the public half exists here. The refusal must leave no secret file behind, which would
    // form a pair with a public key that is not its own.
    temp.Write("lone.key.pub", "kept");
    ExpectVerifyError([&] { other.WriteKeyFiles(temp / "lone.key"); }, "exists already");
    EXPECT_FALSE(fs::exists(temp / "lone.key"));
    EXPECT_EQ(ReadFile(temp / "lone.key.pub"), "kept");

    // The file starts with a valid key, so only its length can be at fault. Load also puts the
    // file name in front of a parse error, as broken.key shows.
    temp.Write("long.key", key.KeyFileText() + std::string(1000, '0'));
    temp.Write("broken.key", "0123");
    const std::pair<fs::path, const char*> badFiles[] = {
        {temp / "missing.key", "missing.key"},
        {temp.path(), "Cannot open"},
        {temp / "long.key", "more than 129 bytes"},
        {temp / "broken.key", "broken.key: A secret key file is 128 hex digits"},
    };
    for (const auto& [file, errorPart] : badFiles) {
        SCOPED_TRACE(file.string());
        ExpectVerifyError([&] { engine::SigningKey::Load(file); }, errorPart);
    }
}

TEST(SignatureTest, SignatureFilesAreReadWithinTheirBound) {
    test_support::TempDir temp;
    const std::string longest(engine::kSignatureFileMaxSize, 'a');
    EXPECT_EQ(engine::ReadSignatureFile(temp.Write("ok.sig", longest)), longest);
    // Reading checks the size, not the content: 129 times "a" and an empty file both come back as
    // they are. It is SignatureProblem that reports an empty text as malformed.
    EXPECT_EQ(engine::ReadSignatureFile(temp.Write("empty.sig", "")), "");
    const std::pair<fs::path, const char*> badFiles[] = {
        {temp.Write("long.sig", longest + "a"), "more than 129 bytes"},
        {temp / "missing.sig", "missing.sig"},
        {temp.path(), "Cannot open"},
    };
    for (const auto& [file, errorPart] : badFiles) {
        SCOPED_TRACE(file.string());
        ExpectVerifyError([&] { engine::ReadSignatureFile(file); }, errorPart);
    }
}

// Each committed secret key belongs to the public key its settings check updates with.
TEST(SignatureTest, CommittedKeyPairsMatchTheirSettings) {
    const fs::path root = test_paths::SourceDir();
    const std::pair<fs::path, fs::path> pairs[] = {
        {test_support::TestSigningKey(), test_support::ContentSource() / "frameworksettings.json"},
        {root / "game/keys/sample_signing.key", root / "game/settings/frameworksettings.json"},
    };
    for (const auto& [keyFile, settingsFile] : pairs) {
        SCOPED_TRACE(keyFile.string());
        const auto key = engine::SigningKey::Load(keyFile);
        const auto settings = nlohmann::json::parse(ReadFile(settingsFile));
        EXPECT_EQ(engine::ParsePublicKey(settings.at("updateSigningKey").get<std::string>()),
                  key.publicKey());
        fs::path publicFile = keyFile;
        // Appends to the whole name, so sample_signing.key becomes sample_signing.key.pub;
        // replace_extension would drop the .key.
        publicFile += ".pub";
        EXPECT_EQ(ReadFile(publicFile), engine::PublicKeyText(key.publicKey()) + "\n");
    }
}

}  // namespace
