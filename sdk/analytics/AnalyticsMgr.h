#pragma once
// Starts the analytics service: automatic analytics with a 30-minute session time-out, the push
// token announced as "UpdateAnalyticsToken" on the SDK bus, incoming messages logged. The token
// request is made once, a little over 3 seconds of game time after set-up.
//
// The service calls its notifications on its own thread; they hand the token to the main thread
// through the engine's task queue, where it is stored and announced in the order it came.

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace SDK {

class AnalyticsMgr : public engine::Behaviour {
  public:
    // The last push token received; none until one arrives.
    std::optional<std::string> m_Token;

    // Asks the service to check its dependencies and sets it up once they are available; does
    // nothing once set-up has succeeded.
    void Init();
    void GetTokenAsync();
    // Any thread, while the manager exists.
    void OnTokenReceived(const std::any& sender, const engine::TokenReceivedEventArgs& token);
    void OnMessageReceived(const std::any& sender, const engine::MessageReceivedEventArgs& e);
    // defaultValue unchanged, whatever key is; nothing is fetched.
    std::optional<std::string> RemoteConfigGetValue(const std::string& key,
                                                    std::optional<std::string> defaultValue);

    static constexpr double kTokenRequestDelay = 3.0;  // seconds of game time
    static constexpr int kSessionTimeoutMinutes = 30;

  protected:
    void Awake() override;
    void Update() override;

  private:
    void SetUp(engine::DependencyStatus status);
    // Main thread: stores token and raises "UpdateAnalyticsToken" with it.
    void StoreToken(std::string token);
    // Any thread: logs token and hands it to the main thread, where it is stored and announced.
    static void ReceiveToken(engine::Ref<AnalyticsMgr> self, engine::TaskQueue& mainThread,
                             std::string token);
    static void LogMessage(const engine::MessageReceivedEventArgs& e);

    bool m_AnalyticsInitialized = false;
    bool m_GetToken = false;
    float m_Timer = 0;
    std::shared_ptr<engine::TaskQueue> mainThread_;
};

}  // namespace SDK
