#include <gtest/gtest.h>

#include <string>

#include "platform/content.h"
#include "platform/content/zip_writer.h"
#include "platform/engine.h"
#include "support/temp_dir.h"

namespace {

using engine::AssetBundle;
using engine::ContentError;
using test_support::ReadFile;

class ContentWorkersTest : public ::testing::Test {
  protected:
    engine::Engine engine;
    test_support::TempDir temp;
};

// Bundles this large are checked and inflated on worker threads; the first bad asset in manifest
// order still names the failure.
TEST_F(ContentWorkersTest, LargeBundlesLoadWholeAndFailAtTheirFirstBadAsset) {
    engine::ZipWriter writer;
    std::string manifest = R"({"assets": [)";
    for (char blob = 'a'; blob <= 'e'; ++blob) {
        const std::string entry = std::string(1, blob) + ".bin";
        manifest += std::string(blob == 'a' ? "" : ",") + R"({"name": ")" + blob +
                    R"(", "type": "bytes", "entry": ")" + entry + "\"}";
        writer.Add(entry, std::string(1 << 20, blob), blob == 'c');
    }
    writer.Add("manifest.json", manifest + "]}");
    writer.Write(temp / "large.bytes");

    auto bundle = AssetBundle::LoadFromFile(temp / "large.bytes");
    for (char blob = 'a'; blob <= 'e'; ++blob) {
        auto asset = bundle->LoadAsset<engine::TextAsset>(std::string(1, blob));
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->text(), std::string(1 << 20, blob));
    }
    bundle.reset();

    std::string bytes = ReadFile(temp / "large.bytes");
    for (const char* run : {"dddd", "bbbb"}) {
        bytes[bytes.find(run) + 10] = 'x';
    }
    try {
        AssetBundle::LoadFromMemory(bytes, "damaged");
        ADD_FAILURE() << "loaded";
    } catch (const ContentError& error) {
        EXPECT_NE(std::string(error.what()).find("Damaged entry b.bin"), std::string::npos)
            << error.what();
    }
}

}  // namespace
