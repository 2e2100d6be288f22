#pragma once
// The ad simulator's machinery: its delivery thread, its objects and its record.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads.h"

namespace engine::ads_detail {

// One ad object's state, shared by its handle and the notifications queued for it.
struct AdCore {
    int id = 0;
    AdKind kind = AdKind::Banner;
    std::string unit;
    std::optional<std::vector<int>> customSizeAndPosition;

    // Held while a handler of this object runs, so that Destroy can wait for it.
    std::mutex callMutex;
    mutable std::mutex mutex;
    AdHandlers handlers;
    bool loaded = false;
    bool showing = false;
    bool destroyed = false;
    int loads = 0;
    int shows = 0;
    int hides = 0;
};

class Simulator {
  public:
    using Clock = std::chrono::steady_clock;

    static Simulator& Instance();
    ~Simulator();

    AdMode mode() const;
    bool OnSimulatorThread() const { return std::this_thread::get_id() == thread_.get_id(); }
    void SetMode(AdMode mode);
    void Reset();
    void WaitIdle();

    std::shared_ptr<AdCore> Register(AdKind kind, std::string unit,
                                     std::optional<std::vector<int>> customSizeAndPosition);
    std::shared_ptr<AdCore> Find(int id) const;
    std::vector<std::shared_ptr<AdCore>> Objects() const;

    // Queues a notification of core after delay seconds: skipped (and recorded as dropped) when
    // core is destroyed by then, else its state follows the notification and call gets a copy
    // of its handlers.
    void Notify(const std::shared_ptr<AdCore>& core, AdNotification notification,
                std::function<void(const AdHandlers&)> call, double delay = 0);
    // Queues work of the network itself (start, inspector) after delay seconds.
    void NotifyNetwork(AdNotification notification, std::function<void()> call, double delay = 0);

    // The realistic delay of Auto mode, 0.5 to 2 s; 0 when scripted.
    double FillDelay();

    void AddStart(std::function<void()> onComplete);
    void CompleteStarts();
    void AddInspector(std::function<void(const std::optional<AdError>&)> onClosed);
    void CloseInspectors(std::optional<std::string> error);
    void SetTestDeviceIds(std::vector<std::string> ids);

    int startRequests() const;
    int inspectorOpens() const;
    std::vector<std::string> testDeviceIds() const;
    std::vector<AdDelivery> deliveries() const;

  private:
    struct Item {
        Clock::time_point due;
        std::uint64_t sequence;
        std::function<void()> work;
        bool operator>(const Item& other) const {
            return due != other.due ? due > other.due : sequence > other.sequence;
        }
    };

    Simulator();
    void Enqueue(double delay, std::function<void()> work);
    void Run();
    void Record(AdDelivery delivery);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue_;
    std::uint64_t nextSequence_ = 0;
    bool busy_ = false;
    bool stopping_ = false;

    AdMode mode_ = AdMode::Auto;
    std::vector<std::shared_ptr<AdCore>> objects_;
    int nextId_ = 1;
    std::vector<std::function<void()>> pendingStarts_;
    std::vector<std::function<void(const std::optional<AdError>&)>> pendingInspectors_;
    int startRequests_ = 0;
    int inspectorOpens_ = 0;
    std::vector<std::string> testDeviceIds_;
    std::vector<AdDelivery> deliveries_;
    std::mt19937 random_{std::random_device{}()};

    std::thread thread_;
};

// A notification's call: the handler member of the object's handlers, with args, if it is set.
template <class... Params, class... Args>
std::function<void(const AdHandlers&)> Calling(std::function<void(Params...)> AdHandlers::*handler,
                                               Args... args) {
    return [handler, args...](const AdHandlers& handlers) {
        if (handlers.*handler) {
            (handlers.*handler)(args...);
        }
    };
}

// Auto mode: puts the full-screen ad picture with its close button "btnAdClose" on screen, on
// the main thread; onClose runs there when the button is tapped.
void PostAdScreen(AdKind kind, const std::string& unit, std::function<void()> onClose);

}  // namespace engine::ads_detail
