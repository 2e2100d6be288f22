/*
 * Loads asset bundles with AssetBundle::LoadFromFile and checks what they hand out, what stops
 * resolving once they are unloaded, and which message a bad bundle fails with. Good bundles come
 * from fixture content built into a temp directory, while bad or special ones are put together by
 * Manifest, which writes the JSON, and MakeBundle, which packs it into a container. Loaded scenes
 * land in the SceneManager's static registry, so the tests look there both after unloading and
 * after failed loads. Templates resolve their asset references when they are instantiated, which
 * makes the order of loading, instantiating and unloading matter.
 */
#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/template.h"
#include "platform/ui.h"
#include "support/content_fixture.h"
#include "support/nested_json.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::AssetBundle;
using engine::ContentError;
using test_support::ReadFile;

// GoogleTest constructs a new fixture for each test, so every test builds its own content and can
// unload or damage it without affecting the others.
class ContentTest : public ::testing::Test {
  protected:
    // The path passed in is relative to the bundle folder of the built server tree, for example
    // "Panel/loginpanel.bytes".
    fs::path Bundle(const std::string& relative) {
        return test_support::ServerFile(built, "DownLoad/AssetBundles/" + relative);
    }

    // Members are initialised in this order and destroyed in reverse. The build output needs temp
    // to exist first, and the engine outlives both.
    engine::Engine engine;
    test_support::TempDir temp;
    content_builder::BuildOutput built = test_support::BuildFixtureContent(temp / "built");
};

TEST_F(ContentTest, BundlesHandOutDecodedAssetsAndUnloadThemAll) {
    auto panel = AssetBundle::LoadFromFile(Bundle("Panel/loginpanel.bytes"));
    EXPECT_EQ(panel->GetAllAssetNames(),
              (std::vector<std::string>{"click", "loginpanel", "notes"}));
    // An unknown name and a name of another type both give an empty reference instead of throwing,
    // so callers have to test the result.
    EXPECT_FALSE(panel->LoadAsset("absent"));
    EXPECT_FALSE(panel->LoadAsset<engine::AudioClip>("notes"));

    engine::Ref<engine::AudioClip> click = panel->LoadAsset<engine::AudioClip>("click");
    ASSERT_TRUE(click);
    EXPECT_EQ(click->channels(), 1);
    EXPECT_EQ(click->frequency(), 8000);
    // A quarter of a second at 8000 Hz is 2000 sample frames.
    EXPECT_DOUBLE_EQ(click->length(), 0.25);
    EXPECT_EQ(panel->LoadAsset<engine::TextAsset>("notes")->text(), "[Start]\nID=1\nTitle=Hello\n");

    // The template's reference to "click" resolves inside its own bundle.
    auto prefab = panel->LoadAsset<engine::Template>("loginpanel");
    ASSERT_TRUE(prefab);
    auto object = engine::Instantiate(*prefab);
    auto source = object->GetComponent<engine::AudioSource>();
    ASSERT_TRUE(source);
    // This compares references, so the source must hold the very clip the bundle handed out, not a
    // second decoded copy.
    EXPECT_EQ(source->clip, click);
    EXPECT_FLOAT_EQ(source->volume, 0.5f);
    EXPECT_EQ(object->transform().childCount(), 2u);

    // The references taken above are still held here, yet unloading empties them: a reference does
    // not keep its asset alive.
    panel->Unload();
    EXPECT_FALSE(click);
    EXPECT_FALSE(prefab);
    EXPECT_FALSE(source->clip);  // the scene object stays; its asset reference reads absent
    EXPECT_TRUE(panel->GetAllAssetNames().empty());
}

TEST_F(ContentTest, AtlasesDecodeTheirPngAndNameTheirSprites) {
    auto bundle = AssetBundle::LoadFromFile(Bundle("Sprite/Common.bytes"));
    auto atlas = bundle->LoadAsset<engine::SpriteAtlas>("Common");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->width(), 8);
    EXPECT_EQ(atlas->height(), 4);
    // The vector comparison is sensitive to order, so the names have to come back in exactly this
    // sequence.
    EXPECT_EQ(atlas->spriteNames(), (std::vector<std::string>{"blue", "red", "strip"}));
    auto blue = atlas->GetSprite("blue");
    ASSERT_TRUE(blue);
    // A rectangle is x, y, width, height. On this 8 by 4 atlas, {4, 0, 4, 4} is the right half.
    EXPECT_EQ(blue->rect(), (engine::PixelRect{4, 0, 4, 4}));
    const auto& pixels = atlas->pixels();
    EXPECT_EQ(pixels[0], 0xff);                    // top-left is red
    EXPECT_EQ(pixels[(4 * 4 + 5) * 4 + 2], 0xff);  // (5, 1) is blue
    EXPECT_FALSE(atlas->GetSprite("green"));
    // Dropping the handle has the same effect on the assets as calling Unload, and the sprite goes
    // together with its atlas.
    bundle.reset();
    EXPECT_FALSE(atlas);
    EXPECT_FALSE(blue);
}

TEST_F(ContentTest, SceneBundlesMakeTheirScenesLoadableUntilUnloaded) {
    // Checking for absence first shows that loading the bundle is what registers the scene.
    EXPECT_FALSE(engine::SceneManager::HasScene("world"));
    auto bundle = AssetBundle::LoadFromFile(Bundle("Scenes/world.bytes"));
    EXPECT_TRUE(bundle->isStreamedSceneAssetBundle());
    EXPECT_EQ(bundle->GetAllScenePaths(), std::vector<std::string>{"world"});
    ASSERT_TRUE(engine::SceneManager::HasScene("world"));
    // The scene's objects can be found on the very next line, with no frame or update in between.
    engine::SceneManager::LoadScene("world");
    EXPECT_TRUE(engine::GameObject::Find("Ground/Tree"));
    bundle->Unload();
    EXPECT_FALSE(engine::SceneManager::HasScene("world"));
}

// Writes a bundle from entries; "manifest.json" among them is the manifest.
fs::path MakeBundle(const test_support::TempDir& temp, const std::string& name,
                    const std::map<std::string, std::string>& entries) {
    engine::ZipWriter writer;
    // A map iterates in key order, so entries are written sorted by name whatever order the caller
    // lists them in, and no name can occur twice.
    for (const auto& [entry, bytes] : entries) {
        writer.Add(entry, bytes, false);
    }
    writer.Write(temp / name);
    return temp / name;
}

// Describes a single asset, always named "a", which is why one expected message reads "Sound a".
// The extra text goes in unescaped right after the entry value, so it must begin with a comma.
// Manifest("sound", "s.wav") gives {"assets": [{"name": "a", "type": "sound", "entry": "s.wav"}]}.
std::string Manifest(const std::string& type, const std::string& entry,
                     const std::string& extra = "") {
    return R"({"assets": [{"name": "a", "type": ")" + type + R"(", "entry": ")" + entry + "\"" +
           extra + "}]}";
}

TEST_F(ContentTest, BadBundlesFailWholeWithAClearError) {
    // Intact inputs that the rows below cut or alter, so that the damage is the one thing wrong
    // with each file.
    const std::string good = ReadFile(Bundle("Scenes/world.bytes"));
    const std::string wav = ReadFile(test_support::ContentSource() / "audio/click.wav");
    const std::string png = ReadFile(test_support::ContentSource() / "sprites/common.png");
    const std::string scene = R"({"name": "broken", "roots": [{"name": "x"}]})";

    // One row: a label for failure output, the file to load, and a fragment the error message must
    // contain.
    struct Case {
        std::string what;
        fs::path file;
        std::string errorPart;
    };
    // Files are written while the table is being filled, before the first load. Each row therefore
    // needs its own file name, or a later row would overwrite an earlier one's input.
    std::vector<Case> cases = {
        {"missing file", temp / "absent.bytes", "absent.bytes"},
        {"truncated zip", temp.Write("truncated.bytes", good.substr(0, good.size() / 2)),
         "truncated.bytes"},
        {"not a zip", temp.Write("text.bytes", "just text"), "text.bytes"},
        {"no manifest", MakeBundle(temp, "nomanifest.bytes", {{"a.txt", "x"}}), "no manifest"},
        {"manifest not json", MakeBundle(temp, "badjson.bytes", {{"manifest.json", "{"}}),
         "manifest.json is not JSON"},
        {"manifest without list",
         MakeBundle(temp, "nolist.bytes", {{"manifest.json", R"({"assets": 3})"}}),
         "no \"assets\" list"},
        {"missing entry",
         MakeBundle(temp, "missing.bytes", {{"manifest.json", Manifest("text", "gone.txt")}}),
         "missing entry gone.txt"},
        {"entry leaving its folder",
         MakeBundle(temp, "escape.bytes", {{"manifest.json", Manifest("text", "../x.txt")}}),
         "leaves its folder"},
        {"unknown component type",
         MakeBundle(temp, "type.bytes",
                    {{"manifest.json", Manifest("template", "t.json")},
                     {"t.json", R"({"name": "t", "components": [{"type": "NoSuchType"}]})"}}),
         "unknown component type \"NoSuchType\""},
        {"undecodable sound",
         MakeBundle(temp, "sound.bytes",
                    {{"manifest.json", Manifest("sound", "s.wav")}, {"s.wav", "RIFF junk"}}),
         "cannot be decoded"},
        {"truncated sound",
         MakeBundle(temp, "cut.bytes",
                    {{"manifest.json", Manifest("sound", "s.wav")}, {"s.wav", wav.substr(0, 40)}}),
         "Sound a"},
        {"broken png",
         MakeBundle(temp, "png.bytes",
                    {{"manifest.json", Manifest("atlas", "p.png")},
                     {"p.png", png.substr(0, png.size() - 30)}}),
         "PNG"},
        {"sprite outside the atlas",
         MakeBundle(
             temp, "rect.bytes",
             {{"manifest.json", Manifest("atlas", "p.png", R"(, "sprites": {"s": [6, 0, 4, 4]})")},
              {"p.png", png}}),
         "lies outside"},
    };
    // Rectangles are checked without overflow, and numbers must fit the rectangle's ints.
    const std::pair<const char*, const char*> rects[] = {
        {"[1, 0, 2147483647, 1]", "lies outside"},
        {"[0, 1, 1, 2147483647]", "lies outside"},
        {"[2147483647, 0, 2147483647, 1]", "lies outside"},
        {"[-1, 0, 1, 1]", "lies outside"},
        {"[0, 0, 0, 1]", "lies outside"},
        {"[4294967296, 0, 1, 1]", "whole pixels"},
        {"[0, 0, 4294967297, 1]", "whole pixels"},
        {"[0, 0, -4294967295, 1]", "whole pixels"},
        {"[0, 0, 1.5, 1]", "whole pixels"},
    };
    // In 32-bit arithmetic 1 + 2147483647 wraps to a negative right edge, which would slip past a
    // plain comparison with the width. Likewise 4294967297 and -4294967295 both truncate to 1 and
    // would pass as a valid size, so they must be refused before narrowing.
    for (const auto& [rect, errorPart] : rects) {
        const std::string sprites = std::string(R"(, "sprites": {"s": )") + rect + "}";
        // The current table size makes the file names unique: thirteen rows come before these, so
        // they run from rect13.bytes to rect21.bytes.
        cases.push_back(
            {std::string("sprite ") + rect,
             MakeBundle(temp, "rect" + std::to_string(cases.size()) + ".bytes",
                        {{"manifest.json", Manifest("atlas", "p.png", sprites)}, {"p.png", png}}),
             errorPart});
    }
    // Copying, checking or instantiating these would recurse once per level.
    {
        // The same nested node serves as a whole template and as a scene root. The expected result
        // is an ordinary ContentError, not an exhausted stack.
        const std::string deep = test_support::NestedNode(100000);
        cases.push_back(
            {"template nested too deep",
             MakeBundle(temp, "deeptemplate.bytes",
                        {{"manifest.json", Manifest("template", "t.json")}, {"t.json", deep}}),
             "levels deep"});
        cases.push_back({"scene nested too deep",
                         MakeBundle(temp, "deepscene.bytes",
                                    {{"manifest.json", Manifest("scene", "s.json")},
                                     {"s.json", R"({"name": "broken", "roots": [)" + deep + "]}"}}),
                         "levels deep"});
        // Here the depth is in the manifest itself, so the limit has to apply before the sprite
        // list is interpreted.
        cases.push_back(
            {"manifest nested too deep",
             MakeBundle(temp, "deepmanifest.bytes",
                        {{"manifest.json",
                          Manifest("atlas", "p.png",
                                   R"(, "sprites": )" + test_support::NestedArrays(100000))},
                         {"p.png", png}}),
             "levels deep"});
    }
    // A scene first in the manifest must not stay registered when a later asset fails.
    cases.push_back(
        {"scene then failure",
         MakeBundle(temp, "scene.bytes",
                    {{"manifest.json",
                      R"({"assets": [{"name": "broken", "type": "scene", "entry": "s.json"},
                                     {"name": "b", "type": "sound", "entry": "b.wav"}]})"},
                     {"s.json", scene},
                     {"b.wav", "no"}}),
         "cannot be decoded"});
    // Entry names are checked in the container itself, before any manifest is read.
    {
        // The manifest refers only to a.txt, so the third entry must be refused although no asset
        // uses it.
        auto path = MakeBundle(
            temp, "evil.bytes",
            {{"manifest.json", Manifest("text", "a.txt")}, {"a.txt", "x"}, {"xx/evil.txt", "x"}});
        std::string bytes = ReadFile(path);
        // A zip stores each name twice, in the local header and in the central directory, so every
        // occurrence is patched. The replacement has the same length, which keeps all offsets and
        // sizes valid, and the checksum covers only the entry's data. Searching again from the
        // same position finds no repeat, because the text there now starts with "..".
        for (std::size_t at = bytes.find("xx/evil"); at != std::string::npos;
             at = bytes.find("xx/evil", at)) {
            bytes.replace(at, 2, "..");
        }
        cases.push_back({"container entry leaving its folder", temp.Write("evil.bytes", bytes),
                         "\"../evil.txt\" leaves its folder"});
    }
    {
        std::string bytes = good;
        // Searching the raw bundle works because the scene's JSON is stored uncompressed. One byte
        // changes in place, so the sizes still agree and only the checksum can reveal the damage.
        auto at = bytes.find("\"roots\"");
        bytes[at + 1] = 'R';  // the stored scene's bytes no longer match their checksum
        cases.push_back({"damaged entry", temp.Write("damaged.bytes", bytes), "Damaged entry"});
    }

    // Only ContentError is caught. Any other exception leaves the loop and fails the test, so the
    // error type is checked along with the message.
    for (const auto& [what, file, errorPart] : cases) {
        SCOPED_TRACE(what);
        try {
            AssetBundle::LoadFromFile(file);
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& error) {
            EXPECT_NE(std::string(error.what()).find(errorPart), std::string::npos) << error.what();
        }
        // Checked after every row, since the registry is shared and a scene left behind by a
        // failed load would remain visible.
        EXPECT_FALSE(engine::SceneManager::HasScene("broken"));
    }
}

}  // namespace

// A sprite reference has the form atlas/sprite, and the atlas may belong to the template's own
// bundle or to another loaded one.
TEST_F(ContentTest, TemplatesReachTheSpritesOfAnotherLoadedBundlesAtlas) {
    // Component types are checked while a bundle loads, so the UI types must be registered before
    // the shop bundle with its Image components is read.
    engine::RegisterUiTypes();
    auto common = AssetBundle::LoadFromFile(Bundle("Sprite/Common.bytes"));
    const std::string png = ReadFile(test_support::ContentSource() / "sprites/common.png");
    const auto shopTemplate = [](const std::string& sprite) {
        return R"({"name": "Shop", "transform": {"kind": "rect"},
                   "components": [{"type": "Image", "fields": {"sprite": {"asset": ")" +
               sprite + R"("}}}]})";
    };
    // The shop bundle has an atlas of its own beside its templates.
    auto shop = AssetBundle::LoadFromFile(
        MakeBundle(temp, "shop.bytes",
                   {{"manifest.json",
                     R"({"assets": [{"name": "shop", "type": "template", "entry": "shop.json"},
                         {"name": "plain", "type": "template", "entry": "plain.json"},
                         {"name": "missing", "type": "template", "entry": "missing.json"},
                         {"name": "Own", "type": "atlas", "entry": "own.png",
                          "sprites": {"red": [1, 1, 1, 1]}}]})"},
                    {"shop.json", shopTemplate("Common/blue")},
                    {"plain.json", shopTemplate("Own/red")},
                    {"missing.json", shopTemplate("Common/green")},
                    {"own.png", png}}));
    // Each call instantiates anew and so repeats the lookup. The name must exist in the shop
    // bundle, as the loaded template is dereferenced unchecked.
    const auto spriteOf = [&](const char* name) {
        auto built = engine::Instantiate(*shop->LoadAsset<engine::Template>(name));
        return built->GetComponent<engine::Image>()->sprite();
    };
    EXPECT_EQ(spriteOf("shop"),
              common->LoadAsset<engine::SpriteAtlas>("Common")->GetSprite("blue"));
    EXPECT_EQ(spriteOf("plain"), shop->LoadAsset<engine::SpriteAtlas>("Own")->GetSprite("red"));
    const std::pair<const char*, const char*> refused[] = {
        {"missing", "no asset named 'Common/green'"},  // the shared atlas has no such sprite
        {"shop", "no asset named 'Common/blue'"},      // the shared bundle is gone
    };
    // The order of the rows matters: "missing" has to fail while the Common atlas is still loaded,
    // and "shop" only after it is gone.
    for (const auto& [name, message] : refused) {
        if (std::string(name) == "shop") {
            // The same template resolved its sprite earlier in this test, so its failure now shows
            // that no earlier result is reused.
            common->Unload();
        }
        try {
            spriteOf(name);
            ADD_FAILURE() << name;
        } catch (const engine::TemplateError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}
