/*
 * Checks engine::Instantiate when its source is a live GameObject. The fixture registers the test
 * types once, builds an original from JSON through engine::Template and copies it; the tests then
 * compare the copy with what the JSON set. Copying goes by the registered fields, so a member
 * without a registration keeps its default, and a component that can't be described makes the
 * whole copy fail. The tests cover the tree and its fields, references, lifecycle calls, refusals
 * and the engine's own component types.
 */
#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/scene/camera.h"
#include "platform/template.h"
#include "platform/ui.h"
#include "recorder.h"

namespace engine_test {
namespace {

// An asset that Linked can refer to, used to show that a copy shares assets with its original.
class Badge : public engine::Asset {
  public:
    explicit Badge(std::string name) : Asset(std::move(name)) {}
};

// Serialised fields of every kind, and what Awake saw of them.
class Linked : public engine::Behaviour {
  public:
    int count = 0;
    std::string label;
    engine::Color tint{0, 0, 0, 1};
    engine::Ref<engine::GameObject> object;
    engine::Ref<Linked> peer;
    engine::Ref<engine::Transform> place;
    std::vector<engine::Ref<engine::GameObject>> objects;
    engine::Ref<Badge> badge;
    // Has no Field entry in SetUpTestSuite, so the copy shows 0 although BuildTree puts 42 in the
    // original.
    int notSerialised = 0;
    // Has no Field entry either, so a value found here can only have been put there by Awake.
    engine::Ref<Linked> peerSeenInAwake;

  protected:
    // Captures peer at this very moment: if fields were filled in after Awake, the captured
    // reference would be null.
    void Awake() override { peerSeenInAwake = peer; }
};

// Gets no Register call, so the copy has no description to work from and must refuse it.
class NotRegistered : public engine::Behaviour {};

// Registered with a reading function only: its value can be set from JSON but not written back
// out, which a copy needs.
class ReadOnlyCustom : public engine::Behaviour {
  public:
    int value = 0;
};

// The parts of the test tree that references point at.
struct Tree {
    // Plain pointers that own nothing, valid only while the tree they were taken from exists.
    const GameObject* root;
    const GameObject* off;
    const GameObject* leaf;
    const Linked* rootLink;
    const Linked* leafLink;
};

// Finds the same places in an original and in its copy, so one expectation can serve both. The
// tree must have the shape made by BuildTree: Off as child 0, a Leaf under Panel, and a Linked on
// both root and Leaf.
Tree PartsOf(const GameObject& root) {
    const GameObject& leaf = root.transform().Find("Panel/Leaf")->gameObject();
    return {&root, &root.transform().GetChild(0).gameObject(), &leaf,
            root.GetComponent<Linked>().get(), leaf.GetComponent<Linked>().get()};
}

class ObjectCopyTest : public EngineTest {
  protected:
    // GoogleTest calls this once before the first test of the suite. The registry is reached
    // through Instance and not owned by the fixture, so the registrations serve each test's new
    // engine.
    static void SetUpTestSuite() {
        auto& registry = engine::TypeRegistry::Instance();
        // The string is the name used as "type" in the JSON below, while the C++ class name is not
        // used there.
        registry.Register<Linked>("CopyLinked")
            .Field("count", &Linked::count)
            .Field("label", &Linked::label)
            .Field("tint", &Linked::tint)
            .Field("object", &Linked::object)
            .Field("peer", &Linked::peer)
            .Field("place", &Linked::place)
            .Field("objects", &Linked::objects)
            .Field("badge", &Linked::badge);
        // Registered without fields: the type can then be copied, but the onUpdate and onDestroy
        // actions are not part of what is copied.
        registry.Register<Recorder>("CopyRecorder");
        registry.Register<ReadOnlyCustom>("CopyReadOnlyCustom")
            .Field("value", [](ReadOnlyCustom& self, const nlohmann::json& json,
                               engine::FieldContext& context) {
                // Hands the decoding to the standard int codec, so the only difference from a
                // plain Field entry is that no writer exists.
                engine::FieldCodec<int>::Read(json, self.value, context);
            });
        engine::RegisterEngineTypes();
    }

    // Turns JSON text into live objects by way of a Template. Asset names in the text go through
    // the function passed here, which knows "gold" and answers null for other names.
    Ref<GameObject> Build(const char* json) {
        engine::Template source("source", nlohmann::json::parse(json),
                                [this](std::string_view name) -> engine::Asset* {
                                    return name == "gold" ? &gold_ : nullptr;
                                });
        return engine::Instantiate(source);
    }

    // Fields that point inside the tree, at an object outside it, at an asset and at nothing.
    Ref<GameObject> BuildTree() {
        // The ids serve only to connect references inside this text. The root refers to "leaf" and
        // "off", which are declared further down, and "leaf" refers back to the root, so
        // references run in both directions.
        auto root = Build(R"({
          "name": "Root", "layer": 3,
          "transform": {"localPosition": [1, 2, 3], "localScale": [2, 2, 2]},
          "components": [{"type": "CopyLinked", "id": "rootLink", "fields": {
              "count": 7, "label": "seven", "tint": [0.5, 0.25, 1, 1],
              "object": {"ref": "leaf"}, "peer": {"ref": "leafLink"}, "place": {"ref": "leaf"},
              "objects": [{"ref": "leaf"}, {"ref": "off"}, null], "badge": {"asset": "gold"}}}],
          "children": [
            {"name": "Off", "id": "off", "active": false, "layer": 5},
            {"name": "Panel", "transform": {"kind": "rect", "anchorMin": [0, 0],
                                            "anchorMax": [1, 1], "pivot": [0, 1],
                                            "sizeDelta": [-20, 40]},
             "children": [{"name": "Leaf", "id": "leaf", "components": [
                 {"type": "CopyLinked", "id": "leafLink", "enabled": false,
                  "fields": {"peer": {"ref": "rootLink"}}}]}]}]})");
        // Set by hand because outside_ is not part of the JSON tree and has no id there.
        PartsOf(*root).leaf->GetComponent<Linked>()->object = outside_;
        // Any value other than the default 0 would do; it makes an unwanted copy of the member
        // visible.
        root->GetComponent<Linked>()->notSerialised = 42;
        return root;
    }

    // Adds the staging root's direct children to the objects reached from the engine's roots.
    // Comparing the count before and after a failed copy shows whether a partly built tree was
    // left in either place.
    std::size_t ObjectsAnywhere() const {
        std::size_t count = engine_.stagingRoot().childCount();
        engine_.ForEachRoot([&](const GameObject& root) {
            root.VisitHierarchy(true, [&](const GameObject&) {
                ++count;
                return true;
            });
            return true;
        });
        return count;
    }

    Badge gold_{"gold"};
    // The base class, and engine_ with it, is constructed before this member, so the engine exists
    // when the object is created.
    Ref<GameObject> outside_ = GameObject::Create("Outside");
};

TEST_F(ObjectCopyTest, CopiesTheTreeItsFlagsPlacementsAndSerialisedFields) {
    auto original = BuildTree();
    auto parent = GameObject::Create("Parent");
    auto copy = engine::Instantiate(*original, &parent->transform());

    ASSERT_TRUE(copy);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->transform().parent(), &parent->transform());
    EXPECT_EQ(copy->name(), "Root");
    EXPECT_EQ(copy->layer(), 3);
    // The local values are carried over unchanged, although the copy sits under a different
    // parent.
    EXPECT_EQ(copy->transform().localPosition(), engine::Vector3(1, 2, 3));
    EXPECT_EQ(copy->transform().localScale(), engine::Vector3(2, 2, 2));
    ASSERT_EQ(copy->transform().childCount(), 2u);
    const Tree parts = PartsOf(*copy);
    EXPECT_EQ(parts.off->name(), "Off");
    EXPECT_FALSE(parts.off->activeSelf());
    EXPECT_EQ(parts.off->layer(), 5);
    // The cast succeeds only if the copy got a RectTransform too; a plain Transform would have
    // lost the anchors, pivot and size.
    auto* panel = dynamic_cast<engine::RectTransform*>(&copy->transform().GetChild(1));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->anchorMin(), engine::Vector2(0, 0));
    EXPECT_EQ(panel->anchorMax(), engine::Vector2(1, 1));
    EXPECT_EQ(panel->pivot(), engine::Vector2(0, 1));
    EXPECT_EQ(panel->sizeDelta(), engine::Vector2(-20, 40));

    EXPECT_EQ(parts.rootLink->count, 7);
    EXPECT_EQ(parts.rootLink->label, "seven");
    // The extra parentheses keep the macro from taking the commas inside the braces as argument
    // separators.
    EXPECT_EQ(parts.rootLink->tint, (engine::Color{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(parts.rootLink->notSerialised, 0);
    EXPECT_TRUE(parts.rootLink->enabled());
    // A component's enabled flag is separate from its fields and has to be carried over as well.
    EXPECT_FALSE(parts.leafLink->enabled());
}

// Both functions receive the same tree, so one row states the rule for the original and the copy
// alike.
struct ReferenceCase {
    const char* what;
    std::function<const engine::Object*(const Tree&)> read;
    // Where the reference should point, for the tree it is read from.
    std::function<const engine::Object*(const Tree&)> expected;
};

// For a reference inside the tree, the expected target is looked up in the tree being checked: the
// copy's rootLink->object must be the copy's own Leaf, not the original's. The last two rows
// ignore the tree and expect the same outside object and asset in both.
TEST_F(ObjectCopyTest, ReferencesIntoTheTreeFollowTheCopyAndOthersStay) {
    auto original = BuildTree();
    auto copy = engine::Instantiate(*original);
    const engine::Object* outside = outside_.get();
    const engine::Object* gold = &gold_;
    const ReferenceCase cases[] = {
        {"object in the tree", [](const Tree& t) { return t.rootLink->object.get(); },
         [](const Tree& t) { return t.leaf; }},
        {"component in the tree", [](const Tree& t) { return t.rootLink->peer.get(); },
         [](const Tree& t) { return t.leafLink; }},
        {"transform in the tree", [](const Tree& t) { return t.rootLink->place.get(); },
         [](const Tree& t) { return &t.leaf->transform(); }},
        {"list element in the tree", [](const Tree& t) { return t.rootLink->objects.at(0).get(); },
         [](const Tree& t) { return t.leaf; }},
        {"list element switched off", [](const Tree& t) { return t.rootLink->objects.at(1).get(); },
         [](const Tree& t) { return t.off; }},
        {"absent list element", [](const Tree& t) { return t.rootLink->objects.at(2).get(); },
         [](const Tree&) { return nullptr; }},
        {"back up to the root", [](const Tree& t) { return t.leafLink->peer.get(); },
         [](const Tree& t) { return t.rootLink; }},
        {"object outside the tree", [](const Tree& t) { return t.leafLink->object.get(); },
         [outside](const Tree&) { return outside; }},
        {"asset", [](const Tree& t) { return t.rootLink->badge.get(); },
         [gold](const Tree&) { return gold; }},
    };
    // The original is checked too, since copying must not redirect its references to the new tree.
    for (const auto& [name, tree] :
         {std::pair{"original", PartsOf(*original)}, std::pair{"copy", PartsOf(*copy)}}) {
        for (const ReferenceCase& reference : cases) {
            EXPECT_EQ(reference.read(tree), reference.expected(tree))
                << reference.what << " in the " << name;
        }
    }
    // Awake ran after every field of the tree was set.
    EXPECT_EQ(PartsOf(*copy).rootLink->peerSeenInAwake.get(), PartsOf(*copy).leafLink);
}

struct LifecycleCase {
    const char* what;
    bool originalActive;
    bool parentActive;
    // The journal expected right after Instantiate. An empty list means the copy is still asleep,
    // and the test uses that below to choose what the first frame should show.
    std::vector<std::string> onCopy;
};

TEST_F(ObjectCopyTest, TheCopyRunsItsLifecycleAsAnInstantiatedTemplateDoes) {
    const LifecycleCase cases[] = {
        {"active", true, true, {"R.Awake", "R.OnEnable", "C.Awake", "C.OnEnable"}},
        {"switched off", false, true, {}},
        {"under a switched-off parent", true, false, {}},
    };
    for (const LifecycleCase& lifecycle : cases) {
        SCOPED_TRACE(lifecycle.what);
        auto original = MakeRecorded("R");
        MakeRecorded("C", &original.object->transform());
        // Switching the original off writes OnDisable entries, which the Take below discards along
        // with those from its creation.
        original.object->SetActive(lifecycle.originalActive);
        auto parent = GameObject::Create("Parent");
        parent->SetActive(lifecycle.parentActive);
        Journal::Take();

        auto copy = engine::Instantiate(*original.object, &parent->transform());
        EXPECT_EQ(Journal::Take(), lifecycle.onCopy);
        // The original has had no frame yet, so its Start is still due. It shares the names R and
        // C with the copy, and its entries would be mistaken for the copy's in the Step below.
        engine::DestroyImmediate(original.object);
        Journal::Take();
        // Turns on whichever of the two was off. Where both were already on, these calls must add
        // nothing to the journal.
        copy->SetActive(true);
        parent->SetActive(true);
        engine_.Step(0.1);
        // A copy that slept gets Awake and OnEnable only now, object by object, before either
        // Start.
        if (lifecycle.onCopy.empty()) {
            EXPECT_THAT(Journal::Take(),
                        ElementsAre("R.Awake", "R.OnEnable", "C.Awake", "C.OnEnable", "R.Start",
                                    "C.Start", "R.Update", "C.Update"));
        } else {
            EXPECT_THAT(Journal::Take(), ElementsAre("R.Start", "C.Start", "R.Update", "C.Update"));
        }
        // The copy hangs under this parent and goes with it, so it can't write entries during the
        // next case.
        engine::DestroyImmediate(parent);
        Journal::Take();
    }
}

// The spoil action adds the component that makes a tree uncopyable, and mentions is text the error
// message must contain, so that the message names the cause.
struct UncopyableCase {
    const char* what;
    std::function<void(GameObject&)> spoil;
    const char* mentions;
};

TEST_F(ObjectCopyTest, AnUncopyableTreeIsRefusedAndNothingOfItIsLeftOrRun) {
    const UncopyableCase cases[] = {
        {"unregistered component type",
         [](GameObject& child) { child.AddComponent<NotRegistered>(); }, "NotRegistered"},
        {"field read by custom code only",
         [](GameObject& child) { child.AddComponent<ReadOnlyCustom>(); }, "'value'"},
    };
    for (const UncopyableCase& uncopyable : cases) {
        SCOPED_TRACE(uncopyable.what);
        auto original = MakeRecorded("R");
        // The spoiled component goes on the child, while the root alone could be copied. The
        // failure therefore comes from deeper in the tree, and the copy has to be dropped as a
        // whole.
        auto child = MakeRecorded("C", &original.object->transform());
        uncopyable.spoil(*child.object);
        const std::size_t before = ObjectsAnywhere();
        Journal::Take();
        try {
            engine::Instantiate(*original.object);
            // Reached only if Instantiate did not throw.
            ADD_FAILURE() << "the copy was made";
        } catch (const engine::TemplateError& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(uncopyable.mentions));
        }
        EXPECT_EQ(ObjectsAnywhere(), before);
        // Both objects carry a Recorder, so a partial copy that woke up before the failure would
        // show here.
        EXPECT_THAT(Journal::Take(), IsEmpty());
        engine::DestroyImmediate(original.object);
        Journal::Take();
    }

    // A parent destroyed earlier in the frame is still in memory, and refused.
    auto original = GameObject::Create("Plain");
    engine::Transform* gone = &GameObject::Create("Gone")->transform();
    engine::DestroyImmediate(gone->gameObject());
    const std::size_t before = ObjectsAnywhere();
    // A destroyed parent is reported with a different exception from that for an uncopyable tree,
    // and again no object may be left behind.
    EXPECT_THROW(engine::Instantiate(*original, gone), engine::MissingReferenceError);
    EXPECT_EQ(ObjectsAnywhere(), before);
}

// The component is JSON text for a single entry of a "components" list, and check looks at the
// copy alone.
struct EngineTypeCase {
    const char* component;
    std::function<void(const GameObject& copy)> check;
};

TEST_F(ObjectCopyTest, EngineTypesCarryTheirFieldsIntoTheCopy) {
    const EngineTypeCase cases[] = {
        {R"({"type": "CanvasScaler", "fields": {"uiScaleMode": 1,
             "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5}})",
         [](const GameObject& copy) {
             auto scaler = copy.GetComponent<engine::CanvasScaler>();
             EXPECT_EQ(scaler->referenceResolution(), engine::Vector2(1080, 1920));
             EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight(), 0.5f);
         }},
        {R"({"type": "Image", "fields": {"fillAmount": 0.25, "color": [1, 0, 0]}})",
         [](const GameObject& copy) {
             auto image = copy.GetComponent<engine::Image>();
             EXPECT_FLOAT_EQ(image->fillAmount(), 0.25f);
             // The JSON gives three numbers, and the missing alpha becomes 1.
             EXPECT_EQ(image->m_color, (engine::Color{1, 0, 0, 1}));
         }},
        {R"({"type": "Text", "fields": {"text": "hi", "alignment": 4, "fontSize": 30}})",
         [](const GameObject& copy) {
             auto text = copy.GetComponent<engine::Text>();
             EXPECT_EQ(text->text(), "hi");
             // The number 4 in the JSON stands for this enumerator.
             EXPECT_EQ(text->alignment(), engine::TextAnchor::MiddleCenter);
             EXPECT_EQ(text->m_fontSize, 30);
         }},
        {R"({"type": "GridLayoutGroup", "fields": {"padding": [1, 2, 3, 4],
             "constraintCount": 3}})",
         [](const GameObject& copy) {
             auto grid = copy.GetComponent<engine::GridLayoutGroup>();
             // The list starts with left and ends with bottom, so [1, 2, 3, 4] gives left 1 and
             // bottom 4.
             EXPECT_EQ(grid->padding().left, 1);
             EXPECT_EQ(grid->padding().bottom, 4);
             EXPECT_EQ(grid->constraintCount(), 3);
         }},
        {R"({"type": "Camera", "fields": {"pixelSize": [640, 480], "orthographic": true}})",
         [](const GameObject& copy) {
             auto camera = copy.GetComponent<engine::Camera>();
             // One JSON field, pixelSize, supplies both the width and the height.
             EXPECT_EQ(camera->pixelWidth(), 640);
             EXPECT_EQ(camera->pixelHeight(), 480);
             EXPECT_TRUE(camera->orthographic);
         }},
        {R"({"type": "InputField", "fields": {"textComponent": {"ref": "label"},
             "characterLimit": 5}})",
         [](const GameObject& copy) {
             auto field = copy.GetComponent<engine::InputField>();
             // The expected Text is looked up under the copy, so a reference still pointing at the
             // original's Label would fail.
             EXPECT_EQ(field->textComponent(),
                       copy.transform().Find("Label")->gameObject().GetComponent<engine::Text>());
             EXPECT_EQ(field->characterLimit(), 5);
         }},
        {R"({"type": "AudioSource", "fields": {"loop": true, "volume": 0.5,
             "playOnAwake": false}})",
         [](const GameObject& copy) {
             auto source = copy.GetComponent<engine::AudioSource>();
             EXPECT_TRUE(source->loop);
             EXPECT_FLOAT_EQ(source->volume, 0.5f);
             EXPECT_FALSE(source->playOnAwake);
         }},
    };
    for (const EngineTypeCase& type : cases) {
        SCOPED_TRACE(type.component);
        // Puts the component's JSON into a complete object. The Label child is there in each case,
        // though only InputField refers to it.
        const std::string json = std::string(R"({"name": "Host", "components": [)") +
                                 type.component +
                                 R"(], "children": [{"name": "Label", "id": "label",
                                     "components": [{"type": "Text"}]}]})";
        auto original = Build(json.c_str());
        auto copy = engine::Instantiate(*original);
        type.check(*copy);
        engine::DestroyImmediate(original);
        engine::DestroyImmediate(copy);
    }
}

}  // namespace
}  // namespace engine_test
