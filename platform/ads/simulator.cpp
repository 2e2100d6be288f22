/*
 * Runs a time-ordered queue of notifications on one thread and keeps the ad objects, the requests
 * held back and the record of deliveries. Callers add work through Notify and NotifyNetwork; Run
 * takes each item when it is due, and the item records itself and then calls the handlers with no
 * simulator lock held. In Auto mode start and inspector requests answer themselves after a random
 * delay, while in Scripted mode they wait for CompleteStarts or CloseInspectors. mutex_ guards the
 * simulator's own state, and where an object's mutex is needed as well, mutex_ is taken first.
 */
#include "platform/ads/simulator.h"

#include <exception>
#include <stdexcept>

#include "platform/log.h"

namespace engine::ads_detail {

Simulator& Simulator::Instance() {
    static Simulator simulator;
    return simulator;
}

// thread_ is the last member declared, so the queue, the mutex and the flags exist before Run
// starts using them.
Simulator::Simulator() : thread_([this] { Run(); }) {}

Simulator::~Simulator() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so that Run cannot check the flag, miss the change and then sleep
        // through the wake-up. Items still queued are not run; one already running is finished
        // before the join returns.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

AdMode Simulator::mode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

void Simulator::SetMode(AdMode mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

// Must not be called from a handler: busy_ stays true until that handler returns, so the wait
// would never end.
void Simulator::Reset() {
    WaitIdle();
    std::unique_lock lock(mutex_);
    // Auto mode's later notifications go with the objects they were for.
    queue_ = {};
    // The thread may have picked up another item after WaitIdle returned, so this waits once more
    // before the objects are changed.
    idle_.wait(lock, [this] { return !busy_; });
    for (const auto& core : objects_) {
        std::lock_guard objectLock(core->mutex);
        // Handles may still share the object after the list is cleared; the flag makes
        // notifications queued for it later count as dropped.
        core->destroyed = true;
        core->handlers = {};
    }
    objects_.clear();
    nextId_ = 1;
    pendingStarts_.clear();
    pendingInspectors_.clear();
    startRequests_ = 0;
    inspectorOpens_ = 0;
    testDeviceIds_.clear();
    deliveries_.clear();
    mode_ = AdMode::Auto;
}

void Simulator::WaitIdle() {
    std::unique_lock lock(mutex_);
    // Items due later (Auto mode's delays) are not waited for; the wait re-checks as time passes.
    while (busy_ || (!queue_.empty() && queue_.top().due <= Clock::now())) {
        idle_.wait_for(lock, std::chrono::milliseconds(1));
    }
}

std::shared_ptr<AdCore> Simulator::Register(AdKind kind, std::string unit,
                                            std::optional<std::vector<int>> customSizeAndPosition) {
    // The object is filled in without a lock, as no other thread can see it yet. The id is given
    // and the object added under one lock, so the list stays in rising id order.
    auto core = std::make_shared<AdCore>();
    core->kind = kind;
    core->unit = std::move(unit);
    core->customSizeAndPosition = std::move(customSizeAndPosition);
    std::lock_guard lock(mutex_);
    core->id = nextId_++;
    objects_.push_back(core);
    return core;
}

std::shared_ptr<AdCore> Simulator::Find(int id) const {
    std::lock_guard lock(mutex_);
    for (const auto& core : objects_) {
        if (core->id == id) {
            return core;
        }
    }
    throw std::out_of_range("The ad simulator has no object " + std::to_string(id) + ".");
}

std::vector<std::shared_ptr<AdCore>> Simulator::Objects() const {
    std::lock_guard lock(mutex_);
    return objects_;
}

namespace {

// An object's state after one of its notifications.
void Follow(AdCore& core, AdNotification notification) {
    // Runs before the handler is called, so a loaded handler already finds loaded set. Closing
    // ends showing but leaves loaded as it was.
    switch (notification) {
        case AdNotification::Loaded:
            core.loaded = true;
            break;
        case AdNotification::FailedToLoad:
            core.loaded = false;
            break;
        case AdNotification::Closed:
        case AdNotification::FailedToShow:
            core.showing = false;
            break;
        default:
            break;
    }
}

}  // namespace

void Simulator::Notify(const std::shared_ptr<AdCore>& core, AdNotification notification,
                       std::function<void(const AdHandlers&)> call, double delay) {
    // The item shares ownership of the object, which thus lives until the notification has been
    // dealt with.
    Enqueue(delay, [this, core, notification, call = std::move(call)] {
        // callMutex stays held through the handler call, while the object's own mutex covers only
        // the state change and the copy of the handlers. The handler can therefore use code that
        // locks the object's state.
        std::lock_guard calling(core->callMutex);
        AdHandlers handlers;
        bool dropped = false;
        {
            std::lock_guard lock(core->mutex);
            dropped = core->destroyed;
            if (!dropped) {
                Follow(*core, notification);
                handlers = core->handlers;
            }
        }
        // Recorded outside the object's lock: Reset takes the simulator's lock, then objects'.
        Record({core->id, notification, dropped});
        if (dropped) {
            return;
        }
        call(handlers);
    });
}

void Simulator::NotifyNetwork(AdNotification notification, std::function<void()> call,
                              double delay) {
    Enqueue(delay, [this, notification, call = std::move(call)] {
        // Object ids start at 1, so 0 marks a delivery of the network itself.
        Record({0, notification, false});
        call();
    });
}

double Simulator::FillDelay() {
    // The lock also covers random_, whose state changes with each draw.
    std::lock_guard lock(mutex_);
    if (mode_ == AdMode::Scripted) {
        return 0;
    }
    return std::uniform_real_distribution<double>(0.5, 2.0)(random_);
}

void Simulator::AddStart(std::function<void()> onComplete) {
    {
        std::lock_guard lock(mutex_);
        ++startRequests_;
        if (mode_ == AdMode::Scripted) {
            pendingStarts_.push_back(std::move(onComplete));
            return;
        }
    }
    // Called after the lock is released, because FillDelay and Enqueue both lock mutex_, which is
    // not recursive.
    NotifyNetwork(AdNotification::StartComplete, std::move(onComplete), FillDelay());
}

void Simulator::CompleteStarts() {
    std::vector<std::function<void()>> starts;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole list out lets the loop queue without the lock, and a request that
        // arrives meanwhile waits for the next call.
        starts.swap(pendingStarts_);
    }
    for (auto& start : starts) {
        NotifyNetwork(AdNotification::StartComplete, std::move(start));
    }
}

void Simulator::AddInspector(std::function<void(const std::optional<AdError>&)> onClosed) {
    {
        std::lock_guard lock(mutex_);
        ++inspectorOpens_;
        if (mode_ == AdMode::Scripted) {
            pendingInspectors_.push_back(std::move(onClosed));
            return;
        }
    }
    // Auto mode closes the inspector without an error: the empty braces make an empty optional.
    NotifyNetwork(
        AdNotification::InspectorClosed, [onClosed = std::move(onClosed)] { onClosed({}); },
        FillDelay());
}

void Simulator::CloseInspectors(std::optional<std::string> error) {
    std::vector<std::function<void(const std::optional<AdError>&)>> inspectors;
    {
        std::lock_guard lock(mutex_);
        inspectors.swap(pendingInspectors_);
    }
    // Every waiting inspector gets its own copy of the same result, which is empty when no error
    // was given.
    std::optional<AdError> closedWith;
    if (error) {
        closedWith = AdError{*error};
    }
    for (auto& inspector : inspectors) {
        NotifyNetwork(AdNotification::InspectorClosed,
                      [inspector = std::move(inspector), closedWith] { inspector(closedWith); });
    }
}

void Simulator::SetTestDeviceIds(std::vector<std::string> ids) {
    std::lock_guard lock(mutex_);
    testDeviceIds_ = std::move(ids);
}

int Simulator::startRequests() const {
    std::lock_guard lock(mutex_);
    return startRequests_;
}

int Simulator::inspectorOpens() const {
    std::lock_guard lock(mutex_);
    return inspectorOpens_;
}

std::vector<std::string> Simulator::testDeviceIds() const {
    std::lock_guard lock(mutex_);
    return testDeviceIds_;
}

std::vector<AdDelivery> Simulator::deliveries() const {
    std::lock_guard lock(mutex_);
    return deliveries_;
}

void Simulator::Record(AdDelivery delivery) {
    std::lock_guard lock(mutex_);
    deliveries_.push_back(delivery);
}

void Simulator::Enqueue(double delay, std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        // Turns seconds into clock ticks, so 0.5 means due 500 ms from now. Items due at the same
        // tick run in the order of their sequence numbers, which are given under this lock.
        const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(delay));
        queue_.push({due, nextSequence_++, std::move(work)});
    }
    wake_.notify_all();
}

void Simulator::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        if (stopping_) {
            return;
        }
        if (queue_.empty()) {
            wake_.wait(lock);
            continue;
        }
        // A copy: the wait releases the lock, and a push may move the queue's items.
        if (const Clock::time_point due = queue_.top().due; due > Clock::now()) {
            // A push wakes this wait early, and the loop then looks at the top again. If the
            // thread is waiting for an item due in 2 s and one with no delay arrives, the new one
            // runs first.
            wake_.wait_until(lock, due);
            continue;
        }
        // top() gives only const access, hence the cast. Moving the callback out leaves due and
        // sequence alone, so the queue's order still holds for the pop.
        auto work = std::move(const_cast<Item&>(queue_.top()).work);
        queue_.pop();
        busy_ = true;
        // Work runs unlocked because it calls Record, which takes mutex_, and because handlers may
        // queue more.
        lock.unlock();
        // Keeps a handler's std::exception from ending the thread, so later items are still
        // delivered.
        try {
            work();
        } catch (const std::exception& error) {
            Log::Error(std::string("An ad notification handler failed: ") + error.what());
        }
        // Frees what the callback captured while the lock is open and busy_ is still set.
        // Destructors may then call the simulator, and WaitIdle returns only after they are done.
        work = nullptr;
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

}  // namespace engine::ads_detail
