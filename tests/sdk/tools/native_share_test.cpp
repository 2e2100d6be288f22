/*
 * Checks how NativeShare::Instance finds or makes its component and what the component raises on
 * the SDK bus. Share results are fed in by calling OnShareSuccess and OnShareCancel directly, and
 * a success travels over the bus to the fixture's listener, which stores the payload in heard_.
 * Each test has its own engine and is registered on the process-wide bus only while it runs.
 */
#include "sdk/tools/NativeShare.h"

#include <gtest/gtest.h>

#include <any>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "sdk/common/SDKEventDispatcher.h"

namespace {

using Bus = SDK::Common::SDKEventDispatcher;

// An app run that hears "ShareSuccess" on the SDK bus.
class NativeShareTest : public ::testing::Test {
  protected:
    // Done in the constructor's body because listener_, declared last, is initialized only just
    // before the body runs.
    NativeShareTest() { Bus::Instance().AddEventListener("ShareSuccess", listener_); }
    // The listener captures this fixture, so it must leave the bus before the fixture is gone.
    // Adding and removing use the same stored handler.
    ~NativeShareTest() override { Bus::Instance().RemoveEventListener("ShareSuccess", listener_); }

    engine::Engine engine_;
    std::vector<std::any> heard_;

  private:
    Bus::Handler listener_ =
        Bus::Handler::FromCallable([this](std::any payload) { heard_.push_back(payload); });
};

TEST_F(NativeShareTest, InstanceIsOneComponentOnAnObjectNamedAfterItsTypeInTheCurrentScene) {
    const engine::Ref<NativeShare> share = NativeShare::Instance();
    ASSERT_TRUE(share);
    EXPECT_EQ(share->gameObject().name(), "NativeShare");
    EXPECT_EQ(NativeShare::Instance().get(), share.get());
    EXPECT_EQ(&share->gameObject().scene(), &engine_.activeScene()) << "not kept across scenes";

    // The component goes with its scene and the held reference turns empty, so Instance() must
    // make a new one and not hand out the old.
    engine_.ReplaceLoadedScenes("Next");
    EXPECT_FALSE(share);
    const engine::Ref<NativeShare> next = NativeShare::Instance();
    ASSERT_TRUE(next);
    EXPECT_EQ(&next->gameObject().scene(), &engine_.activeScene());
}

TEST_F(NativeShareTest, InstanceTakesAComponentAlreadyInTheScene) {
    const engine::Ref<NativeShare> existing =
        engine::GameObject::Create("ShareHost")->AddComponent<NativeShare>();
    // The scene is searched before anything is created: the component on "ShareHost" is taken, and
    // no object named "NativeShare" appears.
    EXPECT_EQ(NativeShare::Instance().get(), existing.get());
    EXPECT_FALSE(engine::GameObject::Find("NativeShare"));
}

TEST_F(NativeShareTest, ASuccessRaisesShareSuccessWithoutPayloadAndACancelRaisesNothing) {
    NativeShare& share = *NativeShare::Instance();
    share.OnShareCancel("cancelled");
    EXPECT_TRUE(heard_.empty());
    for (const char* result : {"", "ok", "com.example.chat"}) {
        // Cleared in each round so that the count of 1 belongs to this result alone. The result's
        // text, empty or not, must not turn up as a payload.
        heard_.clear();
        share.OnShareSuccess(result);
        ASSERT_EQ(heard_.size(), 1u) << result;
        EXPECT_FALSE(heard_[0].has_value()) << result;
    }
}

TEST_F(NativeShareTest, DoNativeShareOnlyLogsItsName) {
    // Started before Instance(), so a line logged while the component is made would fail the
    // comparison as well.
    engine::ScopedLogCapture log;
    NativeShare::Instance()->DoNativeShare("a text that is not used");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"DoNativeShare"});
    EXPECT_TRUE(heard_.empty());
}

}  // namespace
