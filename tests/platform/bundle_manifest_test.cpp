// Manifests of every form load alike, whether the quick reader of the common form takes them or
// the full reader does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/content.h"
#include "platform/content/zip_writer.h"
#include "platform/engine.h"
#include "platform/files/regular_file.h"
#include "support/temp_dir.h"

namespace {

using engine::AssetBundle;

// Packs the given manifest beside two fixed entries, a.txt holding "alpha" and b.txt holding
// "beta", and returns the finished bundle as bytes. The file is read into the result before temp
// goes out of scope, so callers hold no path into the folder. A manifest that names an entry other
// than these two, such as c.txt, is a missing entry.
std::string BundleWith(const std::string& manifest) {
    engine::ZipWriter writer;
    writer.Add("a.txt", "alpha", false);
    writer.Add("b.txt", "beta", false);
    writer.Add("manifest.json", manifest, false);
    test_support::TempDir temp;
    writer.Write(temp / "bundle.bytes");
    return engine::ReadRegularFile(temp / "bundle.bytes", 1 << 20);
}

// One manifest and its expected outcome. A null error means it must load, and names is then
// compared; otherwise names is ignored and left empty.
struct Case {
    const char* manifest;
    std::vector<std::string> names;  // the assets loaded, when it loads
    const char* error;               // part of the error, when it does not
};

// Runs each manifest through a real bundle, so the outcome covers reading the archive, parsing the
// manifest and resolving its entries together.
TEST(BundleManifestTest, EveryFormLoadsOrFailsAsItsContentSays) {
    // Expected names stand in sorted order, not in manifest order: the case listing é" before é
    // expects é first, because a shorter name sorts ahead of a longer one that begins with it.
    const Case cases[] = {
        {R"({"assets": [{"name": "a", "type": "text", "entry": "a.txt"}]})", {"a"}, nullptr},
        {R"({"assets": []})", {}, nullptr},
        {R"({"version": "2", "assets": [{"name": "a", "type": "text", "entry": "a.txt"}]})",
         {"a"},
         nullptr},
        {R"({"assets": [{"name": "a", "type": "text", "entry": "a.txt", "note": "x"},
                        {"entry": "b.txt", "type": "bytes", "name": "b"}]})",
         {"a", "b"},
         nullptr},
        // The last of a member given twice counts, as in the document.
        {R"({"assets": [{"name": "a", "name": "b", "type": "text", "entry": "b.txt"}]})",
         {"b"},
         nullptr},
        // Escapes and text beyond ASCII mean the same as the plain characters.
        {R"({"assets": [{"name": "\u00e9", "type": "te\u0078t", "entry": "a\/..\/a.txt"}]})",
         {},
         "leaves its folder"},
        {R"({"assets": [{"name": "\u00e9\"", "type": "te\u0078t", "entry": "a.txt"},
                        {"name": "é", "type": "text", "entry": "b.txt"}]})",
         {"é", "é\""},
         nullptr},
        {"{\"assets\": [{\"name\": \"a\tb\", \"type\": \"text\", \"entry\": \"a.txt\"}]}",
         {},
         "not JSON"},
        {R"({"assets": [{"name": 1, "type": "text", "entry": "a.txt"}]})", {}, "needs a \"name\""},
        {R"({"assets": [{"name": "a", "type": "text"}]})", {}, "needs a \"name\""},
        {R"({"assets": ["a.txt"]})", {}, "needs a \"name\""},
        {R"({"assets": [{"name": "a", "type": "text", "entry": "c.txt"}]})", {}, "missing entry"},
        {R"({"assets": [{"name": "a", "type": "text", "entry": "a.txt"},
                        {"name": "a", "type": "text", "entry": "b.txt"}]})",
         {},
         "given once"},
        // Names given out of order are listed in order; a name given again, wherever it stands,
        // fails at its own place in the manifest.
        {R"({"assets": [{"name": "c", "type": "text", "entry": "a.txt"},
                        {"name": "a", "type": "text", "entry": "b.txt"},
                        {"name": "b", "type": "bytes", "entry": "a.txt"}]})",
         {"a", "b", "c"},
         nullptr},
        {R"({"assets": [{"name": "b", "type": "text", "entry": "a.txt"},
                        {"name": "a", "type": "text", "entry": "a.txt"},
                        {"name": "b", "type": "text", "entry": "b.txt"}]})",
         {},
         "asset b: an asset name must be given once"},
        {R"({"assets": [{"name": "a", "type": "text", "entry": "c.txt"},
                        {"name": "a", "type": "text", "entry": "a.txt"}]})",
         {},
         "asset a: missing entry c.txt"},
        {R"({"assets": {"name": "a"}})", {}, "no \"assets\" list"},
        {R"({"other": []})", {}, "no \"assets\" list"},
        {R"([{"assets": []}])", {}, "no \"assets\" list"},
        {R"({"assets": [{"name": "a", "type": "text", "entry": "a.txt"}]} trailing)",
         {},
         "not JSON"},
        {R"({"assets": [{"name": "a", "type": "text", "entry": "a.txt"})", {}, "not JSON"},
    };
    engine::Engine engine;
    for (const Case& each : cases) {
        const std::string bundle = BundleWith(each.manifest);
        if (each.error == nullptr) {
            // Declared outside the macro, which runs its statement in a scope of its own. The
            // ASSERT form ends the test on a throw, so the next line cannot dereference a null
            // bundle.
            std::unique_ptr<AssetBundle> loaded;
            ASSERT_NO_THROW(loaded = AssetBundle::LoadFromMemory(bundle, "b")) << each.manifest;
            // Compares the whole vector, so an extra, absent or misplaced name fails; for an empty
            // list the result must be empty too.
            EXPECT_EQ(loaded->GetAllAssetNames(), each.names) << each.manifest;
            continue;
        }
        // From here the load must throw.
        try {
            AssetBundle::LoadFromMemory(bundle, "b");
            // Reached only when the load returned. It does not end the test, so the remaining
            // manifests still run.
            ADD_FAILURE() << "loaded: " << each.manifest;
        } catch (const engine::ContentError& error) {
            // Matches a part of the message, so the wording around it may change. An exception of
            // another type is not caught here and fails the test.
            EXPECT_NE(std::string(error.what()).find(each.error), std::string::npos)
                << each.manifest << ": " << error.what();
        }
    }
}

// Reads the contents back, where the cases above compare only names.
TEST(BundleManifestTest, AssetsOfTheQuickFormKeepTheirBytes) {
    engine::Engine engine;
    // The bundle's bytes are a temporary that is gone when this statement ends, while the assets
    // are loaded afterwards.
    auto loaded = AssetBundle::LoadFromMemory(
        BundleWith(R"({"assets": [{"name": "a", "type": "text", "entry": "a.txt"},
                                  {"name": "b", "type": "bytes", "entry": "b.txt"}]})"),
        "b");
    // Copies the text while the temporary asset handle is still alive.
    const auto text = [&](const char* name) {
        return std::string(loaded->LoadAsset<engine::TextAsset>(name)->text());
    };
    EXPECT_EQ(text("a"), "alpha");
    // The manifest gives b the type "bytes", yet it loads as a TextAsset just as a does.
    EXPECT_EQ(text("b"), "beta");
}

}  // namespace
