// The sample game's rewarded ad: the loading indicator every app package carries for the reward
// wait, and the ad shown from the home panel's button in the player.
#include <gtest/gtest.h>

#include <string>

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/render/draw_record.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "support/test_paths.h"

namespace {

using engine::DrawnElement;
using engine::DrawRecord;

const DrawnElement* Drawn(const DrawRecord& record, const std::string& path) {
    for (const DrawnElement& element : record.elements) {
        if (element.path == path) {
            return &element;
        }
    }
    return nullptr;
}

// "SdkLoading" is a canvas of its own: instantiated anywhere, it covers the screen and says so.
TEST(SdkLoadingTemplateTest, EveryAppPackageCarriesAnIndicatorThatDrawsItselfOverTheScreen) {
    for (const char* app : {"1.0.0", "1.1.0"}) {
        SCOPED_TRACE(app);
        engine::DeviceProfile profile;
        profile.appPackagePath =
            (test_paths::BinaryDir().parent_path() / "sample" / app / "app.apk").string();
        const engine::ScopedDevice device(profile);
        engine::Engine engine;
        engine::RegisterEngineTypes();
        ASSERT_TRUE(engine::Resources::Instantiate("SdkLoading"));
        engine.Step(0.02);

        DrawRecord record;
        engine::UiRenderer(engine).Render(record);
        const DrawnElement* shade = Drawn(record, "SdkLoading/Shade");
        ASSERT_NE(shade, nullptr);
        EXPECT_EQ(shade->rect, (engine::Rect{0, 0, 1080, 1920}));
        EXPECT_GT(shade->alpha, 0);
        const DrawnElement* text = Drawn(record, "SdkLoading/txtLoading");
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(text->text.empty());
        ASSERT_TRUE(text->glyphBounds);
    }
}

}  // namespace
