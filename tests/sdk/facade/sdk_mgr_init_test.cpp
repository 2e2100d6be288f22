/*
 * Checks what SDKMgr::InitSDK sets going: the social SDK, an analytics manager on the facade's
 * object, and the remote config answers that need this manager. InitSDK returns while work is
 * still under way, so tests check its direct effects first and call Settle before looking at what
 * arrives later. Counters in the test controls tell which parts a repeated call starts again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/analytics.h"
#include "platform/social.h"
#include "sdk/SDKMgr.h"
#include "sdk/analytics/AnalyticsMgr.h"
#include "sdk/analytics/analytics_fixture.h"

namespace {

using engine::AnalyticsTestControl;
using engine::SocialSdkTestControl;
using SDK::SDKMgr;
using sdk_test::SdkLine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

using SdkMgrInitTest = sdk_test::AnalyticsFixture;

TEST_F(SdkMgrInitTest, RemoteConfigBeforeInitSdkIsACallerErrorNamingBoth) {
    try {
        SDKMgr::GetRemoteConfigGetValue("any", "7");
        ADD_FAILURE() << "answered without an analytics manager";
    } catch (const std::logic_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("GetRemoteConfigGetValue"));
        EXPECT_THAT(error.what(), HasSubstr("InitSDK"));
    }
}

TEST_F(SdkMgrInitTest, AfterInitSdkRemoteConfigAnswersTheDefaultNullIncluded) {
    SDKMgr::InitSDK(false, {});
    EXPECT_EQ(SDKMgr::GetRemoteConfigGetValue("any", "7"), "7");
    // A missing default comes back as missing and is not turned into an empty text.
    EXPECT_EQ(SDKMgr::GetRemoteConfigGetValue("any", std::nullopt), std::nullopt);
}

TEST_F(SdkMgrInitTest, StartsTheSocialSdkLogsNamesTheObjectAndStartsAnalytics) {
    const engine::Ref<SDKMgr> facade = SDKMgr::Instance();
    // Given another name first, so that the check below proves InitSDK sets the name itself and
    // does not merely keep the one from the facade's creation.
    facade->gameObject().SetName("Renamed");
    // Drops whatever was logged while the facade was made, so that the lines compared below begin
    // with InitSDK.
    log_.sink().Clear();
    SDKMgr::InitSDK(false, {});
    EXPECT_EQ(SocialSdkTestControl::initCalls(), 1);
    EXPECT_EQ(facade->gameObject().name(), "SDKMgr");
    ASSERT_TRUE(facade->m_AnalyticsMgr);
    EXPECT_EQ(&facade->m_AnalyticsMgr->gameObject(), &facade->gameObject());
    EXPECT_EQ(AnalyticsTestControl::dependencyChecks(), 1);
    // Before Settle there is just the facade's own line; the answers of the social SDK and of
    // analytics are still to come.
    EXPECT_THAT(log_.lines(), ElementsAre(SdkLine("InitSDK")));
    Settle();
    // The two answers come from two threads, in either order.
    const std::vector<std::string> lines = log_.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], SdkLine("InitSDK"));
    // The first line is fixed because InitSDK logs it before either answer can arrive. The
    // remaining two are compared without regard to order.
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, lines.end()),
                UnorderedElementsAre("sn inited", SdkLine("Available")));
}

TEST_F(SdkMgrInitTest, ASocialSdkThatFailsOnlyLogsSoAndAnalyticsStartsRegardless) {
    // Must come before InitSDK, which makes the call that is to fail.
    SocialSdkTestControl::SetInitFails(true);
    SDKMgr::InitSDK(false, {});
    Settle();
    EXPECT_EQ(log_.Count("sn not inited"), 1u);
    EXPECT_EQ(log_.Count("sn inited"), 0u);
    EXPECT_TRUE(AnalyticsTestControl::collectionEnabled());
}

TEST_F(SdkMgrInitTest, ASecondInitSdkStartsTheSocialSdkAgainAndKeepsOneAnalyticsManager) {
    SDKMgr::InitSDK(false, {});
    Settle();
    const engine::Ref<SDK::AnalyticsMgr> analytics = SDKMgr::Instance()->m_AnalyticsMgr;
    // Other arguments make no difference to analytics. The social SDK's calls go from 1 to 2,
    // while the dependency checks and the token subscribers stay at 1 and the manager remains the
    // same object.
    SDKMgr::InitSDK(true, {"top"});
    Settle();
    EXPECT_EQ(SocialSdkTestControl::initCalls(), 2);
    EXPECT_EQ(SDKMgr::Instance()->m_AnalyticsMgr, analytics);
    EXPECT_EQ(SDKMgr::Instance()->gameObject().GetComponents<SDK::AnalyticsMgr>().size(), 1u);
    EXPECT_EQ(AnalyticsTestControl::dependencyChecks(), 1);
    EXPECT_EQ(AnalyticsTestControl::tokenSubscribers(), 1);
}

}  // namespace
