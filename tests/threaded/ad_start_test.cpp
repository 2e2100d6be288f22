// The ad network's start completes on its own thread, possibly after the manager that started it
// is gone (the app ends, or the scene object is destroyed, while the network starts).
#include <gtest/gtest.h>

#include <string>

#include "platform/ads.h"
#include "platform/engine.h"
#include "sdk/ad/ad_fixture.h"

namespace ad_test {
namespace {

using AdStartTest = AdFixture;

TEST_F(AdStartTest, AStartCompletingAfterTheManagerIsGoneReachesNothing) {
    Make();
    engine::Destroy(ads_->gameObject());
    Frame();
    ASSERT_FALSE(ads_);

    engine::AdSimulator::CompleteStart();
    Frames(2);
    EXPECT_TRUE(journal_.Take().empty());
    EXPECT_EQ(log_.Count("Ad Inited"), 0u);
    EXPECT_TRUE(engine::AdSimulator::objects().empty());
}

}  // namespace
}  // namespace ad_test
