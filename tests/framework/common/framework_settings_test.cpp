/*
 * Checks how the framework settings JSON turns into a FrameworkSettings value and which inputs
 * Parse refuses. Apart from one unfinished JSON text, the refusal cases start from the same
 * fixture, change one thing in a parsed copy, dump it back to text and parse that, so a failure
 * points at that one change. The signing key may be left out; the other bad values must throw
 * std::invalid_argument with a message that names the setting. The sample game's own file is read
 * separately, to check its hosts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/common/FrameworkSettings.h"
#include "platform/verify.h"
#include "support/content_fixture.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;

// Reads the fixture from disk on each call, so a case that edits its copy cannot affect the next
// one.
std::string FixtureSettings() {
    return test_support::ReadFile(test_support::ContentSource() / FrameworkSettings::kFileName);
}

TEST(FrameworkSettingsTest, ParsesEverySetting) {
    const FrameworkSettings settings = FrameworkSettings::Parse(FixtureSettings());
    EXPECT_EQ(settings.Test_ServerIP, "http://127.0.0.1:7015/");
    EXPECT_EQ(settings.Release_ServerIP, "http://127.0.0.1:7016/");
    EXPECT_EQ(settings.Test_Down_URL, "http://127.0.0.1:8090/SampleGame/");
    EXPECT_EQ(settings.Release_Down_URL, "http://127.0.0.1:8091/download/");
    // The two ends of the key are enough to notice a list that was shifted, reversed or cut short.
    EXPECT_EQ(settings.xorScale.front(), 29);
    EXPECT_EQ(settings.xorScale.back(), 246);
    // The public half of the key the tests sign their content with.
    EXPECT_EQ(settings.updateSigningKey,
              engine::SigningKey::Load(test_support::TestSigningKey()).publicKey());
    EXPECT_EQ(settings.downloadWorkerCount, 2);
}

// An app may ship without a key: its updates are then unchecked, and the rest still parses.
TEST(FrameworkSettingsTest, AnAbsentNullOrEmptySigningKeyMeansNoKey) {
    const struct {
        const char* what;
        std::function<void(json&)> leaveOut;
    } cases[] = {
        {"absent", [](json& s) { s.erase("updateSigningKey"); }},
        {"null", [](json& s) { s["updateSigningKey"] = nullptr; }},
        {"empty", [](json& s) { s["updateSigningKey"] = ""; }},
    };
    // The unchanged settings are the baseline: leaving out the key must not disturb the
    // neighbouring settings.
    const FrameworkSettings keyed = FrameworkSettings::Parse(FixtureSettings());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json settings = json::parse(FixtureSettings());
        c.leaveOut(settings);
        const FrameworkSettings parsed = FrameworkSettings::Parse(settings.dump());
        EXPECT_FALSE(parsed.updateSigningKey.has_value());
        EXPECT_EQ(parsed.Release_Down_URL, keyed.Release_Down_URL);
        EXPECT_EQ(parsed.xorScale, keyed.xorScale);
        EXPECT_EQ(parsed.downloadWorkerCount, keyed.downloadWorkerCount);
    }
}

// The sample game ships placeholders only: reserved example hosts, never a real server.
TEST(FrameworkSettingsTest, TheSampleGamePointsAtExampleHostsOnly) {
    const FrameworkSettings settings = FrameworkSettings::Parse(test_support::ReadFile(
        test_paths::SourceDir() / "game/settings" / FrameworkSettings::kFileName));
    for (const std::string& address : {settings.Test_ServerIP, settings.Release_ServerIP,
                                       settings.Test_Down_URL, settings.Release_Down_URL}) {
        const std::string host = address.substr(address.find("//") + 2);
        const std::string name = host.substr(0, host.find_first_of(":/"));
        // The dot in the suffix matters: "notexample.com" ends with "example.com" but not with
        // ".example.com", so it fails.
        EXPECT_TRUE(name == "example.com" || name.ends_with(".example.com")) << address;
    }
    // rfind with position 0 can match only at the start, so this is a prefix test. Only the two
    // release addresses have to use https.
    EXPECT_EQ(settings.Release_ServerIP.rfind("https://", 0), 0u);
    EXPECT_EQ(settings.Release_Down_URL.rfind("https://", 0), 0u);
}

TEST(FrameworkSettingsTest, BadSettingsAreRefusedNamingTheSetting) {
    struct Case {
        const char* what;
        std::function<void(json&)> spoil;
        // Text the error message must contain: the name of the spoiled setting, or the general
        // complaint when the whole document has the wrong shape.
        const char* named;
    };
    const Case cases[] = {
        {"no gate address", [](json& s) { s.erase("Release_ServerIP"); }, "Release_ServerIP"},
        {"an address that is a number", [](json& s) { s["Test_ServerIP"] = 7015; },
         "Test_ServerIP"},
        {"an address without its last '/'",
         [](json& s) { s["Release_Down_URL"] = "https://content.example.com/download"; },
         "Release_Down_URL"},
        {"an address of another scheme",
         [](json& s) { s["Test_Down_URL"] = "ftp://127.0.0.1/SampleGame/"; }, "Test_Down_URL"},
        {"an address with a line feed",
         [](json& s) { s["Release_ServerIP"] = "https://gate.example.com/\nx/"; },
         "Release_ServerIP"},
        {"no scrambling key", [](json& s) { s.erase("xorScale"); }, "xorScale"},
        {"a short scrambling key", [](json& s) { s["xorScale"].erase(0); }, "xorScale"},
        {"a signing key that is a number", [](json& s) { s["updateSigningKey"] = 7; },
         "updateSigningKey"},
        {"a blank signing key", [](json& s) { s["updateSigningKey"] = " "; }, "updateSigningKey"},
        {"a short signing key",
         [](json& s) {
             // Dropping two digits removes one whole byte, so the rest is still an even number of
             // hex digits and only the length can be the reason for the refusal.
             s["updateSigningKey"] = s["updateSigningKey"].get<std::string>().substr(2);
         },
         "updateSigningKey"},
        {"a signing key that is not hex",
         [](json& s) {
             std::string key = s["updateSigningKey"];
             // 'g' is the first letter past the hex digits. The length stays the same, so a length
             // check alone would let this key through.
             key[10] = 'g';
             s["updateSigningKey"] = key;
         },
         "updateSigningKey"},
        {"no worker count", [](json& s) { s.erase("downloadWorkerCount"); }, "downloadWorkerCount"},
        {"no workers", [](json& s) { s["downloadWorkerCount"] = 0; }, "downloadWorkerCount"},
        {"too many workers",
         [](json& s) { s["downloadWorkerCount"] = FrameworkSettings::kMaxDownloadWorkers + 1; },
         "downloadWorkerCount"},
        {"a fractional worker count", [](json& s) { s["downloadWorkerCount"] = 1.5; },
         "downloadWorkerCount"},
        {"not an object", [](json& s) { s = json::array(); }, "not a JSON object"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        json settings = json::parse(FixtureSettings());
        test.spoil(settings);
        try {
            FrameworkSettings::Parse(settings.dump());
            // Reached only if Parse did not throw. The failure is not fatal, so the remaining
            // cases still run; an exception of another type is not caught below and fails the
            // test.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(test.named), std::string::npos)
                << error.what();
        }
    }
    // The JSON library's own parse error is not a std::invalid_argument, so Parse must not let it
    // escape as it is.
    EXPECT_THROW(FrameworkSettings::Parse("{"), std::invalid_argument);
}

}  // namespace
