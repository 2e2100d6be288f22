/*
 * Checks that SizeCom, on its first frame, enlarges an object's local scale uniformly by how far
 * the screen's aspect is from 9:16.
 */
#include <gtest/gtest.h>

#include "framework/ui/SizeCom.h"
#include "platform/device.h"
#include "platform/engine.h"

namespace {

TEST(SizeComTest, ScalesByTheScreensDepartureFromNineBySixteen) {
    struct Case {
        int width;
        int height;
        float factor;
    };
    // 1080 / 2400 is 0.45 and 0.5625 / 0.45 gives 1.25; 1536 / 2048 is 0.75, which gives about
    // 1.33. Taller and wider screens both enlarge.
    for (const auto& [width, height, factor] : std::vector<Case>{
             {1080, 1920, 1.0f}, {1080, 2400, 1.25f}, {1536, 2048, 0.75f / 0.5625f}}) {
        engine::Engine engine;
        engine::ScopedDevice device(engine::DeviceProfile{});
        engine::Device::SetScreenSize(width, height);
        auto object = engine::GameObject::Create("background");
        object->transform().SetLocalScale({2, 2, 2});
        object->AddComponent<SizeCom>();
        EXPECT_FLOAT_EQ(object->transform().localScale().x, 2.0f);  // not before its first frame
        engine.Step(0.016);
        EXPECT_FLOAT_EQ(object->transform().localScale().x, 2.0f * factor)
            << width << "x" << height;
        EXPECT_FLOAT_EQ(object->transform().localScale().z, 2.0f * factor);
    }
}

}  // namespace
