#pragma once
// The analytics and push-messaging service, as the system uses it: a dependency check, automatic
// analytics with a session time-out, token and message notifications, and a token request. A
// simulator stands behind it: its answers come on a thread of its own, as the real service's do,
// and tests choose them through AnalyticsTestControl.
//
//   auto check = engine::Analytics::CheckAndFixDependenciesAsync();
//   engine::Analytics::ContinueWithOnMainThread(check, [](engine::DependencyStatus status) { ...
//   });

#include <any>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace engine {

enum class DependencyStatus : std::int32_t {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};

// The status's own name, "Available", "UnavailableMissing" ...
std::string_view ToString(DependencyStatus status);

// A dependency check that completes later, on the service's thread.
class DependencyCheck {
  public:
    // A check nobody answers.
    DependencyCheck();

    bool IsCompleted() const;
    // The status once completed; std::logic_error before.
    DependencyStatus Result() const;

  private:
    friend class Analytics;
    struct State;
    std::shared_ptr<State> state_;
};

struct TokenReceivedEventArgs {
    std::string Token;
};

struct Message {
    std::string From;
    std::map<std::string, std::string> Data;
};

struct MessageReceivedEventArgs {
    Message message;
};

// What a token request ends with: the token, or the failure it was refused with.
struct TokenResult {
    std::string Token;
    std::exception_ptr Failure;
};

using TokenReceivedHandler =
    std::function<void(const std::any& sender, const TokenReceivedEventArgs& e)>;
using MessageReceivedHandler =
    std::function<void(const std::any& sender, const MessageReceivedEventArgs& e)>;

class Analytics {
  public:
    Analytics() = delete;

    static DependencyCheck CheckAndFixDependenciesAsync();
    // Main thread: continuation runs on the main thread through Engine::Post once the status is
    // known, in the frame after that.
    static void ContinueWithOnMainThread(const DependencyCheck& check,
                                         std::function<void(DependencyStatus)> continuation);
    static void SetAnalyticsCollectionEnabled(bool enabled);
    static void SetSessionTimeoutDuration(std::chrono::milliseconds timeout);
    // Handlers are called on the service's thread.
    static void SubscribeTokenReceived(TokenReceivedHandler handler);
    static void SubscribeMessageReceived(MessageReceivedHandler handler);
    // completion is called once, on the service's thread.
    static void GetTokenAsync(std::function<void(const TokenResult&)> completion);
};

// The simulator's controls and records. The service starts answering Available with a token of
// its own; Reset puts it back there, after its thread has finished what it was given.
class AnalyticsTestControl {
  public:
    AnalyticsTestControl() = delete;

    static void Reset();
    static void SetDependencyStatus(DependencyStatus status);
    static void SetToken(std::string token);
    // While set, token requests fail with std::runtime_error(message).
    static void FailTokenRequests(std::optional<std::string> message);
    // Sets the token and notifies the token-received handlers, on the service's thread.
    static void PushToken(std::string token);
    // Notifies the message-received handlers, on the service's thread.
    static void PushMessage(Message message);
    // Blocks until the service's thread has nothing left to do.
    static void WaitIdle();

    static bool collectionEnabled();
    static std::optional<std::chrono::milliseconds> sessionTimeout();
    static int dependencyChecks();
    static int tokenRequests();
    static int tokenSubscribers();
    static int messageSubscribers();
    static std::thread::id serviceThread();
};

}  // namespace engine
