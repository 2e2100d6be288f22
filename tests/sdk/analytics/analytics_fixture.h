#pragma once
// A device, a running engine with the analytics and social simulators fresh, the log captured, and
// the tokens announced on the SDK bus recorded with the thread they were raised on.

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <thread>
#include <vector>

#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/social.h"
#include "sdk/analytics/AnalyticsMgr.h"
#include "sdk/common/SDKEventDispatcher.h"
#include "sdk/config/sdk_config_fixture.h"

namespace sdk_test {

class TokenJournal {
  public:
    using Bus = SDK::Common::SDKEventDispatcher;

    TokenJournal() { Bus::Instance().AddEventListener(Bus::UpdateAnalyticsToken, Handler()); }
    ~TokenJournal() { Bus::Instance().RemoveEventListener(Bus::UpdateAnalyticsToken, Handler()); }
    TokenJournal(const TokenJournal&) = delete;
    TokenJournal& operator=(const TokenJournal&) = delete;

    std::vector<std::string> tokens;
    std::vector<std::thread::id> threads;

  private:
    void OnToken(std::any p) {
        tokens.push_back(std::any_cast<std::string>(p));
        threads.push_back(std::this_thread::get_id());
    }
    Bus::OnActionHandler Handler() { return {this, &TokenJournal::OnToken}; }
};

class AnalyticsFixture : public ::testing::Test {
  protected:
    AnalyticsFixture() { ResetSimulators(); }
    ~AnalyticsFixture() override { ResetSimulators(); }

    static void ResetSimulators() {
        engine::AnalyticsTestControl::Reset();
        engine::SocialSdkTestControl::Reset();
    }

    static engine::Ref<SDK::AnalyticsMgr> MakeManager() {
        return engine::GameObject::Create("Analytics")->AddComponent<SDK::AnalyticsMgr>();
    }

    // One frame of seconds, after the simulators' threads have answered everything asked so far.
    void Settle(double seconds = 0) {
        engine::AnalyticsTestControl::WaitIdle();
        engine::SocialSdkTestControl::WaitIdle();
        engine_.Step(seconds);
    }

    // The manager, set up: Init, its answer, and the frame that runs the continuation.
    engine::Ref<SDK::AnalyticsMgr> SetUpManager() {
        const engine::Ref<SDK::AnalyticsMgr> manager = MakeManager();
        manager->Init();
        Settle();
        return manager;
    }

    SdkSwitchesGuard switches_;
    PackageDevice package_;
    engine::ScopedLogCapture log_;
    engine::Engine engine_;
    TokenJournal journal_;
};

// LogTag's form of an SDK log line.
inline std::string SdkLine(const std::string& text) {
    return "<color=green>tzGameSdk__" + text + "</color>";
}

}  // namespace sdk_test
