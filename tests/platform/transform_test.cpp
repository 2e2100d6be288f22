/*
 * These tests check the placement and hierarchy of transforms: how local values combine through
 * parents, what a change of parent keeps, how siblings are ordered, and how angles convert.
 * Expected values are worked out by hand and compared with a small tolerance, because the results
 * come from float arithmetic. Rotations are compared by their effect on vectors, since different
 * numbers can describe the same turn. Refused changes are followed by a check that the tree is as
 * it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "recorder.h"

namespace engine_test {
namespace {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

// The label is printed on failure, because the reported line lies in this helper and not in the
// calling test.
void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// The same rotation: it turns every axis alike.
void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected, const char* what) {
    // A quaternion and its negation are the same rotation, so comparing components could fail on
    // equal turns. Three axes that land in the same places settle it.
    for (const Vector3& axis : {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)}) {
        ExpectNear(actual * axis, expected * axis, what);
    }
}

std::string Describe(const Vector3& v) {
    return std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z);
}

using TransformTest = EngineTest;

TEST_F(TransformTest, WorldPlacementComposesThroughParents) {
    auto parent = GameObject::Create("parent");
    Transform& p = parent->transform();
    p.SetLocalPosition({10, 0, 0});
    p.SetLocalEulerAngles({0, 90, 0});
    p.SetLocalScale({2, 2, 2});
    auto child = GameObject::Create("child", &p);
    Transform& c = child->transform();
    c.SetLocalPosition({1, 0, 0});
    c.SetLocalEulerAngles({0, 90, 0});

    // +x turned a quarter about y points to -z.
    ExpectNear(c.position(), {10, 0, -2}, "position");
    // Both turns are about y, so they add up: 90 + 90 = 180.
    ExpectNear(c.eulerAngles(), {0, 180, 0}, "eulerAngles");
    ExpectNear(c.lossyScale(), {2, 2, 2}, "lossyScale");
    // The half turn sends +z to -z, the parent's scale makes that 2 long, and the child's own z of
    // -2 is added: -4.
    ExpectNear(c.TransformPoint({0, 0, 1}), {10, 0, -4}, "TransformPoint");
    ExpectNear(c.InverseTransformPoint(c.TransformPoint({3, -4, 5})), {3, -4, 5}, "inverse");

    // The parent's origin is taken off first, leaving (0, 6, 0). The turn about y doesn't change
    // that, and dividing by the scale of 2 gives a local y of 3.
    c.SetPosition({10, 6, 0});
    ExpectNear(c.localPosition(), {0, 3, 0}, "SetPosition");
    // Quaternion(1, 0, 0, 0) has w first and means no rotation. To face that way in the world, the
    // child must undo its parent's turn.
    c.SetRotation(Quaternion(1, 0, 0, 0));
    ExpectSameRotation(c.localRotation(), glm::inverse(p.rotation()), "SetRotation");
}

TEST_F(TransformTest, SetParentKeepsWorldOrLocalPlacement) {
    auto parent = GameObject::Create("parent");
    parent->transform().SetLocalPosition({5, 0, 0});
    parent->transform().SetLocalEulerAngles({0, 0, 90});
    parent->transform().SetLocalScale({2, 2, 2});

    // With true, the local values have to change to make up for the parent's offset, turn and
    // scale. With false, they stay as they are and the object moves in the world.
    for (bool worldPositionStays : {true, false}) {
        auto object = GameObject::Create("object");
        Transform& t = object->transform();
        t.SetLocalPosition({1, 2, 3});
        t.SetLocalEulerAngles({10, 20, 30});
        const Vector3 worldBefore = t.position();
        const Quaternion rotationBefore = t.rotation();

        t.SetParent(&parent->transform(), worldPositionStays);
        ASSERT_EQ(t.parent(), &parent->transform());
        if (worldPositionStays) {
            ExpectNear(t.position(), worldBefore, "world position kept");
            ExpectSameRotation(t.rotation(), rotationBefore, "world rotation kept");
            // The parent's scale is 2, so keeping a world scale of 1 takes a local scale of 0.5.
            ExpectNear(t.lossyScale(), {1, 1, 1}, "world scale kept");
        } else {
            ExpectNear(t.localPosition(), {1, 2, 3}, "local position kept");
            ExpectNear(t.localScale(), {1, 1, 1}, "local scale kept");
        }

        t.SetParent(nullptr, worldPositionStays);
        EXPECT_EQ(t.parent(), nullptr);
        EXPECT_EQ(&object->scene(), &engine_.activeScene());
        // A root's local position is its world position. The first pass therefore ends where the
        // object began, and the second still has the local values it was given.
        ExpectNear(t.localPosition(), worldPositionStays ? worldBefore : Vector3{1, 2, 3},
                   "back to root");
    }
}

TEST_F(TransformTest, ReparentingIntoItsOwnSubtreeIsRejectedAndChangesNothing) {
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b", &a->transform());
    auto c = GameObject::Create("c", &b->transform());
    // Putting "a" under its own grandchild would close a loop, and walks up to the root would
    // never end. An object can't be its own parent for the same reason.
    EXPECT_THROW(a->transform().SetParent(&c->transform()), std::invalid_argument);
    EXPECT_THROW(a->transform().SetParent(&a->transform()), std::invalid_argument);
    EXPECT_EQ(a->transform().parent(), nullptr);
    EXPECT_EQ(c->transform().parent(), &b->transform());
    // Still one root: "a" was not taken off the root list before the refusal, and nothing else was
    // added to it.
    EXPECT_EQ(engine_.activeScene().rootCount(), 1u);
    EXPECT_TRUE(c->transform().IsChildOf(a->transform()));
    EXPECT_FALSE(a->transform().IsChildOf(c->transform()));
    EXPECT_EQ(&c->transform().root(), &a->transform());
}

TEST_F(TransformTest, ChildrenKeepTheirSiblingOrder) {
    auto parent = GameObject::Create("parent");
    Transform& p = parent->transform();
    for (const char* name : {"a", "b", "c", "d"}) {
        GameObject::Create(name, &p);
    }
    // Reads the names afresh on each call, so one string shows the whole order after every move.
    auto order = [&p] {
        std::string names;
        for (std::size_t i = 0; i < p.childCount(); ++i) {
            names += p.GetChild(i).gameObject().name();
        }
        return names;
    };
    EXPECT_EQ(order(), "abcd");
    p.Find("d")->SetAsFirstSibling();
    EXPECT_EQ(order(), "dabc");
    p.Find("d")->SetAsLastSibling();
    EXPECT_EQ(order(), "abcd");
    // The index counts after the child has been taken out: "a" leaves "bcd" and goes in at 2,
    // giving "bcad".
    p.Find("a")->SetSiblingIndex(2);
    EXPECT_EQ(order(), "bcad");
    EXPECT_EQ(p.Find("a")->GetSiblingIndex(), 2u);
    // An index past the end is cut to the last place, while GetChild below throws for one.
    p.Find("b")->SetSiblingIndex(99);
    EXPECT_EQ(order(), "cadb");
    EXPECT_THROW(p.GetChild(4), std::out_of_range);

    // A moved child joins its new parent last.
    auto other = GameObject::Create("other");
    GameObject::Create("x", &other->transform());
    p.Find("a")->SetParent(&other->transform());
    EXPECT_EQ(order(), "cdb");
    EXPECT_EQ(other->transform().GetChild(1).gameObject().name(), "a");
}

TEST_F(TransformTest, EulerAnglesRoundTrip) {
    // The cases crowd around an x of 90 and -90 degrees. There the y and z turns act about the
    // same axis, so many angle pairs give one rotation and the conversion back needs care.
    const Vector3 cases[] = {
        {0, 0, 0},       {30, 0, 0},      {0, 45, 0},       {0, 0, 60},     {10, 20, 30},
        {-30, 200, 350}, {89.5f, 30, 40}, {-89.5f, 30, 40}, {90, 30, 40},   {270, 10, 0},
        {45, 135, 225},  {89.9f, 10, 70}, {-90, 45, 0},     {90.5f, 0, 20},
    };
    auto object = GameObject::Create("turned");
    Transform& t = object->transform();
    for (const Vector3& degrees : cases) {
        t.SetLocalEulerAngles(degrees);
        const Vector3 read = t.localEulerAngles();
        // Read angles lie from 0 up to but not including 360, so a written -30 may not come back
        // negative.
        for (float angle : {read.x, read.y, read.z}) {
            EXPECT_GE(angle, 0.0f);
            EXPECT_LT(angle, 360.0f);
        }
        // Angles are not unique; the rotation they make is.
        ExpectSameRotation(engine::EulerToQuaternion(read), engine::EulerToQuaternion(degrees),
                           Describe(degrees).c_str());
    }
    // Plain angles read back as written.
    t.SetLocalEulerAngles({10, 20, 30});
    ExpectNear(t.localEulerAngles(), {10, 20, 30}, "plain");
    // Z is applied first, then X, then Y.
    t.SetLocalEulerAngles({90, 0, 90});
    // The z turn takes +x to +y, then the x turn takes +y to +z. With x applied first, +x would
    // stay put and then end at +y.
    ExpectNear(t.TransformPoint({1, 0, 0}), {0, 0, 1}, "order");
}

TEST_F(TransformTest, AddingARectTransformReplacesThePlainOne) {
    auto object = GameObject::Create("ui");
    auto child = GameObject::Create("child", &object->transform());
    // Taken before the swap, to show that references to the old transform go dead and don't
    // silently follow the new one.
    Ref<Transform> plain = &object->transform();
    object->transform().SetLocalPosition({1, 2, 3});

    auto rect = object->AddComponent<engine::RectTransform>();
    ASSERT_TRUE(rect);
    EXPECT_FALSE(plain);
    EXPECT_EQ(&object->transform(), rect.get());
    // A search for the base type finds the derived one, so code that asks for a plain Transform
    // keeps working.
    EXPECT_EQ(object->GetComponent<Transform>(), rect);
    // An object has one transform, so the new one takes the old one's place in the list.
    EXPECT_EQ(object->components().size(), 1u);
    ExpectNear(rect->localPosition(), {1, 2, 3}, "placement kept");
    // The child's parent link must move to the new transform, or it would point at the destroyed
    // one.
    EXPECT_EQ(child->transform().parent(), rect.get());
    // Only a plain transform can be replaced; asking a second time is an error.
    EXPECT_THROW(object->AddComponent<engine::RectTransform>(), std::logic_error);

    // Choosing the kind at creation gives the rect transform with no later swap.
    auto made = GameObject::Create("made", nullptr, engine::TransformKind::Rect);
    EXPECT_TRUE(made->GetComponent<engine::RectTransform>());
}

}  // namespace
}  // namespace engine_test
