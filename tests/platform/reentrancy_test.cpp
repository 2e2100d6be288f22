// Lifecycle calls that change the scene graph under the frame that is running them.

#include <gtest/gtest.h>

#include <memory>

#include "platform/log.h"
#include "recorder.h"

namespace engine_test {
namespace {

using ReentrancyTest = EngineTest;

// Destroys its own object from Awake, before AddComponent returns.
class SelfDestroyingOnAwake : public engine::Behaviour {
  protected:
    // The object dies while AddComponent is still on the stack, so the component vanishes before
    // OnEnable would be due. The entry that OnEnable writes is there to be missed.
    void Awake() override { engine::DestroyImmediate(gameObject()); }
    void OnEnable() override { Journal::Add("enabled"); }
};

// Switches itself off from OnEnable.
class SwitchingOffOnEnable : public engine::Behaviour {
  protected:
    void OnEnable() override {
        Journal::Add("OnEnable");
        // SetEnabled calls OnDisable at once, nested inside this call. The component is then off
        // before its first frame, so Start gets no turn.
        SetEnabled(false);
    }
    void OnDisable() override { Journal::Add("OnDisable"); }
    void Start() override { Journal::Add("Start"); }
};

TEST_F(ReentrancyTest, AwakeAndOnEnableThatUndoTheirOwnCreation) {
    auto doomed = GameObject::Create("doomed");
    auto added = doomed->AddComponent<SelfDestroyingOnAwake>();
    EXPECT_FALSE(added);
    EXPECT_FALSE(doomed);

    auto object = GameObject::Create("flicker");
    auto flicker = object->AddComponent<SwitchingOffOnEnable>();
    engine_.Step(0.1);
    // Nothing has emptied the journal since the test began, so this exact list also shows that the
    // doomed component never logged "enabled".
    EXPECT_THAT(Journal::Take(), ElementsAre("OnEnable", "OnDisable"));
    EXPECT_FALSE(flicker->enabled());
}

// Destroys its own object the first time it is enabled.
class GoneOnEnable : public engine::Behaviour {
  protected:
    void OnEnable() override { engine::DestroyImmediate(gameObject()); }
};

// Removes itself from its object the first time it is enabled.
class RemovedOnEnable : public engine::Behaviour {
  protected:
    // Only the component goes; its object stays active and still has to enable the Recorder added
    // after this one.
    void OnEnable() override { engine::DestroyImmediate(*this); }
};

TEST_F(ReentrancyTest, ActivationReachesEverySiblingWhenOneDestroysItselfOnEnable) {
    auto parent = GameObject::Create("parent");
    // Switching the parent off first holds back Awake and OnEnable of everything added below, so
    // they all come due in the one SetActive(true) call.
    parent->SetActive(false);
    GameObject::Create("gone", &parent->transform())->AddComponent<GoneOnEnable>();
    auto next = MakeRecorded("next", &parent->transform());
    auto last = MakeRecorded("last", &parent->transform());
    auto own = GameObject::Create("own", &parent->transform());
    own->AddComponent<RemovedOnEnable>();
    own->AddComponent<Recorder>();

    parent->SetActive(true);
    EXPECT_TRUE(next.object->activeInHierarchy());
    EXPECT_TRUE(last.object->activeInHierarchy());
    // Four children were created and gone removed itself, which leaves next, last and own.
    EXPECT_EQ(parent->transform().childCount(), 3u);
    EXPECT_THAT(Journal::Take(), ElementsAre("next.Awake", "next.OnEnable", "last.Awake",
                                             "last.OnEnable", "own.Awake", "own.OnEnable"));
}

// Removes itself from its object when disabled.
class RemovedOnDisable : public Recorder {
  protected:
    void OnDisable() override {
        Recorder::OnDisable();
        engine::DestroyImmediate(*this);
    }
};

TEST_F(ReentrancyTest, ComponentRemovingItselfWhileItsObjectIsDestroyed) {
    auto object = GameObject::Create("object");
    object->AddComponent<RemovedOnDisable>();
    object->AddComponent<Recorder>();
    Journal::Take();
    engine::DestroyImmediate(object);
    // Two components give two entries of each kind. The nested request neither runs OnDestroy a
    // second time nor pulls it forward: both OnDisable calls still come before the first
    // OnDestroy.
    EXPECT_THAT(Journal::Take(), ElementsAre("object.OnDisable", "object.OnDisable",
                                             "object.OnDestroy", "object.OnDestroy"));
}

TEST_F(ReentrancyTest, StartThatDestroysItsObjectSkipsItsUpdate) {
    struct DestroyOnStart : Recorder {
        void Start() override {
            Recorder::Start();
            engine::DestroyImmediate(gameObject());
        }
    };
    auto object = GameObject::Create("short");
    object->AddComponent<DestroyOnStart>();
    auto other = MakeRecorded("other");
    Journal::Take();
    engine_.Step(0.1);
    // short has no Update entry although its Start ran in this frame, and other still gets both
    // calls.
    EXPECT_THAT(Journal::Take(), ElementsAre("short.Start", "short.OnDisable", "short.OnDestroy",
                                             "other.Start", "other.Update"));
}

TEST_F(ReentrancyTest, ReplacingScenesFromInsideUpdate) {
    auto loader = MakeRecorded("loader");
    auto later = MakeRecorded("later");
    auto survivor = MakeRecorded("survivor");
    engine::DontDestroyOnLoad(*survivor.object);
    engine_.Step(0.1);
    Journal::Take();
    loader.recorder->onUpdate = [this] {
        // Before it returns, this destroys loader, whose Update is running the lambda, and later,
        // whose Update is still due. DontDestroyOnLoad spares survivor.
        engine_.ReplaceLoadedScenes("Next");
        GameObject::Create("fresh")->AddComponent<Recorder>();
    };
    engine_.Step(0.1);
    // later gets no Update after its destruction, while survivor still gets the one it was due.
    // fresh is awake and enabled at once but waits a frame for Start and Update.
    EXPECT_THAT(
        Journal::Take(),
        ElementsAre("loader.Update", "loader.OnDisable", "loader.OnDestroy", "later.OnDisable",
                    "later.OnDestroy", "fresh.Awake", "fresh.OnEnable", "survivor.Update"));
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("fresh.Start", "survivor.Update", "fresh.Update"));
}

TEST_F(ReentrancyTest, ReplacingTheTransformInsideUpdate) {
    auto object = MakeRecorded("object");
    auto child = GameObject::Create("child", &object.object->transform());
    object.recorder->onUpdate = [target = object.object] {
        if (!target->GetComponent<engine::RectTransform>()) {
            target->AddComponent<engine::RectTransform>();
        }
    };
    engine_.Step(0.1);
    engine_.Step(0.1);
    // transform() is asked again here, so the child has to point at the transform the object has
    // now, not at the one it was first parented to.
    EXPECT_EQ(child->transform().parent(), &object.object->transform());
    EXPECT_EQ(&child->transform().root(), &object.object->transform());
}

// Destroys another object when it is itself freed, as an owned handle may.
struct DestroyOnRelease {
    Ref<GameObject> other;
    // Runs when the owning component's memory is released, which puts a DestroyImmediate in the
    // middle of the engine's own clean-up.
    ~DestroyOnRelease() { engine::DestroyImmediate(other); }
};

class Owner : public engine::Behaviour {
  public:
    std::unique_ptr<DestroyOnRelease> held;
};

TEST_F(ReentrancyTest, ComponentWhoseMemoryDestroysAnotherObjectWhenFreed) {
    auto other = MakeRecorded("other");
    auto owner = GameObject::Create("owner");
    owner->AddComponent<Owner>()->held = std::make_unique<DestroyOnRelease>(other.object);
    Journal::Take();
    engine::Destroy(owner);
    engine_.Step(0.1);
    engine_.Step(0.1);
    EXPECT_FALSE(other.object);
    // other also logs its Start before it goes, so just the two entries that matter are required,
    // in whatever order.
    EXPECT_THAT(Journal::Take(), testing::IsSupersetOf({"other.OnDisable", "other.OnDestroy"}));
}

// The code after DestroyImmediate still runs, since a routine can't be freed while it is
// executing. It ends at the next co_await, and "resumed" is never logged. self is taken by value
// so that it lives in the routine's frame.
engine::Routine DestroyOwnBehaviour(Ref<Recorder> self) {
    co_await engine::NextFrame{};
    engine::DestroyImmediate(self);
    Journal::Add("after destroying");
    co_await engine::NextFrame{};
    Journal::Add("resumed");
}

engine::Routine Forever() {
    for (;;) {
        co_await engine::NextFrame{};
    }
}

TEST_F(ReentrancyTest, RoutinesOfADestroyedComponent) {
    auto a = MakeRecorded("a");
    a.recorder->StartCoroutine(DestroyOwnBehaviour(a.recorder));
    // A routine started from OnDestroy does not outlive the component either.
    auto b = MakeRecorded("b");
    engine::Coroutine fromOnDestroy;
    b.recorder->onDestroy = [&fromOnDestroy, self = b.recorder] {
        fromOnDestroy = self->StartCoroutine(Forever());
    };
    Journal::Take();
    engine_.Step(0.1);
    // OnDestroy starts Forever while the component is going down. That routine has no end of its
    // own, so isRunning turns false only because the destruction also stops routines started this
    // late.
    engine::DestroyImmediate(b.recorder);
    EXPECT_FALSE(fromOnDestroy.isRunning());
    engine_.Step(0.1);
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(),
                ElementsAre("a.Start", "b.Start", "a.Update", "b.Update", "a.OnDisable",
                            "a.OnDestroy", "after destroying", "b.OnDisable", "b.OnDestroy"));
    EXPECT_TRUE(a.object);
}

TEST_F(ReentrancyTest, HierarchyChangesWhileAnObjectIsBeingDestroyed) {
    auto parent = MakeRecorded("parent");
    auto child = MakeRecorded("child", &parent.object->transform());
    Ref<GameObject> spawned;
    // SetParent throws, as the captured log text shows, so this lambda ends before Create and
    // spawned stays empty. Creation is tried on its own with withSpawner below.
    parent.recorder->onDestroy = [&spawned, self = parent.object, moved = child.object] {
        // Moving a dying child out, or adding a child to a dying object, is refused.
        moved->transform().SetParent(nullptr);
        spawned = GameObject::Create("spawned", &self->transform());
    };
    engine::ScopedLogCapture capture;
    Journal::Take();
    engine::DestroyImmediate(parent.object);
    EXPECT_FALSE(child.object);
    EXPECT_EQ(engine_.activeScene().rootCount(), 0u);
    // Every OnDisable in the tree precedes the first OnDestroy, and the exception from the
    // parent's callback does not keep the child from getting its own.
    EXPECT_THAT(Journal::Take(), ElementsAre("parent.OnDisable", "child.OnDisable",
                                             "parent.OnDestroy", "child.OnDestroy"));
    EXPECT_TRUE(
        capture.Contains("OnDestroy threw: Cannot move 'child' while it is being destroyed"));
    EXPECT_FALSE(spawned);

    // A live object cannot be moved under a dying one either, nor a child created there.
    auto dying = MakeRecorded("dying");
    auto bystander = GameObject::Create("bystander");
    dying.recorder->onDestroy = [self = dying.object, other = bystander] {
        other->transform().SetParent(&self->transform());
    };
    engine::DestroyImmediate(dying.object);
    EXPECT_TRUE(bystander);
    EXPECT_EQ(bystander->transform().parent(), nullptr);
    EXPECT_TRUE(
        capture.Contains("Cannot move 'bystander' under 'dying' while it is being destroyed"));

    auto withSpawner = MakeRecorded("withSpawner");
    withSpawner.recorder->onDestroy = [self = withSpawner.object] {
        GameObject::Create("spawned", &self->transform());
    };
    engine::DestroyImmediate(withSpawner.object);
    EXPECT_TRUE(
        capture.Contains("Cannot create 'spawned' under the destroyed object 'withSpawner'"));
    // bystander is the one root left, so no "spawned" object slipped in.
    EXPECT_EQ(engine_.activeScene().rootCount(), 1u);
}

// A plain TEST, because the engine's destructor is what is tested: the inner block ends its life,
// and the journal is read afterwards.
TEST(EngineTeardownTest, RunsOnDestroyAndDropsWorkInFlight) {
    {
        engine::Engine engine;
        auto a = MakeRecorded("a");
        a.recorder->StartCoroutine(Forever());
        a.recorder->onDestroy = [] {
            GameObject::Create("late")->AddComponent<Recorder>();
            engine::Engine::Current().Post([] { Journal::Add("never runs"); });
        };
        MakeRecorded("staged", &engine.stagingRoot());
        // No Step follows, so this destruction is still pending at teardown and is then carried
        // out exactly once.
        engine::Destroy(a.object);
        engine.Post([] { Journal::Add("never runs"); });
        Journal::Take();
    }
    // late is created during teardown and still gets a matching disable and destroy, but no Start,
    // as no frame runs. staged leaves no entry, and neither posted job runs.
    EXPECT_THAT(Journal::Take(), ElementsAre("a.OnDisable", "a.OnDestroy", "late.Awake",
                                             "late.OnEnable", "late.OnDisable", "late.OnDestroy"));
}

}  // namespace
}  // namespace engine_test
