/*
 * These tests turn JSON descriptions into live object trees and check the result, the order of the
 * steps and the failures. Component types must be in the type registry before a template that
 * names them is used, so the base fixture registers them first. Parsing gives a template,
 * instantiating builds its objects, fills fields and references, and only then lets Awake run.
 * Scene loading puts registered descriptions through the same format, at once or over frames.
 * Failed builds are checked for leftovers through the staging root, the object count and a shared
 * count of Awake calls.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/template.h"
#include "platform/template/json_depth.h"
#include "support/nested_json.h"

namespace {

// A component with one field of each kind the templates set: numbers, text, a vector, a list, and
// references to an object and to a component. Awake copies what it finds, so a test can tell
// whether the fields were filled before it ran.
class Mover : public engine::Behaviour {
  public:
    float speed = 0;
    int lives = 0;
    std::string label;
    engine::Vector3 direction{0, 0, 0};
    engine::Ref<engine::GameObject> target;
    engine::Ref<class Marker> marker;
    std::vector<int> steps;
    // Starts at -1, a value no template here sets, so an Awake that never ran differs from one
    // that saw the default speed of 0.
    float speedSeenInAwake = -1;
    bool targetSeenInAwake = false;

  protected:
    void Awake() override {
        speedSeenInAwake = speed;
        targetSeenInAwake = static_cast<bool>(target);
        ++awakes;
    }

  public:
    // Shared by all instances, because a failed build leaves no instance to ask. SetUp puts it
    // back to zero before each test.
    static inline int awakes = 0;
};

// Has no fields; it serves as the target of component references.
class Marker : public engine::Behaviour {};

// A named asset for the resolver test to hand out.
class Icon : public engine::Asset {
  public:
    explicit Icon(std::string name) : Asset(std::move(name)) {}
};

class Decorated : public engine::Behaviour {
  public:
    engine::Ref<Icon> icon;
};

// Base fixture for the template and scene tests. Each test gets its own engine, while the registry
// is reached through a single instance and keeps its types from test to test.
class TemplateTest : public ::testing::Test {
  protected:
    // Runs before the first test of a suite, when no engine member exists yet. The derived
    // fixtures inherit it, so it runs again for their suites, and registering the same names
    // repeatedly must work.
    static void SetUpTestSuite() {
        auto& registry = engine::TypeRegistry::Instance();
        registry.Register<Mover>("Mover")
            .Field("speed", &Mover::speed)
            .Field("lives", &Mover::lives)
            .Field("label", &Mover::label)
            .Field("direction", &Mover::direction)
            .Field("target", &Mover::target)
            .Field("marker", &Mover::marker)
            .Field("steps", &Mover::steps);
        registry.Register<Marker>("Marker");
        registry.Register<Decorated>("Decorated").Field("icon", &Decorated::icon);
    }
    void SetUp() override { Mover::awakes = 0; }

    // Adds up the objects visited under every root. Callers compare the count before and after a
    // failed build, so a leftover object shows as a difference.
    std::size_t ObjectsInScene() const {
        std::size_t count = 0;
        engine.ForEachRoot([&](const engine::GameObject& root) {
            root.VisitHierarchy(true, [&](const engine::GameObject&) {
                ++count;
                return true;
            });
            return true;
        });
        return count;
    }

    engine::Engine engine;
};

// Both references use the id "later", which is defined further down, so they can't be resolved in
// reading order. The same id fills an object field and a component field: "target" gets the object
// itself and "marker" gets the Marker found on it.
const char* kPanel = R"({
  "name": "Panel", "id": "panel",
  "transform": {"kind": "rect", "sizeDelta": [200, 100], "localPosition": [1, 2, 3]},
  "components": [
    {"type": "Mover", "fields": {"speed": 2.5, "lives": 3, "label": "hero", "direction": [0, 1, 0],
                                 "target": {"ref": "later"}, "marker": {"ref": "later"}, "steps": [1, 2, 3]}}
  ],
  "children": [
    {"name": "Child", "active": false, "children": [{"name": "Later", "id": "later",
      "components": [{"type": "Marker", "id": "mark"}]}]}
  ]
})";

}  // namespace

TEST_F(TemplateTest, BuildsTheTreeWithFieldsAndReferencesBeforeAwake) {
    auto source = engine::Template::Parse("panel", kPanel);
    auto root = engine::GameObject::Create("Canvas");
    auto panel = engine::Instantiate(*source, &root->transform());

    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->name(), "Panel");
    EXPECT_EQ(panel->transform().parent(), &root->transform());
    // "kind": "rect" in the description must give the derived transform type, otherwise sizeDelta
    // would have nowhere to go.
    auto* rect = dynamic_cast<engine::RectTransform*>(&panel->transform());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->sizeDelta(), engine::Vector2(200, 100));
    EXPECT_EQ(rect->localPosition(), engine::Vector3(1, 2, 3));

    auto mover = panel->GetComponent<Mover>();
    ASSERT_TRUE(mover);
    EXPECT_FLOAT_EQ(mover->speed, 2.5f);
    EXPECT_EQ(mover->lives, 3);
    EXPECT_EQ(mover->label, "hero");
    EXPECT_EQ(mover->direction, engine::Vector3(0, 1, 0));
    EXPECT_EQ(mover->steps, (std::vector<int>{1, 2, 3}));
    engine::Transform* later = panel->transform().Find("Child/Later");
    ASSERT_NE(later, nullptr);
    // The path leads through the inactive child, so references must resolve into inactive parts of
    // the tree too.
    EXPECT_EQ(mover->target, &later->gameObject());
    EXPECT_EQ(mover->marker, later->gameObject().GetComponent<Marker>());
    // Fields are set before the lifecycle runs.
    EXPECT_FLOAT_EQ(mover->speedSeenInAwake, 2.5f);
    EXPECT_TRUE(mover->targetSeenInAwake);
    // The inactive child keeps its flag.
    EXPECT_FALSE(later->gameObject().activeInHierarchy());
}

TEST_F(TemplateTest, ResolvesAssetsByName) {
    Icon icon("star");
    // The third argument maps asset names to assets and gives null for a name it doesn't know. The
    // icon is a local declared first, so it outlives the template and the resolver's captured
    // reference.
    auto source = engine::Template::Parse(
        "decorated",
        R"({"name": "D", "components": [{"type": "Decorated", "fields": {"icon": {"asset": "star"}}}]})",
        [&](std::string_view name) -> engine::Asset* { return name == "star" ? &icon : nullptr; });
    auto built = engine::Instantiate(*source);
    auto decorated = built->GetComponent<Decorated>();
    EXPECT_EQ(decorated->icon, &icon);
    icon.Release();
    // A released asset makes the references to it test false, although the C++ object is still in
    // scope.
    EXPECT_FALSE(decorated->icon);
}

TEST_F(TemplateTest, PositionedInstantiateSetsTheWorldPlacement) {
    auto source = engine::Template::Parse("m", R"({"name": "M"})");
    auto parent = engine::GameObject::Create("Parent");
    parent->transform().SetLocalPosition({10, 0, 0});
    // The position given is in world space even though a parent is passed. With the parent at x =
    // 10 and a wanted world x of 1, the local x must be 1 - 10 = -9.
    auto built = engine::Instantiate(*source, &parent->transform(), {1, 2, 3},
                                     engine::Quaternion(1, 0, 0, 0));
    EXPECT_NEAR(built->transform().position().x, 1, 1e-5);
    EXPECT_NEAR(built->transform().localPosition().x, -9, 1e-5);
}

TEST_F(TemplateTest, AParentDestroyedEarlierInTheFrameIsRefusedAndNothingIsLeft) {
    auto source =
        engine::Template::Parse("m", R"({"name": "M", "components": [{"type": "Mover"}]})");
    engine::Transform* gone = &engine::GameObject::Create("Gone")->transform();
    // No Step runs between this and the Instantiate call, so the destruction and the use of the
    // pointer fall in the same frame.
    engine::DestroyImmediate(gone->gameObject());
    EXPECT_THROW(engine::Instantiate(*source, gone), engine::MissingReferenceError);
    // The template is valid and has a Mover, so an empty staging root and no Awake show that the
    // refusal left no part of the tree behind.
    EXPECT_EQ(engine.stagingRoot().childCount(), 0u);
    EXPECT_EQ(Mover::awakes, 0);
}

// One faulty description. "what" labels it in the failure text, and "mentions" is a piece of text
// that the error message must contain.
struct BadTemplate {
    const char* what;
    const char* json;
    const char* mentions;
};

// Takes the registered types and the counters from TemplateTest and adds a BadTemplate parameter.
class TemplateErrorTest : public TemplateTest, public ::testing::WithParamInterface<BadTemplate> {};

TEST_P(TemplateErrorTest, NamesTheProblemAndLeavesNothingBehind) {
    const BadTemplate& bad = GetParam();
    // Taken before parsing, so the comparison at the end covers both the parse and the build.
    const std::size_t before = ObjectsInScene();
    try {
        // Parse and Instantiate share the try block because a fault may show in either; the test
        // doesn't fix which one reports it.
        auto source = engine::Template::Parse("broken", bad.json);
        engine::Instantiate(*source);
        // FAIL returns from the test, so the leftover checks below run only after an error was
        // thrown and caught.
        FAIL() << "expected a TemplateError for " << bad.what;
    } catch (const engine::TemplateError& error) {
        const std::string message = error.what();
        // The message must name the template as well as the problem, since a game may load many.
        EXPECT_NE(message.find("broken"), std::string::npos) << message;
        EXPECT_NE(message.find(bad.mentions), std::string::npos) << message;
    }
    EXPECT_EQ(ObjectsInScene(), before);
    EXPECT_EQ(engine.stagingRoot().childCount(), 0u);
    // The "error deep in a child" case has a valid Mover on its root. A count of zero there shows
    // that no Awake runs until the whole tree has been built without error.
    EXPECT_EQ(Mover::awakes, 0);
}

// Each case breaks one rule, and its last string is the detail the message has to give. For
// example, 99999999999 doesn't fit a 32-bit int and must be refused, not cut down. The two-number
// "direction" lies three objects down, so its message must carry the path A/B/C. The "marker"
// reference finds an object that has no Marker on it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateErrorTest,
    ::testing::Values(
        BadTemplate{"not json", "{", "not valid JSON"},
        BadTemplate{"unknown type", R"({"name": "A", "components": [{"type": "Nope"}]})", "Nope"},
        BadTemplate{"unknown field",
                    R"({"name": "A", "components": [{"type": "Mover", "fields": {"sped": 1}}]})",
                    "sped"},
        BadTemplate{
            "bad value",
            R"({"name": "A", "components": [{"type": "Mover", "fields": {"lives": "three"}}]})",
            "lives"},
        BadTemplate{
            "integer out of range",
            R"({"name": "A", "components": [{"type": "Mover", "fields": {"lives": 99999999999}}]})",
            "out of range"},
        BadTemplate{
            "dangling reference",
            R"({"name": "A", "components": [{"type": "Mover", "fields": {"target": {"ref": "ghost"}}}]})",
            "ghost"},
        BadTemplate{
            "reference to the wrong kind",
            R"({"name": "A", "id": "a", "components": [{"type": "Mover", "fields": {"marker": {"ref": "a"}}}]})",
            "marker"},
        BadTemplate{
            "error deep in a child",
            R"({"name": "A", "components": [{"type": "Mover"}], "children": [{"name": "B", "children": [
                        {"name": "C", "components": [{"type": "Mover", "fields": {"direction": [1, 2]}}]}]}]})",
            "A/B/C"},
        BadTemplate{"duplicate id",
                    R"({"name": "A", "id": "x", "children": [{"name": "B", "id": "x"}]})",
                    "duplicate id"},
        BadTemplate{"unknown key", R"({"name": "A", "colour": 1})", "colour"},
        BadTemplate{"rect field on a plain transform",
                    R"({"name": "A", "transform": {"pivot": [0, 0]}})", "pivot"},
        BadTemplate{"missing name", R"({"children": []})", "name"}));

// The builder walks a template recursively, so a deep one is refused at parse time; real depths
// still build.
TEST_F(TemplateTest, TemplatesNestedTooDeepAreRefusedWhenParsed) {
    // The deepest tree allowed: each generation is an object and its "children" array.
    const std::size_t deepest = (engine::kMostJsonNesting - 1) / 2;
    auto allowed = engine::Template::Parse("allowed", test_support::NestedNode(deepest));
    // Building the deepest allowed tree shows that the parser's limit lies within what the
    // recursive builder can handle. Raising the limit makes this recursion deeper.
    auto built = engine::Instantiate(*allowed);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->transform().childCount(), 1u);
    engine::DestroyImmediate(built);
    // One generation more crosses the limit, so this and the build above pin the boundary from
    // both sides.
    EXPECT_THROW(engine::Template::Parse("over", test_support::NestedNode(deepest + 1)),
                 engine::TemplateError);
    // A depth this far over must still end in an ordinary TemplateError that gives the depth as
    // its reason, instead of using up the stack.
    try {
        engine::Template::Parse("deep", test_support::NestedNode(100000));
        ADD_FAILURE() << "parsed";
    } catch (const engine::TemplateError& error) {
        EXPECT_NE(std::string(error.what()).find("levels deep"), std::string::npos) << error.what();
    }
}

// Registers one good and one faulty scene around each test. The faulty one is accepted at
// registration, so its unknown type comes to light only when it is loaded.
class SceneLoadTest : public TemplateTest {
  protected:
    void SetUp() override {
        // The override hides the base version, which resets the Awake count that the async test
        // relies on.
        TemplateTest::SetUp();
        // The third root is named "Sky" but has the id "ground", while the first is named "Ground"
        // and has no id. A lookup by name instead of id would therefore pick the wrong object. The
        // reference also crosses from one root to a later one.
        engine::SceneManager::RegisterScene("world",
                                            nlohmann::json::parse(R"({"roots": [{"name": "Ground"},
                {"name": "Player", "components": [{"type": "Mover", "fields": {"target": {"ref": "ground"}}}]},
                {"name": "Sky", "id": "ground"}]})"));
        engine::SceneManager::RegisterScene(
            "broken", nlohmann::json::parse(
                          R"({"roots": [{"name": "A", "components": [{"type": "Nope"}]}]})"));
    }
    void TearDown() override {
        // Scenes are registered through static calls, not on the fixture's engine, so they are
        // taken out again for the tests that follow.
        engine::SceneManager::UnregisterScene("world");
        engine::SceneManager::UnregisterScene("broken");
    }
};

TEST_F(SceneLoadTest, LoadAtOnceReplacesTheSceneAndKeepsSurvivors) {
    auto old = engine::GameObject::Create("Old");
    auto survivor = engine::GameObject::Create("Survivor");
    // Without this call the survivor would go the way of "Old" when the scene is replaced.
    engine::DontDestroyOnLoad(*survivor);

    engine::Scene& scene = engine::SceneManager::LoadScene("world");
    EXPECT_EQ(scene.name(), "world");
    EXPECT_EQ(&engine::SceneManager::GetActiveScene(), &scene);
    // Only the three described roots count; the survivor lives on but is not a root of the new
    // scene.
    EXPECT_EQ(scene.rootCount(), 3u);
    EXPECT_FALSE(old);
    EXPECT_TRUE(survivor);
    auto player = engine::GameObject::Find("Player");
    ASSERT_TRUE(player);
    // The target is "Sky", the owner of the id, and not the root named "Ground".
    EXPECT_EQ(player->GetComponent<Mover>()->target, engine::GameObject::Find("Sky"));
}

TEST_F(SceneLoadTest, FailedLoadLeavesTheLoadedScenes) {
    auto old = engine::GameObject::Create("Old");
    // A faulty description and a name that was never registered raise different errors. Both must
    // come before the old scene is touched, or the caller would be left with no scene.
    EXPECT_THROW(engine::SceneManager::LoadScene("broken"), engine::TemplateError);
    EXPECT_THROW(engine::SceneManager::LoadScene("missing"), std::invalid_argument);
    EXPECT_TRUE(old);
    EXPECT_EQ(engine.stagingRoot().childCount(), 0u);
}

TEST_F(SceneLoadTest, AsyncLoadHoldsAtNinetyPercentUntilReleased) {
    auto old = engine::GameObject::Create("Old");
    auto load = engine::SceneManager::LoadSceneAsync("world");
    // Has to be set before the first Step. With activation allowed, a Step can finish the load and
    // swap the scenes.
    load->SetAllowSceneActivation(false);
    EXPECT_FLOAT_EQ(load->progress(), 0.0f);

    // Several frames show that the load really waits at 0.9. Meanwhile the old scene stays, the
    // new objects can't be found, and no Awake has run.
    for (int frame = 0; frame < 5; ++frame) {
        engine.Step(0.1);
        EXPECT_FLOAT_EQ(load->progress(), 0.9f);
        EXPECT_FALSE(load->isDone());
        EXPECT_TRUE(old);
        EXPECT_FALSE(engine::GameObject::Find("Player"));
        EXPECT_EQ(Mover::awakes, 0);
    }
    load->SetAllowSceneActivation(true);
    // One Step after the release does the whole switch: the old object goes, the new ones can be
    // found, and Awake runs once for the scene's single Mover.
    engine.Step(0.1);
    EXPECT_TRUE(load->isDone());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_FALSE(old);
    EXPECT_TRUE(engine::GameObject::Find("Player"));
    EXPECT_EQ(Mover::awakes, 1);
}

TEST_F(SceneLoadTest, AsyncLoadOfABadDescriptionReportsAnErrorAndChangesNothing) {
    // Must exist before the Step below, since that is where the failure gets logged.
    engine::ScopedLogCapture capture;
    auto old = engine::GameObject::Create("Old");
    auto load = engine::SceneManager::LoadSceneAsync("broken");
    engine.Step(0.1);
    // A failed load also counts as done, so callers have to look at error() to tell it from a
    // success. Nothing is thrown out of Step.
    EXPECT_TRUE(load->isDone());
    EXPECT_NE(load->error().find("Nope"), std::string::npos);
    EXPECT_TRUE(capture.Contains("Nope"));
    EXPECT_TRUE(old);
}

namespace {

class Base : public engine::Behaviour {
  public:
    int shared = 0;
};
// Adds nothing of its own, so its only field is the inherited one.
class Derived : public Base {};

}  // namespace

TEST_F(TemplateTest, FieldsMayBeDeclaredInABaseClass) {
    // In C++ the type of &Derived::shared is int Base::*, not int Derived::*. Field must therefore
    // accept a member pointer of a base class of the registered type.
    engine::TypeRegistry::Instance().Register<Derived>("Derived").Field("shared", &Derived::shared);
    auto source = engine::Template::Parse(
        "d", R"({"name": "D", "components": [{"type": "Derived", "fields": {"shared": 7}}]})");
    EXPECT_EQ(engine::Instantiate(*source)->GetComponent<Derived>()->shared, 7);
}

// The three cases leave "target" empty in different ways and expect the same message. An explicit
// null counts as never set, just like a field left out.
TEST_F(TemplateTest, AReferenceTheTemplateNeverSetNamesItsFieldComponentAndObject) {
    struct Case {
        const char* what;
        // Pasted as raw text right after the component's type, so it has to begin with a comma
        // unless it is empty.
        const char* moverFields;  // the Mover component's "fields", or none
        const char* expected;
    };
    const Case cases[] = {
        {"a field left out", R"(, "fields": {"speed": 1, "marker": {"ref": "mark"}})",
         "Template 'hud', object 'Hud/Bar', component 'Mover', field 'target' was never set"},
        {"no fields at all", "",
         "Template 'hud', object 'Hud/Bar', component 'Mover', field 'target' was never set"},
        {"set to none", R"(, "fields": {"target": null})",
         "Template 'hud', object 'Hud/Bar', component 'Mover', field 'target' was never set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first closing brace after the pasted text ends the Mover component; the rest closes
        // the lists and objects around it. "mark" is the id of "Bar" itself, which carries the
        // Marker.
        auto source = engine::Template::Parse(
            "hud", std::string(R"({"name": "Hud", "children": [{"name": "Bar", "id": "mark",
                "components": [{"type": "Marker"}, {"type": "Mover")") +
                       c.moverFields + "}]}]}");
        auto hud = engine::Instantiate(*source);
        auto mover = hud->transform().Find("Bar")->gameObject().GetComponent<Mover>();
        // The origin of the empty reference travels with its value, so code that stored a copy
        // still gets the full message.
        engine::Ref<engine::GameObject> copy = mover->target;  // a copy says the same
        for (const auto* ref : {&mover->target, &copy}) {
            try {
                (*ref)->name();
                ADD_FAILURE() << "no error";
            } catch (const engine::MissingReferenceError& error) {
                EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos)
                    << error.what();
            }
        }
    }
}

TEST_F(TemplateTest, AnEmptyReferenceAndADestroyedTargetSayWhichTheyAre) {
    auto panel = engine::Instantiate(*engine::Template::Parse("panel", kPanel));
    auto mover = panel->GetComponent<Mover>();
    // Destroys the object through the reference itself, which then still holds a target, only a
    // dead one.
    engine::DestroyImmediate(mover->target);
    // The first reference had a target and lost it. The second was made in code and never had one,
    // so there is no template, object or field to name, and the message gives only the type.
    const std::pair<engine::Ref<engine::GameObject>, const char*> cases[] = {
        {mover->target, "The object of type engine::GameObject has been destroyed"},
        {engine::Ref<engine::GameObject>(),
         "The reference to an object of type "
         "engine::GameObject was never assigned"},
    };
    for (const auto& [ref, expected] : cases) {
        try {
            ref->name();
            ADD_FAILURE() << expected;
        } catch (const engine::MissingReferenceError& error) {
            EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
        }
    }
}

namespace {

// Game types that register their fields next to their declaration.
class Hero : public engine::Behaviour {
  public:
    static constexpr std::string_view kTypeName = "Hero";
    // Called through RegisterComponentTypes with a builder already tied to this type. "speed" is
    // added before "sidekick", yet the names are expected back in alphabetical order.
    static void RegisterFields(engine::ComponentTypeBuilder<Hero>& type) {
        type.Field("speed", &Hero::speed).Field("sidekick", &Hero::sidekick);
    }
    float speed = 0;
    engine::Ref<class Sidekick> sidekick;
};

// Has a name but no RegisterFields, so registration must accept types without that function.
class Sidekick : public engine::Behaviour {
  public:
    static constexpr std::string_view kTypeName = "Sidekick";  // no fields
};

}  // namespace

TEST_F(TemplateTest, RegisterComponentTypesTakesEachTypesNameAndFields) {
    auto& registry = engine::TypeRegistry::Instance();
    for (int round = 0; round < 2; ++round) {  // registering again changes nothing
        engine::RegisterComponentTypes<Hero, Sidekick>(registry);
        ASSERT_NE(registry.Find("Hero"), nullptr);
        EXPECT_EQ(registry.Find("Hero")->fieldNames(),
                  (std::vector<std::string>{"sidekick", "speed"}));
        // A type can be found by its C++ type as well as by its registered name.
        ASSERT_NE(registry.Find(typeid(Sidekick)), nullptr);
        EXPECT_TRUE(registry.Find("Sidekick")->fieldNames().empty());
    }
    // The template is a temporary that is gone after this statement, so the built objects must not
    // depend on it.
    auto built = engine::Instantiate(*engine::Template::Parse(
        "party", R"({"name": "Party", "components": [{"type": "Sidekick", "id": "s"},
                    {"type": "Hero", "fields": {"speed": 4, "sidekick": {"ref": "s"}}}]})"));
    auto hero = built->GetComponent<Hero>();
    EXPECT_FLOAT_EQ(hero->speed, 4);
    EXPECT_EQ(hero->sidekick, built->GetComponent<Sidekick>());
    // The registry outlives the test, so the names are removed to keep them from later ones.
    registry.Unregister("Hero");
    registry.Unregister("Sidekick");
}
