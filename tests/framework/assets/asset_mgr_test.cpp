/*
 * Exercises the asset manager against a content folder prepared by the test device, covering
 * templates, sounds, atlases, scenes, texts and common bundles. The tests look into the manager's
 * dictionaries as well as at returned values: one holds loaded bundles, one cached assets, one
 * hand-out counts and one texts. Loading fills them and unloading empties them by different rules,
 * which is what most checks pin down. The last test runs on a desktop platform, where no bundle is
 * opened.
 */
#include <gtest/gtest.h>

#include "framework/assets/AssetMgr.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "support/content_device.h"

namespace {

using engine::Ref;

// Gives each test a new engine and content device. Fields are built in the order they are
// declared, so the manager is fetched only once the engine and the device with its platform exist.
class AssetMgrTest : public ::testing::Test {
  protected:
    // The flag is static and outlives the fixture; without a reset on both sides, a test that
    // turns it on would change where later tests read from.
    void SetUp() override { AssetMgr::EditorModel = false; }
    void TearDown() override { AssetMgr::EditorModel = false; }

    engine::Engine engine;
    test_support::ContentDevice device;
    AssetMgr& mgr = *AssetMgr::Instance();
};

TEST_F(AssetMgrTest, TemplatesAreCountedAndTheirBundleUnloadsAtZero) {
    EXPECT_EQ(mgr.m_LOADTYPE, AssetMgr::LOADTYPE::BUNDLE);
    auto first = AssetMgr::LoadObject("Panel/", "loginpanel", "prefab");
    auto second = AssetMgr::LoadObject("Panel/", "loginpanel", "prefab");
    ASSERT_TRUE(first.As<engine::Template>());
    EXPECT_EQ(first, second);
    EXPECT_EQ(mgr.m_AssetDic.at("loginpanel"), 2);

    // Takes the count from 2 to 1 and drops the cache entry, but keeps the bundle. The load after
    // it therefore gets the same object out of the bundle and raises the count to 2 again, which
    // is why two more unloads are needed to reach 0 and kill the object.
    AssetMgr::UnLoadAsset("loginpanel", false);
    EXPECT_TRUE(first);  // the bundle stays with one hand-out left
    EXPECT_FALSE(mgr.m_CacheDic.contains("loginpanel"));
    EXPECT_EQ(mgr.m_AssetDic.at("loginpanel"), 1);
    EXPECT_EQ(AssetMgr::LoadObject("Panel/", "loginpanel", "prefab"), first);  // from the bundle

    AssetMgr::UnLoadAsset("loginpanel", false);
    EXPECT_TRUE(first);
    AssetMgr::UnLoadAsset("loginpanel", false);
    EXPECT_FALSE(first);
    EXPECT_FALSE(mgr.m_AssetBundleDic.contains("loginpanel"));

    // force unloads whatever the count.
    auto sound = AssetMgr::LoadObject("Audio/", "click", "wav");
    // Raises the count to 2, so that the single unload below could not reach zero by counting
    // alone.
    AssetMgr::LoadObject("Audio/", "click", "wav");
    ASSERT_TRUE(sound.As<engine::AudioClip>());
    AssetMgr::UnLoadAsset("click", true);
    EXPECT_FALSE(sound);
}

TEST_F(AssetMgrTest, AtlasesAreNotCountedAndNeverUnloadedByUnLoadAsset) {
    auto atlas = AssetMgr::LoadSpriteAtlas("Common");
    ASSERT_TRUE(atlas);
    EXPECT_TRUE(atlas->GetSprite("red"));
    EXPECT_FALSE(mgr.m_AssetDic.contains("Common"));
    // Even a forced unload only removes the cache entry here; the atlas object stays alive with
    // its bundle.
    AssetMgr::UnLoadAsset("Common", true);
    EXPECT_FALSE(mgr.m_CacheDic.contains("Common"));
    EXPECT_TRUE(atlas);  // the bundle stays loaded

    AssetMgr::LoadObject("Panel/", "loginpanel", "prefab");
    // The cache is keyed by name alone, so the atlas request meets the template stored as
    // "loginpanel" and yields null, not a second lookup.
    EXPECT_FALSE(AssetMgr::LoadSpriteAtlas("loginpanel"));  // cached as a template
}

TEST_F(AssetMgrTest, MissingBundlesAreRememberedAsAbsent) {
    engine::ScopedLogCapture capture;
    const std::string path =
        device.dataFolder().string() + "/DownLoad/AssetBundles/Panel/late.bytes";
    EXPECT_FALSE(AssetMgr::LoadObject("Panel/", "late", "prefab"));
    EXPECT_EQ(mgr.m_AssetDic.at("late"), 1);  // counted even so
    EXPECT_TRUE(capture.Contains(path));
    EXPECT_FALSE(AssetMgr::LoadSpriteAtlas("Nope"));

    // The file appearing later does not help while the key is remembered.
    std::filesystem::copy_file(device.dataFolder() / "DownLoad/AssetBundles/Panel/loginpanel.bytes",
                               path);
    // Forgetting the key is what allows a new read: until then the stored null answers for the
    // bundle, even though the file now exists.
    AssetMgr::UnLoadAsset("late", false);  // count 1 -> 0: the key is forgotten
    // The file is a copy of the loginpanel bundle, so the asset inside still bears that name and a
    // search for "late" finds nothing.
    EXPECT_FALSE(AssetMgr::LoadObject("Panel/", "late", "prefab"));  // no asset named "late"
    EXPECT_TRUE(mgr.m_AssetBundleDic.at("late"));                    // but the bundle loaded now
}

// Replaces the bundle reader with one that throws, once for each kind of failure. The thrown int
// has no std::exception base, so a handler for that base alone would let it escape into the test.
TEST_F(AssetMgrTest, AnyFailureOfABundleLoadIsLoggedAndRememberedAsAbsent) {
    const std::vector<std::pair<std::string, std::function<void()>>> failures = {
        {"bad content", [] { throw engine::ContentError("bad"); }},
        {"no memory", [] { throw std::bad_alloc(); }},
        {"a library's error", [] { throw std::runtime_error("decoder"); }},
        {"not an exception class", [] { throw 42; }},
    };
    for (std::size_t i = 0; i < failures.size(); ++i) {
        const auto& [what, fail] = failures[i];
        SCOPED_TRACE(what);
        engine::ScopedLogCapture capture;
        int reads = 0;
        // Set again in each pass because the lambda refers to that pass's counter and failure.
        mgr.m_BundleReader = [&](const std::string&) -> std::unique_ptr<engine::AssetBundle> {
            ++reads;
            fail();
            return nullptr;
        };
        // A name of its own for each case: under a repeated name the remembered null would answer
        // and the reader would never be called.
        const std::string name = "failing" + std::to_string(i);
        EXPECT_FALSE(AssetMgr::LoadObject("Panel/", name, "prefab"));
        EXPECT_TRUE(capture.Contains("/DownLoad/AssetBundles/Panel/" + name + ".bytes"));
        ASSERT_TRUE(mgr.m_AssetBundleDic.contains(name));
        EXPECT_FALSE(mgr.m_AssetBundleDic.at(name));
        // The key is remembered: another load under it reads nothing.
        EXPECT_EQ(AssetMgr::LoadSceneAsyn(name, false, [] { ADD_FAILURE() << "loaded"; }), nullptr);
        EXPECT_EQ(reads, 1);
    }
}

TEST_F(AssetMgrTest, CommonBundlesKeepTheirKeyButReadALowerCaseFile) {
    engine::ZipWriter fonts;
    fonts.Add("manifest.json",
              R"({"assets": [{"name": "Main", "type": "text", "entry": "main.txt"}]})");
    fonts.Add("main.txt", "font data");
    std::filesystem::create_directories(device.dataFolder() / "DownLoad/AssetBundles/Fonts");
    fonts.Write(device.dataFolder() / "DownLoad/AssetBundles/Fonts/main.bytes");

    // The key and the asset name stay "Main" while the file opened is main.bytes. The asset goes
    // straight to the cache without a hand-out count.
    AssetMgr::LoadCommonBundle("Fonts", "Main");
    EXPECT_TRUE(mgr.m_AssetBundleDic.at("Main"));
    EXPECT_EQ(mgr.m_CacheDic.at("Main").As<engine::TextAsset>()->text(), "font data");
    EXPECT_FALSE(mgr.m_AssetDic.contains("Main"));
}

TEST_F(AssetMgrTest, ScenesLoadAtOnceWithTheCallbackOrAsynchronouslyWithout) {
    int callbacks = 0;
    // A synchronous load has no handle to return: null here means finished, and the callback has
    // already run.
    EXPECT_EQ(AssetMgr::LoadSceneAsyn("world", false, [&] { ++callbacks; }), nullptr);
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(engine::GameObject::Find("Ground"));

    auto load = AssetMgr::LoadSceneAsyn("world", true, [&] { ++callbacks; });
    ASSERT_TRUE(load);
    // Loading advances with the engine's frames, so the loop has to step it; waiting without steps
    // would never end.
    while (!load->isDone()) {
        engine.Step(0.016);
    }
    // Still 1: the asynchronous call leaves its callback alone, and the caller watches the handle
    // instead.
    EXPECT_EQ(callbacks, 1);
    AssetMgr::UnLoadScene("world");
    EXPECT_FALSE(engine::SceneManager::HasScene("world"));
    EXPECT_EQ(AssetMgr::LoadSceneAsyn("nowhere", true, nullptr), nullptr);
}

TEST_F(AssetMgrTest, TextsAreReadOnceFromTheDataFolderOrThePackage) {
    EXPECT_EQ(AssetMgr::LoadText("Datas/LocalLanguage.txt"), "[Start]\nID=1\nTitle=Hello\n");
    std::filesystem::remove(device.dataFolder() / "DownLoad/Datas/LocalLanguage.txt");
    // The file was deleted just before, so this text can only come from the dictionary.
    EXPECT_EQ(AssetMgr::LoadText("Datas/LocalLanguage.txt"), "[Start]\nID=1\nTitle=Hello\n");
    EXPECT_EQ(AssetMgr::LoadText("Datas/missing.txt"), "");
    // A missing text is remembered too, as an empty string.
    EXPECT_TRUE(mgr.m_TextConfigDic.contains("Datas/missing.txt"));

    // In the editor model on Android the package is read through its jar: address.
    AssetMgr::EditorModel = true;
    // Without clearing, the remembered texts would answer and the package would not be read.
    mgr.m_TextConfigDic.clear();
    EXPECT_EQ(AssetMgr::LoadText("Datas/LocalLanguage.txt"), "[Start]\nID=1\nTitle=Hello\n");
    EXPECT_EQ(AssetMgr::LoadText("Datas/absent.txt"), "");
    // And bundles come from the package too.
    EXPECT_TRUE(AssetMgr::LoadObject("Audio/", "click", "wav"));
}

TEST(AssetMgrEditorTest, OffThePhonesOnlyCachedAssetsAreServed) {
    engine::Engine engine;
    test_support::ContentDevice device(engine::PlatformKind::Linux);
    AssetMgr& mgr = *AssetMgr::Instance();
    EXPECT_EQ(mgr.m_LOADTYPE, AssetMgr::LOADTYPE::EDITOR);
    EXPECT_FALSE(AssetMgr::LoadObject("Panel/", "loginpanel", "prefab"));
    EXPECT_FALSE(AssetMgr::LoadSpriteAtlas("Common"));
    // Still empty, so the two failed loads did not even leave a remembered null.
    EXPECT_TRUE(mgr.m_AssetBundleDic.empty());
}

}  // namespace
