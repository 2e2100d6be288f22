#include "platform/service/service_thread.h"

#include <utility>

#include "platform/engine/invoke.h"

namespace engine {

ServiceThread::ServiceThread() : thread_([this] { Loop(); }) {}

ServiceThread::~ServiceThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ServiceThread::Run(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void ServiceThread::WaitIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && !running_; });
}

void ServiceThread::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            return;  // stopping, with everything queued done
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        lock.unlock();
        // A throwing handler is the SDK's caller's fault; the thread goes on, as the SDK's does.
        RunLogged([] { return "Service thread job"; }, job);
        job = nullptr;  // released outside the lock
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

}  // namespace engine
