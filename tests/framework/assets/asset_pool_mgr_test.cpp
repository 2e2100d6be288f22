/*
 * Checks how pools hand out, take back, evict and forget copies of a template. The template comes
 * from a small bundle written to the device's data folder before each test, and its probe
 * component counts awakenings and hand-outs. Objects move between two parents, one for those in
 * use and one for hidden ones, while the pool's own list decides which is reused or evicted.
 * Time-dependent effects, such as delayed hiding and destruction, show only after the engine is
 * stepped.
 */
#include <gtest/gtest.h>

#include "framework/assets/AssetMgr.h"
#include "framework/assets/AssetPoolMgr.h"
#include "framework/assets/IPool.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "support/content_device.h"

namespace {

using engine::GameObject;
using engine::Ref;

// Put on the template so that each copy counts its own calls: Awake once in its life,
// BeforeGetObject at each hand-out.
class PoolProbe : public engine::Behaviour, public IPool {
  public:
    int handedOut = 0;
    int awakes = 0;
    void BeforeGetObject() override { ++handedOut; }
    void BeforeHideObject() override {}

  protected:
    void Awake() override { ++awakes; }
};

class AssetPoolMgrTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The bundle names its component by this string, so the type has to be registered before a
        // template is built from it.
        engine::TypeRegistry::Instance().Register<PoolProbe>("PoolProbe");
    }

    // Writes the bundle where a request for "Effect/" and "bullet" looks for it. The manifest ties
    // the asset name to b.json, which describes the object.
    void SetUp() override {
        engine::ZipWriter bundle;
        bundle.Add("manifest.json",
                   R"({"assets": [{"name": "bullet", "type": "template", "entry": "b.json"}]})");
        bundle.Add("b.json", R"({"name": "bullet", "components": [{"type": "PoolProbe"}]})");
        auto folder = device.dataFolder() / "DownLoad/AssetBundles/Effect";
        std::filesystem::create_directories(folder);
        bundle.Write(folder / "bullet.bytes");
    }

    static Ref<GameObject> Get() { return AssetPoolMgr::GetObjectInPool("Effect/", "bullet"); }

    engine::Engine engine;
    test_support::ContentDevice device;
    AssetPoolMgr& mgr = *AssetPoolMgr::Instance();
};

TEST_F(AssetPoolMgrTest, HandsOutCopiesUnderPoolAndReusesTheOldestFreeOne) {
    auto first = Get();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name(), "bullet");
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(first->parent(), mgr.m_PoolParent.get());
    auto probe = first->GetComponent<PoolProbe>();
    EXPECT_EQ(probe->handedOut, 1);
    EXPECT_EQ(probe->awakes, 1);  // awoken when handed out, not when copied
    const auto& pool = *mgr.poolDict.at("bullet");
    // The template object stays inactive, so a copy does not awake until it is activated for
    // hand-out.
    EXPECT_FALSE(pool.m_Prefab->activeSelf());

    auto second = Get();
    auto third = Get();
    // Given back in the order third, second. The next hand-out is still second, because age is the
    // place in the pool's list, not the time of return.
    AssetPoolMgr::HideObject(third);
    AssetPoolMgr::HideObject(second);
    EXPECT_FALSE(second->activeSelf());
    EXPECT_EQ(second->parent(), mgr.m_PoolHideParent.get());
    EXPECT_EQ(Get(), second);  // the oldest free one
    EXPECT_EQ(second->GetComponent<PoolProbe>()->handedOut, 2);
    EXPECT_EQ(pool.PrefabList().size(), 3u);
}

TEST_F(AssetPoolMgrTest, AFullPoolDestroysItsOldestObjectEvenInUse) {
    std::vector<Ref<GameObject>> handed;
    // A pool holds 32 objects and none of these is given back, so the 33rd request must evict the
    // first.
    for (int i = 0; i < 33; ++i) {
        handed.push_back(Get());
    }
    engine.Step(0.016);            // destruction lands at the end of the frame
    EXPECT_FALSE(handed.front());  // evicted while the game held it
    EXPECT_TRUE(handed.back());
    EXPECT_EQ(mgr.poolDict.at("bullet")->PrefabList().size(), 32u);
}

// Copies come from the pool's template object, so a pool still grows once its bundle is gone; a
// copy that cannot be made evicts nothing.
TEST_F(AssetPoolMgrTest, AfterItsBundleIsUnloadedAPoolGrowsOnlyWhileItsTemplateObjectLives) {
    engine::ScopedLogCapture capture;
    std::vector<Ref<GameObject>> handed;
    // Fills the pool to its limit, so the next request has to make a copy and evict for it.
    for (int i = 0; i < 32; ++i) {
        handed.push_back(Get());
    }
    AssetMgr::UnLoadAsset("bullet", true);
    auto& pool = *mgr.poolDict.at("bullet");

    auto grown = Get();
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->name(), "bullet");
    EXPECT_TRUE(grown->activeSelf());
    auto probe = grown->GetComponent<PoolProbe>();
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->awakes, 1);
    EXPECT_EQ(probe->handedOut, 1);
    engine.Step(0.016);
    EXPECT_FALSE(handed.front());  // evicted for the copy that was made
    // Keeps the local list equal to the pool's 32 living objects, which the loop below checks one
    // by one.
    handed.erase(handed.begin());
    handed.push_back(grown);

    // Without the template object no copy can be made; the request returns null and the pool keeps
    // all 32 objects.
    engine::DestroyImmediate(pool.m_Prefab);
    EXPECT_FALSE(Get());
    engine.Step(0.016);
    for (const auto& object : handed) {
        EXPECT_TRUE(object);
    }
    EXPECT_EQ(pool.PrefabList().size(), 32u);
    EXPECT_EQ(capture.Count("no copy of bullet"), 1u);
}

TEST_F(AssetPoolMgrTest, GivingBackByNameUnknownAndDelayed) {
    engine::ScopedLogCapture capture;
    auto object = Get();
    object->SetName("renamed");
    // The pool is looked up by the object's current name. No pool is called "renamed", so that is
    // logged, yet the object is still hidden and moved under the hide parent.
    AssetPoolMgr::HideObject(object);
    EXPECT_FALSE(object->activeSelf());
    EXPECT_EQ(object->parent(), mgr.m_PoolHideParent.get());
    EXPECT_EQ(capture.Count("no renamed pool"), 1u);

    auto later = Get();
    engine.SetTimeScale(0);
    AssetPoolMgr::HideObject(later, 1.5f);
    for (int i = 0; i < 10; ++i) {
        engine.Step(1.0);
    }
    EXPECT_TRUE(later->activeSelf());  // scaled time stands still
    engine.SetTimeScale(1);
    // The delay of 1.5 s has not moved during the ten steps at scale 0. One second at scale 1 is
    // too short, and the second one brings it to 2.0 s.
    engine.Step(1.0);
    EXPECT_TRUE(later->activeSelf());
    engine.Step(1.0);
    EXPECT_FALSE(later->activeSelf());
}

TEST_F(AssetPoolMgrTest, ClearAndHideAll) {
    auto a = Get();
    auto b = Get();
    AssetPoolMgr::HideAllPool();
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());

    // Reuses a, the oldest hidden object, so c is an object the pool knew before it was cleared.
    auto c = Get();
    AssetPoolMgr::ClearPool();
    auto fresh = Get();
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);
    EXPECT_NE(fresh, c);
    // A new "bullet" pool exists by now but does not list c, so c stays active, unlike an object
    // whose name has no pool at all.
    AssetPoolMgr::HideObject(c);  // no longer listed: nothing happens
    EXPECT_TRUE(c->activeSelf());
}

TEST_F(AssetPoolMgrTest, AMissingTemplateMakesNoPool) {
    engine::ScopedLogCapture capture;
    EXPECT_FALSE(AssetPoolMgr::GetObjectInPool("Effect/", "ghost"));
    // A failed request leaves no empty pool behind.
    EXPECT_FALSE(mgr.poolDict.contains("ghost"));
}

}  // namespace
