/*
 * Simulates the analytics and messaging service with one shared Service and its thread. Requests
 * count themselves on the calling thread and hand a job to the service's thread, which reads the
 * answer configured at that moment and calls back. The test controls change those answers, push
 * tokens and messages, and read the counters. Callbacks run after the locks are released, so they
 * may call back into this API. Only dependency continuations are moved on to the main thread,
 * through the engine's queue.
 */
#include "platform/analytics.h"

#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/service/service_thread.h"

namespace engine {

// Shared by the copies of a check and the job that completes it. Continuations are stored only
// while status is empty; once it is set, new ones are posted straight away.
struct DependencyCheck::State {
    std::mutex mutex;
    std::optional<DependencyStatus> status;
    std::vector<std::function<void(DependencyStatus)>> continuations;
};

namespace {

constexpr const char* kDefaultToken = "sim-push-token-0001";

// The mutex guards the fields between it and the thread. It is not recursive, so code holding it
// must not call a function here that locks it again.
struct Service {
    std::mutex mutex;
    DependencyStatus status = DependencyStatus::Available;
    std::string token = kDefaultToken;
    // While this holds a message it wins over token, which keeps its value for when the failure is
    // lifted.
    std::optional<std::string> tokenFailure;
    bool collectionEnabled = false;
    std::optional<std::chrono::milliseconds> sessionTimeout;
    int dependencyChecks = 0;
    int tokenRequests = 0;
    std::vector<TokenReceivedHandler> tokenHandlers;
    std::vector<MessageReceivedHandler> messageHandlers;
    // Last, so that it finishes its jobs while the rest is still there.
    ServiceThread thread;
};

// Built on first use; C++ makes that safe even when several threads arrive together.
Service& service() {
    static Service instance;
    return instance;
}

// The service reports itself as the sender of its notifications.
const std::any& Sender() {
    static const std::any sender = std::string("Messaging");
    return sender;
}

// Lets the caller run the handlers without the lock, so a handler may itself subscribe. One added
// during a notification is first called at the next.
template <class Handler>
std::vector<Handler> Copy(const std::vector<Handler>& handlers) {
    std::lock_guard lock(service().mutex);
    return handlers;
}

}  // namespace

std::string_view ToString(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            // The names are string literals, so the returned view stays valid for the whole run.
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdaterequired:
            return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached only by a value outside the enumerators, for instance one cast from a number.
    return "UnavailableOther";
}

DependencyCheck::DependencyCheck() : state_(std::make_shared<State>()) {}

bool DependencyCheck::IsCompleted() const {
    std::lock_guard lock(state_->mutex);
    return state_->status.has_value();
}

DependencyStatus DependencyCheck::Result() const {
    std::lock_guard lock(state_->mutex);
    if (!state_->status) {
        throw std::logic_error("the dependency check has not completed yet");
    }
    return *state_->status;
}

DependencyCheck Analytics::CheckAndFixDependenciesAsync() {
    DependencyCheck check;
    Service& s = service();
    {
        std::lock_guard lock(s.mutex);
        ++s.dependencyChecks;
    }
    // The job shares the state, so it can complete even if the caller has thrown the returned
    // check away.
    s.thread.Run([state = check.state_] {
        DependencyStatus status;
        {
            std::lock_guard lock(service().mutex);
            // Read when the job runs and not when the check was asked for, so a
            // SetDependencyStatus made in between still counts.
            status = service().status;
        }
        std::vector<std::function<void(DependencyStatus)>> continuations;
        {
            // Status is set and the list taken under one lock. ContinueWithOnMainThread tests and
            // adds under the same lock, so a continuation either lands in this list or finds the
            // status, and is neither lost nor run twice.
            std::lock_guard lock(state->mutex);
            state->status = status;
            continuations = std::move(state->continuations);
        }
        for (auto& continuation : continuations) {
            continuation(status);
        }
    });
    return check;
}

void Analytics::ContinueWithOnMainThread(const DependencyCheck& check,
                                         std::function<void(DependencyStatus)> continuation) {
    // The queue is fetched now, on the calling thread, because post may run later on the service's
    // thread.
    auto post = [queue = Engine::Current().mainThreadQueue(),
                 continuation = std::move(continuation)](DependencyStatus status) {
        queue->Post([continuation, status] { continuation(status); });
    };
    std::unique_lock lock(check.state_->mutex);
    if (!check.state_->status) {
        check.state_->continuations.push_back(std::move(post));
        return;
    }
    // Copied while the lock is held, so that the post can happen after it is released.
    const DependencyStatus status = *check.state_->status;
    lock.unlock();
    post(status);
}

void Analytics::SetAnalyticsCollectionEnabled(bool enabled) {
    std::lock_guard lock(service().mutex);
    service().collectionEnabled = enabled;
}

void Analytics::SetSessionTimeoutDuration(std::chrono::milliseconds timeout) {
    std::lock_guard lock(service().mutex);
    service().sessionTimeout = timeout;
}

void Analytics::SubscribeTokenReceived(TokenReceivedHandler handler) {
    std::lock_guard lock(service().mutex);
    service().tokenHandlers.push_back(std::move(handler));
}

void Analytics::SubscribeMessageReceived(MessageReceivedHandler handler) {
    std::lock_guard lock(service().mutex);
    service().messageHandlers.push_back(std::move(handler));
}

void Analytics::GetTokenAsync(std::function<void(const TokenResult&)> completion) {
    Service& s = service();
    {
        std::lock_guard lock(s.mutex);
        ++s.tokenRequests;
    }
    // The outcome is settled when the job runs: a FailTokenRequests call made after this one but
    // before the job still refuses the token.
    s.thread.Run([completion = std::move(completion)] {
        TokenResult result;
        {
            std::lock_guard lock(service().mutex);
            if (service().tokenFailure) {
                // The failure is handed over as an exception pointer and not thrown, so the
                // completion receives it in the same way as a token.
                result.Failure =
                    std::make_exception_ptr(std::runtime_error(*service().tokenFailure));
            } else {
                result.Token = service().token;
            }
        }
        completion(result);
    });
}

void AnalyticsTestControl::Reset() {
    Service& s = service();
    // The wait comes before the lock, because the jobs take this mutex themselves; waiting with it
    // held could block for ever.
    s.thread.WaitIdle();
    std::lock_guard lock(s.mutex);
    s.status = DependencyStatus::Available;
    s.token = kDefaultToken;
    s.tokenFailure.reset();
    s.collectionEnabled = false;
    s.sessionTimeout.reset();
    s.dependencyChecks = 0;
    s.tokenRequests = 0;
    s.tokenHandlers.clear();
    s.messageHandlers.clear();
}

void AnalyticsTestControl::SetDependencyStatus(DependencyStatus status) {
    std::lock_guard lock(service().mutex);
    service().status = status;
}

void AnalyticsTestControl::SetToken(std::string token) {
    std::lock_guard lock(service().mutex);
    service().token = std::move(token);
}

void AnalyticsTestControl::FailTokenRequests(std::optional<std::string> message) {
    std::lock_guard lock(service().mutex);
    // An empty optional ends the failures. An empty string does not, as the optional still holds a
    // value.
    service().tokenFailure = std::move(message);
}

void AnalyticsTestControl::PushToken(std::string token) {
    // Stored at once on the calling thread, so token requests see it even before the handlers have
    // been told.
    SetToken(token);
    service().thread.Run([token = std::move(token)] {
        // Each notification carries its own token. After pushing "a" and then "b", the first one
        // still reports "a", even if the stored token is already "b".
        const TokenReceivedEventArgs args{token};
        for (const auto& handler : Copy(service().tokenHandlers)) {
            handler(Sender(), args);
        }
    });
}

void AnalyticsTestControl::PushMessage(Message message) {
    // A message is only delivered, not kept: a handler that subscribes after the job has run does
    // not get it.
    service().thread.Run([message = std::move(message)] {
        const MessageReceivedEventArgs args{message};
        // The loop keeps the temporary copy alive until it ends, so the handlers stay valid even
        // if the stored list changes.
        for (const auto& handler : Copy(service().messageHandlers)) {
            handler(Sender(), args);
        }
    });
}

void AnalyticsTestControl::WaitIdle() {
    service().thread.WaitIdle();
}

bool AnalyticsTestControl::collectionEnabled() {
    std::lock_guard lock(service().mutex);
    return service().collectionEnabled;
}

// Empty until a time-out has been set since the start or the last Reset, which tells "never set"
// apart from zero.
std::optional<std::chrono::milliseconds> AnalyticsTestControl::sessionTimeout() {
    std::lock_guard lock(service().mutex);
    return service().sessionTimeout;
}

int AnalyticsTestControl::dependencyChecks() {
    std::lock_guard lock(service().mutex);
    return service().dependencyChecks;
}

int AnalyticsTestControl::tokenRequests() {
    std::lock_guard lock(service().mutex);
    return service().tokenRequests;
}

int AnalyticsTestControl::tokenSubscribers() {
    std::lock_guard lock(service().mutex);
    return static_cast<int>(service().tokenHandlers.size());
}

int AnalyticsTestControl::messageSubscribers() {
    std::lock_guard lock(service().mutex);
    return static_cast<int>(service().messageHandlers.size());
}

// Lets a test compare thread ids to check that a handler ran on the service's thread.
std::thread::id AnalyticsTestControl::serviceThread() {
    return service().thread.id();
}

}  // namespace engine
