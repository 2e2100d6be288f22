/*
 * Pins down when lifecycle calls happen by comparing the shared journal with exact sequences. Each
 * Recorder appends "object.Call" to one static list, and Journal::Take returns and empties it, so
 * an assertion sees only what was written since the previous Take. Frames run only through
 * engine_.Step, which separates the calls made at once by AddComponent, SetActive or SetEnabled
 * from those that wait for a frame. The last two tests check lookup by path, name and type
 * instead.
 */
#include <gtest/gtest.h>

#include "recorder.h"

namespace engine_test {
namespace {

using LifecycleTest = EngineTest;

TEST_F(LifecycleTest, AddComponentAwakesAndEnablesBeforeItReturnsAndStartsNextFrame) {
    auto a = MakeRecorded("a");
    EXPECT_THAT(Journal::Take(), ElementsAre("a.Awake", "a.OnEnable"));
    auto b = MakeRecorded("b");
    Journal::Take();

    engine_.Step(0.1);
    // Starting and updating are separate passes: b starts before a gets its first Update.
    EXPECT_THAT(Journal::Take(), ElementsAre("a.Start", "b.Start", "a.Update", "b.Update"));
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("a.Update", "b.Update"));

    // No Step follows, so both calls must come from inside DestroyImmediate. The object was
    // enabled, so OnDisable precedes OnDestroy.
    engine::DestroyImmediate(a.object);
    EXPECT_THAT(Journal::Take(), ElementsAre("a.OnDisable", "a.OnDestroy"));
}

TEST_F(LifecycleTest, UpdatesRunInCreationOrderAcrossObjects) {
    auto parent = MakeRecorded("first");
    auto root = MakeRecorded("second");
    // A child of "first" but created after "second". A walk down the hierarchy would visit it
    // before "second", so the expected order tells the two schemes apart.
    auto child = MakeRecorded("third", &parent.object->transform());
    Journal::Take();
    engine_.Step(0.1);
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("first.Start", "second.Start", "third.Start",
                                             "first.Update", "second.Update", "third.Update",
                                             "first.Update", "second.Update", "third.Update"));
}

TEST_F(LifecycleTest, ComponentAddedInsideUpdateStartsAndUpdatesInTheNextFrame) {
    auto spawner = MakeRecorded("spawner");
    engine_.Step(0.1);
    Journal::Take();  // the spawner's own first frame
    Ref<GameObject> spawned;
    spawner.recorder->onUpdate = [&spawned] {
        // Update runs again in the next Step, and this check keeps it from spawning a second
        // object.
        if (!spawned) {
            spawned = GameObject::Create("spawned");
            spawned->AddComponent<Recorder>();
        }
    };
    engine_.Step(0.1);
    // Recorder writes its own entry before it calls onUpdate, so the nested Awake and OnEnable
    // follow "spawner.Update".
    EXPECT_THAT(Journal::Take(),
                ElementsAre("spawner.Update", "spawned.Awake", "spawned.OnEnable"));
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("spawned.Start", "spawner.Update", "spawned.Update"));
    // The action refers to a local variable, while engine_ belongs to the fixture and outlives
    // this body, so it is dropped first.
    spawner.recorder->onUpdate = nullptr;
}

TEST_F(LifecycleTest, InactiveObjectAwakesAtFirstActivation) {
    auto object = GameObject::Create("idle");
    // Switched off before the component is added; on an active object AddComponent would call
    // Awake at once.
    object->SetActive(false);
    object->AddComponent<Recorder>();
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), IsEmpty());

    object->SetActive(true);
    EXPECT_THAT(Journal::Take(), ElementsAre("idle.Awake", "idle.OnEnable"));
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("idle.Start", "idle.Update"));

    // Off and on again repeats only the OnDisable and OnEnable pair, not Awake.
    object->SetActive(false);
    object->SetActive(true);
    EXPECT_THAT(Journal::Take(), ElementsAre("idle.OnDisable", "idle.OnEnable"));
}

TEST_F(LifecycleTest, NeverAwokenBehaviourGetsNoOnDestroy) {
    auto object = GameObject::Create("asleep");
    object->SetActive(false);
    object->AddComponent<Recorder>();
    // OnDestroy is the counterpart of Awake, so a behaviour that never had the one does not get
    // the other.
    engine::DestroyImmediate(object);
    EXPECT_THAT(Journal::Take(), IsEmpty());
}

TEST_F(LifecycleTest, DisabledBehaviourAwakesButIsNotEnabledStartedOrUpdated) {
    auto object = GameObject::Create("off");
    object->SetActive(false);
    auto recorder = object->AddComponent<Recorder>();
    // Set while the object is still asleep, so the later activation has only Awake to deliver.
    recorder->SetEnabled(false);
    object->SetActive(true);
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("off.Awake"));
    EXPECT_FALSE(recorder->isActiveAndEnabled());

    recorder->SetEnabled(true);
    recorder->SetEnabled(true);  // no second OnEnable
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("off.OnEnable", "off.Start", "off.Update"));

    recorder->SetEnabled(false);
    // Runs a frame while disabled, which must add no Update to the entries compared below.
    engine_.Step(0.1);
    recorder->SetEnabled(true);
    engine_.Step(0.1);
    // Start runs once in a behaviour's life.
    EXPECT_THAT(Journal::Take(), ElementsAre("off.OnDisable", "off.OnEnable", "off.Update"));
}

TEST_F(LifecycleTest, DisabledBeforeItsFirstFrameStartsWhenEnabledAgain) {
    auto a = MakeRecorded("a");
    // Awake and OnEnable have already run, but Start is still due. The frame that passes while
    // disabled must not use it up.
    a.recorder->SetEnabled(false);
    engine_.Step(0.1);
    Journal::Take();
    a.recorder->SetEnabled(true);
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("a.OnEnable", "a.Start", "a.Update"));
}

TEST_F(LifecycleTest, SetActiveOnParentPropagatesToChildren) {
    auto parent = MakeRecorded("parent");
    auto child = MakeRecorded("child", &parent.object->transform());
    auto grandchild = MakeRecorded("grandchild", &child.object->transform());
    auto idleChild = MakeRecorded("idleChild", &parent.object->transform());
    // Its own flag is now off, so switching the parent off and on must write nothing for it.
    idleChild.object->SetActive(false);
    Journal::Take();

    parent.object->SetActive(false);
    EXPECT_THAT(Journal::Take(),
                ElementsAre("parent.OnDisable", "child.OnDisable", "grandchild.OnDisable"));
    EXPECT_FALSE(grandchild.object->activeInHierarchy());
    // activeSelf is the object's own flag and stays true, while activeInHierarchy also depends on
    // the ancestors.
    EXPECT_TRUE(grandchild.object->activeSelf());
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), IsEmpty());

    parent.object->SetActive(true);
    EXPECT_THAT(Journal::Take(),
                ElementsAre("parent.OnEnable", "child.OnEnable", "grandchild.OnEnable"));
    EXPECT_FALSE(idleChild.object->activeInHierarchy());

    // A child created under an inactive parent stays asleep until the parent wakes.
    parent.object->SetActive(false);
    Journal::Take();
    auto late = MakeRecorded("late", &parent.object->transform());
    EXPECT_FALSE(late.object->activeInHierarchy());
    EXPECT_THAT(Journal::Take(), IsEmpty());
    parent.object->SetActive(true);
    // Only "late" gets Awake here, as the others had theirs when they were created.
    EXPECT_THAT(Journal::Take(), ElementsAre("parent.OnEnable", "child.OnEnable",
                                             "grandchild.OnEnable", "late.Awake", "late.OnEnable"));
}

TEST_F(LifecycleTest, GetOrAddComponentReusesTheExistingOne) {
    auto object = GameObject::Create("holder");
    auto first = object->GetOrAddComponent<Recorder>();
    auto second = object->GetOrAddComponent<Recorder>();
    // The journal below confirms this: a second component would have added another Awake and
    // OnEnable.
    EXPECT_EQ(first, second);
    EXPECT_EQ(object->GetComponents<Recorder>().size(), 1u);
    EXPECT_THAT(Journal::Take(), ElementsAre("holder.Awake", "holder.OnEnable"));
}

TEST_F(LifecycleTest, FindsChildrenByNameAndPath) {
    auto root = GameObject::Create("Root");
    auto panel = GameObject::Create("Panel", &root->transform());
    auto button = GameObject::Create("Button", &panel->transform());
    auto other = GameObject::Create("Button", &root->transform());

    struct Case {
        const char* path;
        engine::GameObject* expected;
    };
    // Paths start below root, so "Root" does not find itself, and "Button" means the direct child,
    // not the one inside Panel.
    const Case cases[] = {
        {"Panel", panel.get()},     {"Panel/Button", button.get()}, {"Button", other.get()},
        {"Panel/Missing", nullptr}, {"Missing/Button", nullptr},    {"Root", nullptr},
    };
    for (const auto& c : cases) {
        engine::Transform* found = root->transform().Find(c.path);
        EXPECT_EQ(found != nullptr ? &found->gameObject() : nullptr, c.expected) << c.path;
    }

    EXPECT_EQ(GameObject::Find("Root/Panel/Button"), button);
    // A bare name also finds an object that is not a root.
    EXPECT_EQ(GameObject::Find("Panel"), panel);
    panel->SetActive(false);
    EXPECT_FALSE(GameObject::Find("Root/Panel/Button"));
    EXPECT_FALSE(GameObject::Find("Panel"));
    // Transform::Find sees inactive children too.
    EXPECT_EQ(&root->transform().Find("Panel/Button")->gameObject(), button.get());
}

class Marker : public engine::Behaviour {};

TEST_F(LifecycleTest, FindObjectOfTypeSkipsInactiveObjects) {
    // Created before the other Marker, so a search that ignored the active state could return this
    // one first.
    auto hidden = GameObject::Create("hidden");
    hidden->AddComponent<Marker>();
    hidden->SetActive(false);
    auto parent = GameObject::Create("parent");
    auto child = GameObject::Create("child", &parent->transform());
    auto marker = child->AddComponent<Marker>();

    EXPECT_EQ(engine::FindObjectOfType<Marker>(), marker);
    // The child's own flag stays on; it is skipped because its parent is inactive.
    parent->SetActive(false);
    EXPECT_FALSE(engine::FindObjectOfType<Marker>());
    hidden->SetActive(true);
    EXPECT_EQ(engine::FindObjectOfType<Marker>()->gameObject().name(), "hidden");
}

}  // namespace
}  // namespace engine_test
