/*
 * Checks how a camera maps world points to pixels, and that a template can set up the same camera
 * from JSON. Screen x and y count from a corner, so the centre of a 200 by 100 view is (100, 50),
 * and z is the distance along the view direction. Both tests need a live Engine first, and the
 * template test also registers the engine's types before it builds anything.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/engine.h"
#include "platform/template.h"
#include "support/expect_vector.h"

TEST(CameraTest, ProjectsWorldPointsOntoTheScreen) {
    engine::Engine engine;
    auto camera = engine::GameObject::Create("camera")->AddComponent<engine::Camera>();
    camera->SetPixelSize(200, 100);
    camera->fieldOfView = 90;  // the view's half height equals the distance
    // At distance 10 the view spans y in [-10, 10] and x in [-20, 20].
    ExpectVectorNear(camera->WorldToScreenPoint({0, 0, 10}), {100, 50, 10}, 1e-2f);
    ExpectVectorNear(camera->WorldToScreenPoint({20, 10, 10}), {200, 100, 10}, 1e-2f);
    // Halfway to the left and lower edges: 100 - 100 * 10/20 = 50 and 50 - 50 * 5/10 = 25.
    ExpectVectorNear(camera->WorldToScreenPoint({-10, -5, 10}), {50, 25, 10}, 1e-2f);
    // A point behind the camera keeps its negative depth.
    ExpectVectorNear(camera->WorldToScreenPoint({0, 0, -4}), {100, 50, -4}, 1e-2f);

    // Turned to look along +x from (0, 0, -5), scaled: scale does not change the view.
    camera->transform().SetPosition({0, 0, -5});
    camera->transform().SetEulerAngles({0, 90, 0});
    camera->transform().SetLocalScale({3, 3, 3});
    ExpectVectorNear(camera->WorldToScreenPoint({10, 0, -5}), {100, 50, 10}, 1e-2f);
    // Left-handed: world -z is to the camera's right.
    ExpectVectorNear(camera->WorldToScreenPoint({10, 0, -15}), {150, 50, 10}, 1e-2f);

    camera->orthographic = true;
    camera->orthographicSize = 2;
    // Size 2 is the half height, so y = 50 + 50 * 1/2 = 75, and the depth of 30 does not shrink
    // the offset.
    ExpectVectorNear(camera->WorldToScreenPoint({30, 1, -5}), {100, 75, 30}, 1e-2f);
    EXPECT_THROW(camera->SetPixelSize(0, 10), std::invalid_argument);
}

TEST(CameraTest, TemplatesHoldCamerasWithTheirFields) {
    engine::Engine engine;
    engine::RegisterEngineTypes();
    // Splices the fields object into a one-component template.
    const auto build = [](const std::string& fields) {
        return engine::Template::Parse("View", R"({"name": "view", "components": [
            {"type": "Camera", "fields": )" + fields +
                                                   "}]}");
    };
    const auto view = engine::Instantiate(*build(R"({"fieldOfView": 45, "nearClipPlane": 1,
        "farClipPlane": 50, "orthographic": true, "orthographicSize": 3, "pixelSize": [64, 32]})"));
    const auto camera = view->GetComponent<engine::Camera>();
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->fieldOfView, 45);
    EXPECT_EQ(camera->nearClipPlane, 1);
    EXPECT_EQ(camera->farClipPlane, 50);
    EXPECT_TRUE(camera->orthographic);
    EXPECT_EQ(camera->orthographicSize, 3);
    EXPECT_EQ(camera->pixelWidth(), 64);
    EXPECT_EQ(camera->pixelHeight(), 32);
    // The UI toolkit comes with the engine's types.
    EXPECT_NE(engine::TypeRegistry::Instance().Find("Canvas"), nullptr);

    // A list too short, a zero width and a wrong type must each be refused.
    for (const char* bad :
         {R"({"pixelSize": [64]})", R"({"pixelSize": [0, 32]})", R"({"fieldOfView": "wide"})"}) {
        EXPECT_THROW(engine::Instantiate(*build(bad)), engine::TemplateError) << bad;
    }
}
