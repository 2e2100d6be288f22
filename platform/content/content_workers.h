#pragma once
// A few threads that live as long as the content system and share the bulk of a bundle's load
// (reading the file, checking checksums, inflating) with the thread that loads it. They are
// started when a load first wants them, at most kMostHelpers, and sleep between loads. Loads from
// several threads at once share them.

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class ContentWorkers {
  public:
    // Besides the loading thread, which always does a share.
    static constexpr unsigned kMostHelpers = 3;

    // The process's workers. A load holds this while it runs, so the workers outlive it.
    static std::shared_ptr<ContentWorkers> Shared();

    ContentWorkers() = default;
    // Finishes what is queued, then joins every worker.
    ~ContentWorkers();
    ContentWorkers(const ContentWorkers&) = delete;
    ContentWorkers& operator=(const ContentWorkers&) = delete;

    // The cores the calling thread may run on: more threads than that only take turns.
    static unsigned UsableCores();

    // The threads a load of that many bytes takes, on the calling thread's cores.
    static unsigned ThreadsFor(std::uint64_t bytes);

    // Runs work(0) to work(parts - 1), each once, on the calling thread and on up to threads - 1
    // workers, which run on the caller's cores; returns when all have run. work must not throw.
    void Run(std::size_t parts, unsigned threads, const std::function<void(std::size_t)>& work);

  private:
    struct Job {
        const std::function<void(std::size_t)>* work;
        std::size_t parts;
        cpu_set_t cores;
        std::atomic<std::size_t> next{0};
        std::size_t finished = 0;  // parts done, under the lock
        unsigned helping = 0;      // workers inside the job, under the lock
        unsigned wanted = 0;       // workers the job may still take, under the lock
    };
    // Runs parts of job until none is left; the number run.
    static std::size_t Drain(Job& job);
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job*> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

}  // namespace engine
