#pragma once
// A thread of an outside SDK's own: runs jobs one at a time in the order given, as the SDK calls
// its notifications. Destroying it runs what is queued, then joins.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

class ServiceThread {
  public:
    ServiceThread();
    ~ServiceThread();
    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;

    // Any thread.
    void Run(std::function<void()> job);
    // Blocks until nothing is queued or running; never from the service thread itself.
    void WaitIdle();
    std::thread::id id() const { return thread_.get_id(); }

  private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace engine
