/*
 * Builds small object hierarchies in a running engine, replaces the loaded scenes or destroys
 * siblings, and checks what is left, in which scene and in what order. Callbacks are observed
 * through a shared journal, so a test empties it with Journal::Take just before the action it
 * measures. Object and component handles turn false once their target is destroyed, which is how
 * survival is checked. The sibling tests keep a plain list of names as a model beside the engine's
 * own list. The last test makes its own engine, because a second one cannot exist beside the
 * first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recorder.h"

namespace engine_test {
namespace {

using testing::UnorderedElementsAre;

using SceneTest = EngineTest;

// Adds no callbacks of its own, so attaching it leaves the journal's contents alone. Each test
// that uses it puts it on a single object, so a search by this type has one possible answer.
class Marker : public engine::Behaviour {};

TEST_F(SceneTest, ReplacingScenesDestroysSceneObjectsAndKeepsSurvivors) {
    auto plain = MakeRecorded("plain");
    auto plainChild = MakeRecorded("plainChild", &plain.object->transform());
    auto keeper = MakeRecorded("keeper");
    auto keeperChild = MakeRecorded("keeperChild", &keeper.object->transform());
    keeperChild.object->AddComponent<Marker>();
    // Marking a child keeps its whole root.
    engine::DontDestroyOnLoad(*keeperChild.object);
    EXPECT_EQ(&keeper.object->scene(), &engine_.dontDestroyOnLoadScene());
    EXPECT_EQ(&keeperChild.object->scene(), &engine_.dontDestroyOnLoadScene());
    // Declared outside the callback, which fills it by reference while the scenes are being
    // replaced, so the new object can still be examined afterwards.
    Ref<GameObject> spawned;
    plain.recorder->onDestroy = [&spawned] { spawned = GameObject::Create("spawned"); };
    // One frame is run and the journal emptied here, so that the list checked next holds only what
    // the replacement causes.
    engine_.Step(0.1);
    Journal::Take();

    engine::Scene& next = engine_.ReplaceLoadedScenes("Next");
    // The two passes are separate: every object of the old scene is disabled before the first one
    // is destroyed, and a parent comes before its child in both.
    EXPECT_THAT(Journal::Take(), ElementsAre("plain.OnDisable", "plainChild.OnDisable",
                                             "plain.OnDestroy", "plainChild.OnDestroy"));
    EXPECT_FALSE(plain.object);
    EXPECT_FALSE(plainChild.recorder);
    EXPECT_TRUE(keeperChild.recorder);
    EXPECT_EQ(&engine_.activeScene(), &next);
    EXPECT_EQ(next.name(), "Next");
    // The scene of the survivors is not counted among the loaded ones, although it holds two
    // objects at this point.
    ASSERT_EQ(engine_.loadedScenes().size(), 1u);
    // What an OnDestroy creates during the change lands in the new scene.
    ASSERT_TRUE(spawned);
    EXPECT_EQ(&spawned->scene(), &next);
    EXPECT_THAT(next.GetRootGameObjects(), ElementsAre(spawned));
    // The marker sits on a survivor, so the search has to cover the survivors' scene as well as
    // the active one.
    EXPECT_EQ(engine::FindObjectOfType<Marker>(), keeperChild.object->GetComponent<Marker>());

    // The spawned object has no recorder and the plain ones are gone, so just the survivors report
    // this frame.
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("keeper.Update", "keeperChild.Update"));
    plain.recorder.Reset();
}

// Protection follows the scene an object is in, not the call that once marked its root.
// Unparenting keeps the scene, while a new parent brings its own: detached stays with the
// survivors, and returned moves to the active scene and is destroyed along with plain.
TEST_F(SceneTest, ObjectsMovedOutOfASurvivingRootSurviveAndStagedOnesAreUntouched) {
    auto keeper = GameObject::Create("keeper");
    auto detached = GameObject::Create("detached", &keeper->transform());
    auto returned = GameObject::Create("returned", &keeper->transform());
    engine::DontDestroyOnLoad(*keeper);
    detached->transform().SetParent(nullptr);
    EXPECT_EQ(&detached->scene(), &engine_.dontDestroyOnLoadScene());
    auto plain = GameObject::Create("plain");
    returned->transform().SetParent(&plain->transform());
    EXPECT_EQ(&returned->scene(), &engine_.activeScene());
    auto staged = GameObject::Create("staged", &engine_.stagingRoot());

    engine_.ReplaceLoadedScenes("Next");
    EXPECT_TRUE(keeper);
    EXPECT_TRUE(detached);
    EXPECT_FALSE(returned);
    EXPECT_TRUE(staged);
    // The staging root belongs to neither group, so the replacement leaves both the object and its
    // parent link as they were.
    EXPECT_EQ(staged->transform().parent(), &engine_.stagingRoot());
}

// Unlike DontDestroyOnLoad, which keeps the whole root, the detached form takes the object out of
// its parent first. Its own children go along, while the former parent and siblings stay behind
// and are destroyed with their scene.
TEST_F(SceneTest, AnObjectMarkedDetachedSurvivesWithoutItsParentOrSiblings) {
    auto canvas = MakeRecorded("canvas");
    canvas.object->transform().SetLocalPosition({10, 0, 0});
    auto button = MakeRecorded("button", &canvas.object->transform());
    auto video = MakeRecorded("video", &canvas.object->transform());
    video.object->transform().SetLocalPosition({1, 2, 0});
    auto screen = MakeRecorded("screen", &video.object->transform());
    auto root = MakeRecorded("root");
    auto staged = GameObject::Create("staged", &engine_.stagingRoot());
    Journal::Take();

    // The three calls cover a child, an object that is already a root, and a staged object, whose
    // parent must not change.
    engine::DontDestroyOnLoadDetached(*video.object);
    engine::DontDestroyOnLoadDetached(*root.object);
    engine::DontDestroyOnLoadDetached(*staged);
    EXPECT_THAT(Journal::Take(), IsEmpty());  // nothing switched on or off on the way
    EXPECT_EQ(video.object->parent(), nullptr);
    // The canvas at (10, 0, 0) plus the local (1, 2, 0) gives (11, 2, 0): losing the parent must
    // not move the object in the world.
    EXPECT_EQ(video.object->transform().position(), engine::Vector3(11, 2, 0));
    EXPECT_EQ(&video.object->scene(), &engine_.dontDestroyOnLoadScene());
    EXPECT_EQ(&screen.object->scene(), &engine_.dontDestroyOnLoadScene());
    EXPECT_EQ(&root.object->scene(), &engine_.dontDestroyOnLoadScene());
    EXPECT_EQ(&canvas.object->scene(), &engine_.activeScene());
    EXPECT_EQ(staged->transform().parent(), &engine_.stagingRoot());

    engine_.ReplaceLoadedScenes("Next");
    EXPECT_FALSE(canvas.object);
    EXPECT_FALSE(button.object);
    EXPECT_TRUE(video.object);
    EXPECT_TRUE(screen.object);
    EXPECT_TRUE(root.object);
    EXPECT_TRUE(staged);
}

// An object under the staging root is switched on by itself but inactive in the hierarchy. Its
// Awake is therefore held back, frames pass it by, and searches by type or name do not return it.
TEST_F(SceneTest, StagedObjectsNeitherRunNorAreFoundUntilTheyJoinAScene) {
    auto staged = MakeRecorded("staged", &engine_.stagingRoot());
    staged.object->AddComponent<Marker>();
    EXPECT_FALSE(staged.object->activeInHierarchy());
    EXPECT_TRUE(staged.object->activeSelf());
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), IsEmpty());
    EXPECT_FALSE(engine::FindObjectOfType<Marker>());
    EXPECT_FALSE(GameObject::Find("staged"));

    // Unparenting a staged object puts it in the active scene, whereas an object under a surviving
    // root keeps its scene when unparented.
    staged.object->transform().SetParent(nullptr);
    EXPECT_EQ(&staged.object->scene(), &engine_.activeScene());
    // No frame is stepped in between, so both callbacks must have run inside SetParent itself.
    EXPECT_THAT(Journal::Take(), ElementsAre("staged.Awake", "staged.OnEnable"));
    EXPECT_TRUE(engine::FindObjectOfType<Marker>());
    EXPECT_EQ(GameObject::Find("staged"), staged.object);
}

// A pattern of destruction: destroyed tells from an object's creation index and the total whether
// it goes. It is a plain function pointer, so the lambdas given to it cannot capture anything.
struct SiblingCase {
    const char* what;
    bool (*destroyed)(int index, int count);
};

// Names of the object's children, or of the scene's roots, in their order.
std::vector<std::string> Order(const engine::Transform* parent, const engine::Scene& scene) {
    std::vector<std::string> names;
    // A null parent stands for the roots, the same convention GameObject::Create follows, so the
    // tests can pass one pointer to both.
    if (parent != nullptr) {
        for (std::size_t i = 0; i < parent->childCount(); ++i) {
            names.push_back(parent->GetChild(i).gameObject().name());
        }
    } else {
        for (const auto& root : scene.GetRootGameObjects()) {
            names.push_back(root->name());
        }
    }
    return names;
}

TEST_F(SceneTest, SiblingsKeepTheirOrderAndIndicesWhileManyAreDestroyed) {
    // With 40 objects, "the first ones" leaves o35 to o39, "the last ones" leaves o0 to o4, and
    // "all but the middle" leaves o20 alone.
    constexpr int kCount = 40;
    const SiblingCase cases[] = {
        {"every other", [](int i, int) { return i % 2 == 0; }},
        {"the first ones", [](int i, int n) { return i < n - 5; }},
        {"the first half and every third", [](int i, int n) { return i < n / 2 || i % 3 == 0; }},
        {"the last ones", [](int i, int) { return i >= 5; }},
        {"all but the middle", [](int i, int n) { return i != n / 2; }},
        {"all", [](int, int) { return true; }},
    };
    for (bool asChildren : {true, false}) {
        for (const auto& each : cases) {
            const std::string label =
                std::string(each.what) + (asChildren ? " children" : " roots");
            // A new scene for each case removes the objects of the case before, which would
            // otherwise show up among the roots.
            engine_.ReplaceLoadedScenes("Siblings");
            auto parent = GameObject::Create("parent");
            engine::Transform* under = asChildren ? &parent->transform() : nullptr;
            std::vector<Ref<GameObject>> objects;
            std::vector<std::string> kept;
            // The parent object is made in both variants. Among the roots it is the first sibling
            // itself, so the expected list has to start with it.
            if (!asChildren) {
                kept.push_back("parent");
            }
            for (int i = 0; i < kCount; ++i) {
                objects.push_back(GameObject::Create("o" + std::to_string(i), under));
            }
            // The handles are indexed by creation order, which does not shift when siblings
            // disappear, so each pattern hits the objects it names.
            for (int i = 0; i < kCount; ++i) {
                if (each.destroyed(i, kCount)) {
                    engine::DestroyImmediate(objects[i]);
                } else {
                    kept.push_back("o" + std::to_string(i));
                }
            }
            EXPECT_EQ(Order(under, engine_.activeScene()), kept) << label;
            for (int i = 0; i < kCount; ++i) {
                if (objects[i]) {
                    // A survivor's expected index is its place in the model. With "every other",
                    // o3 is at 1 among children (o1, o3, ...) but at 2 among roots, where the
                    // parent comes first.
                    const auto at = std::find(kept.begin(), kept.end(), objects[i]->name());
                    EXPECT_EQ(objects[i]->transform().GetSiblingIndex(),
                              std::size_t(at - kept.begin()))
                        << label;
                }
            }
            // Moving, adding and finding after the holes.
            auto added = GameObject::Create("added", under);
            kept.push_back("added");
            added->transform().SetAsFirstSibling();
            // Repeats SetAsFirstSibling on the model: the name at the end is copied to the front,
            // then the copy at the end is dropped. This also works when "added" is the one name
            // left.
            kept.insert(kept.begin(), kept.back());
            kept.pop_back();
            EXPECT_EQ(Order(under, engine_.activeScene()), kept) << label;
            EXPECT_EQ(added->transform().GetSiblingIndex(), 0u) << label;
            if (asChildren) {
                EXPECT_EQ(GameObject::Find("parent/added"), added) << label;
            }
            // The model holds at least "added" here, even after the pattern that destroys all, so
            // back() has an element to return.
            EXPECT_EQ(GameObject::Find(kept.back()).get() != nullptr, true) << label;
        }
    }
}

// A visit that destroys siblings behind the walk and then reads the list closes the holes under
// the walk; one that puts a new sibling in front of it shifts the rest. Either way every other
// sibling is visited once, in order.
TEST_F(SceneTest, AWalkVisitsEachSiblingOnceWhileAVisitClosesHolesBehindItOrInsertsInFront) {
    // The read is what a visit does after destroying two siblings. It runs in the middle of the
    // walk, where the engine may reorder or compact the very list being walked.
    struct ReadCase {
        const char* what;
        void (*read)(engine::GameObject& visited);
    };
    const ReadCase reads[] = {
        {"its index", [](engine::GameObject& o) { (void)o.transform().GetSiblingIndex(); }},
        {"the first sibling",
         [](engine::GameObject& o) {
             // A root has no parent transform to ask for a child, so it reads its own index
             // instead.
             if (engine::Transform* parent = o.transform().parent()) {
                 (void)parent->GetChild(0);
             } else {
                 (void)o.transform().GetSiblingIndex();
             }
         }},
        {"a sibling inserted in front",
         [](engine::GameObject& o) {
             // For a root the parent is null, so the new object becomes a root too. It lands
             // behind the walk and must not be visited.
             auto front = GameObject::Create("front", o.transform().parent());
             front->transform().SetAsFirstSibling();
         }},
    };
    for (bool asChildren : {true, false}) {
        for (const auto& read : reads) {
            const std::string label =
                std::string(read.what) + (asChildren ? " children" : " roots");
            engine_.ReplaceLoadedScenes("Walk");
            auto parent = GameObject::Create("parent");
            engine::Transform* under = asChildren ? &parent->transform() : nullptr;
            std::vector<Ref<GameObject>> objects;
            for (int i = 0; i < 10; ++i) {
                objects.push_back(GameObject::Create("o" + std::to_string(i), under));
            }
            std::vector<std::string> visited;
            auto visit = [&](const GameObject& seen) {
                visited.push_back(seen.name());
                if (seen.name() == "o5") {
                    // Among the children, o5 moves from index 5 to 3 once these two holes are
                    // closed. A walk that simply went on to index 6 would find o8 there and skip
                    // o6 and o7.
                    engine::DestroyImmediate(objects[1]);
                    engine::DestroyImmediate(objects[2]);
                    read.read(*objects[5]);
                }
                return true;
            };
            if (asChildren) {
                // Both walks begin with the parent object, once as the top of the hierarchy and
                // once as the first root, so one expected list serves both.
                parent->VisitHierarchy(true, visit);
            } else {
                engine_.ForEachRoot(visit);
            }
            // o1 and o2 belong in the list, since they were visited before o5 destroyed them.
            const std::vector<std::string> expected = {"parent", "o0", "o1", "o2", "o3", "o4",
                                                       "o5",     "o6", "o7", "o8", "o9"};
            EXPECT_EQ(visited, expected) << label;
        }
    }
}

// Uses no fixture, because the fixture's engine would already be the current one and the
// constructor below would throw.
TEST(EngineLifetimeTest, OnlyOneEngineAtATimeAndTeardownRunsOnDestroy) {
    {
        engine::Engine engine;
        EXPECT_EQ(&engine::Engine::Current(), &engine);
        EXPECT_THROW(engine::Engine second, std::logic_error);
        Journal::Take();
        // The returned handles are dropped at once, yet the objects live on until the engine goes,
        // as the journal shows after the block.
        MakeRecorded("a");
        engine::DontDestroyOnLoad(*MakeRecorded("kept").object);
        Journal::Take();
    }
    // Teardown destroys ordinary and surviving objects alike. The order between them is left open,
    // so the comparison ignores it.
    EXPECT_THAT(Journal::Take(), UnorderedElementsAre("a.OnDisable", "a.OnDestroy",
                                                      "kept.OnDisable", "kept.OnDestroy"));
    // Without an engine, TryCurrent answers with null where Current throws.
    EXPECT_EQ(engine::Engine::TryCurrent(), nullptr);
    EXPECT_THROW(engine::Engine::Current(), std::logic_error);
}

}  // namespace
}  // namespace engine_test
