/*
 * Tests two kinds of singleton: a plain object constructed on first read, and components that
 * Instance finds in the running engine or creates on a new host object. The fixture gives each
 * component test its own engine and resets TestMgr's counters, which are static and would
 * otherwise carry over. The last test runs without an engine.
 */
#include <gtest/gtest.h>

#include "framework/core/Singleton.h"
#include "framework/core/SingletonMono.h"
#include "platform/engine.h"
#include "sdk/common/Singleton.h"

// Managers live outside any namespace, as the framework's do, so their hosts get bare names.
class Planner : public Singleton<Planner> {
  public:
    Planner() { ++constructed; }
    static inline int constructed = 0;
};

// A manager that records its hooks.
class TestMgr : public SingletonMono<TestMgr> {
  public:
    // True moves the manager's hierarchy to the scene that survives a scene change; SceneBoundMgr
    // returns false and goes with its scene.
    bool DontDestory() const override { return true; }
    static inline int awakes = 0;
    static inline int destroys = 0;

  protected:
    void OnAwake() override { ++awakes; }
    void BeforOnDestroy() override { ++destroys; }
};

class SceneBoundMgr : public SingletonMono<SceneBoundMgr> {
  public:
    bool DontDestory() const override { return false; }

  protected:
    void OnAwake() override {}
    void BeforOnDestroy() override {}
};

namespace SDK::Ad {
// Sits in a nested namespace so that the host's name can be checked with its qualifiers, joined by
// dots.
class SdkTestMgr : public SDK::Common::SingletonMono<SdkTestMgr> {
  public:
    bool DontDestory() const override { return true; }

  protected:
    void OnAwake() override {}
    void BeforOnDestroy() override {}
};
}  // namespace SDK::Ad

class SingletonMonoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestMgr::awakes = 0;
        TestMgr::destroys = 0;
    }
    engine::Engine engine;
};

TEST(SingletonTest, ConstructsOnFirstReadAndKeepsTheSameObject) {
    const int before = Planner::constructed;
    Planner& first = Planner::Instance();
    Planner& second = Planner::Instance();
    EXPECT_EQ(&first, &second);
    // The object lives as long as the process, so this allows for an earlier construction: when
    // the tests are repeated in one process, before is already 1 and the difference is 0.
    EXPECT_LE(Planner::constructed - before, 1);
    EXPECT_EQ(Planner::constructed, 1);
}

TEST_F(SingletonMonoTest, FindsAManagerAlreadyInTheScene) {
    auto host = engine::GameObject::Create("Placed");
    auto placed = host->AddComponent<TestMgr>();
    // Both scenes are counted because the manager's host may have moved from one to the other. The
    // sum stays the same only if Instance creates no host of its own.
    const auto rootsBefore =
        engine.activeScene().rootCount() + engine.dontDestroyOnLoadScene().rootCount();

    EXPECT_EQ(TestMgr::Instance(), placed);
    EXPECT_EQ(engine.activeScene().rootCount() + engine.dontDestroyOnLoadScene().rootCount(),
              rootsBefore);
}

TEST_F(SingletonMonoTest, CreatesANamedRootWhoseOnAwakeRanBeforeTheReadReturns) {
    auto created = TestMgr::Instance();
    ASSERT_TRUE(created);
    EXPECT_EQ(TestMgr::awakes, 1);
    EXPECT_EQ(created->gameObject().name(), "TestMgr");
    EXPECT_EQ(created->transform().parent(), nullptr);
    EXPECT_EQ(&created->gameObject().scene(), &engine.dontDestroyOnLoadScene());
    EXPECT_EQ(TestMgr::Instance(), created);
    EXPECT_EQ(TestMgr::awakes, 1);
}

TEST_F(SingletonMonoTest, NamesTheHostAfterTheFullTypeName) {
    auto created = SDK::Ad::SdkTestMgr::Instance();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->gameObject().name(), "SDK.Ad.SdkTestMgr");
}

TEST_F(SingletonMonoTest, MarksTheRootOfItsHierarchyToSurvive) {
    auto root = engine::GameObject::Create("Root");
    auto child = engine::GameObject::Create("Child", &root->transform());
    child->AddComponent<TestMgr>();
    // The manager sits on the child, yet it is the root whose scene is checked: parent and child
    // have to survive together.
    EXPECT_EQ(&root->scene(), &engine.dontDestroyOnLoadScene());

    engine.ReplaceLoadedScenes("next");
    EXPECT_TRUE(root);
    EXPECT_TRUE(TestMgr::Instance());
}

TEST_F(SingletonMonoTest, SceneBoundManagerDiesWithItsScene) {
    auto manager = SceneBoundMgr::Instance();
    ASSERT_TRUE(manager);
    engine.ReplaceLoadedScenes("next");
    EXPECT_FALSE(manager);
}

TEST_F(SingletonMonoTest, DestroyedManagerRunsItsHookOnceAndIsRecreated) {
    auto first = TestMgr::Instance();
    engine::Destroy(first->gameObject());
    engine.Step(0.1);
    EXPECT_EQ(TestMgr::destroys, 1);
    // A Ref to a destroyed object tests false, so the old handle shows that the manager is gone.
    EXPECT_FALSE(first);

    auto second = TestMgr::Instance();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(TestMgr::awakes, 2);
}

TEST_F(SingletonMonoTest, DuplicateManagersBothAwakeAndTheFirstStaysRegistered) {
    auto a = engine::GameObject::Create("A")->AddComponent<TestMgr>();
    auto b = engine::GameObject::Create("B")->AddComponent<TestMgr>();
    // A duplicate is neither destroyed nor refused its hook, but it does not replace the first as
    // the registered instance.
    EXPECT_EQ(TestMgr::awakes, 2);
    EXPECT_TRUE(b);
    EXPECT_EQ(TestMgr::Instance(), a);
}

TEST(SdkSingletonMonoTest, OutsideARunInstanceIsEmpty) {
    // Uses no fixture, since the fixture would start an engine. Without one Instance returns an
    // empty reference, so callers have to test the result.
    ASSERT_EQ(engine::Engine::TryCurrent(), nullptr);
    EXPECT_FALSE(SDK::Ad::SdkTestMgr::Instance());
}
