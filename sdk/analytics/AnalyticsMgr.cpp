/*
 * Brings the analytics service up in two stages: Init asks for a dependency check, and SetUp, run
 * on the main thread with the answer, switches collection on and subscribes to the notifications.
 * From then on Update counts game time and asks for the push token once. That answer and the
 * service's own token notifications both end in StoreToken, reached through the main-thread queue.
 * Awake has to run before Init, since the callbacks copy the queue it fetches.
 */
#include "sdk/analytics/AnalyticsMgr.h"

#include <chrono>
#include <exception>
#include <utility>

#include "sdk/common/SDKEventDispatcher.h"
#include "sdk/config/LogTag.h"

namespace SDK {
namespace {

using Common::SDKEventDispatcher;
using Config::LogTag;
using engine::Analytics;

}  // namespace

void AnalyticsMgr::Awake() {
    mainThread_ = engine::Engine::Current().mainThreadQueue();
}

void AnalyticsMgr::Init() {
    if (m_AnalyticsInitialized) {
        return;
    }
    const engine::DependencyCheck check = Analytics::CheckAndFixDependenciesAsync();
    Analytics::ContinueWithOnMainThread(
        check, [self = engine::Ref<AnalyticsMgr>(this)](engine::DependencyStatus status) {
            if (!self) {
                return;
            }
            try {
                self->SetUp(status);
            } catch (...) {
                // A failure inside set-up leaves the manager not set up; Init may try again.
                self->m_AnalyticsInitialized = false;
            }
        });
}

void AnalyticsMgr::SetUp(engine::DependencyStatus status) {
    if (status != engine::DependencyStatus::Available) {
        LogTag::Log(std::string("Could not resolve all analytics dependencies: ") +
                    std::string(engine::ToString(status)));
        return;
    }
    // Two Init calls before the first answer: the later answer finds set-up done.
    if (m_AnalyticsInitialized) {
        return;
    }
    // Set ahead of the service calls below; if one of them throws, the handler in Init clears it
    // again.
    m_AnalyticsInitialized = true;
    LogTag::Log(std::string(engine::ToString(status)));
    Analytics::SetAnalyticsCollectionEnabled(true);
    Analytics::SetSessionTimeoutDuration(std::chrono::minutes(kSessionTimeoutMinutes));
    // The callback holds its own share of the queue, so the service's thread does not read the
    // manager's fields and the queue lives as long as the callback does.
    Analytics::SubscribeTokenReceived(
        [self = engine::Ref<AnalyticsMgr>(this), mainThread = mainThread_](
            const std::any& /*sender*/, const engine::TokenReceivedEventArgs& token) {
            ReceiveToken(self, *mainThread, token.Token);
        });
    Analytics::SubscribeMessageReceived(
        [](const std::any& /*sender*/, const engine::MessageReceivedEventArgs& e) {
            LogMessage(e);
        });
}

void AnalyticsMgr::Update() {
    if (!m_AnalyticsInitialized || m_GetToken) {
        return;
    }
    m_Timer += static_cast<float>(engine::Time::deltaTime());
    // Strictly greater: with frames of 0.5 s the sixth brings the sum to 3.0 and nothing happens,
    // the seventh brings it to 3.5 and the request goes out.
    if (m_Timer > kTokenRequestDelay) {
        m_Timer = 0;
        // Nothing clears this flag, so a failed request is not repeated from here; a token can
        // still come through the notification.
        m_GetToken = true;
        GetTokenAsync();
    }
}

void AnalyticsMgr::GetTokenAsync() {
    LogTag::Log("GetTokenAsync");
    Analytics::GetTokenAsync([self = engine::Ref<AnalyticsMgr>(this),
                              mainThread = mainThread_](const engine::TokenResult& result) {
        if (result.Failure) {
            // Rethrown on the main thread, where the engine logs it as an unhandled error.
            mainThread->Post([failure = result.Failure] { std::rethrow_exception(failure); });
            return;
        }
        // self is tested inside the posted task, because the manager may be destroyed between the
        // posting and the run.
        mainThread->Post([self, token = result.Token] {
            if (self) {
                LogTag::Log("GET TOKEN ASYNC " + token);
                self->StoreToken(token);
            }
        });
    });
}

void AnalyticsMgr::OnTokenReceived(const std::any& /*sender*/,
                                   const engine::TokenReceivedEventArgs& token) {
    ReceiveToken(engine::Ref<AnalyticsMgr>(this), *mainThread_, token.Token);
}

void AnalyticsMgr::OnMessageReceived(const std::any& /*sender*/,
                                     const engine::MessageReceivedEventArgs& e) {
    LogMessage(e);
}

std::optional<std::string> AnalyticsMgr::RemoteConfigGetValue(
    const std::string& /*key*/, std::optional<std::string> defaultValue) {
    return defaultValue;
}

void AnalyticsMgr::ReceiveToken(engine::Ref<AnalyticsMgr> self, engine::TaskQueue& mainThread,
                                std::string token) {
    LogTag::Log("Received Registration Token: " + token);
    mainThread.Post([self = std::move(self), token = std::move(token)] {
        if (self) {
            self->StoreToken(token);
        }
    });
}

void AnalyticsMgr::StoreToken(std::string token) {
    // Stored before the event goes out, so a handler that reads m_Token finds the new one. The
    // event carries its own std::string copy.
    m_Token = std::move(token);
    SDKEventDispatcher::Instance().Dispatch(SDKEventDispatcher::UpdateAnalyticsToken,
                                            std::any(*m_Token));
}

void AnalyticsMgr::LogMessage(const engine::MessageReceivedEventArgs& e) {
    LogTag::Log("Received a new message from: " + e.message.From);
}

}  // namespace SDK
