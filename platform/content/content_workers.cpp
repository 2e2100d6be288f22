#include "platform/content/content_workers.h"

#include <algorithm>
#include <system_error>

namespace engine {

std::shared_ptr<ContentWorkers> ContentWorkers::Shared() {
    static const std::shared_ptr<ContentWorkers> workers = std::make_shared<ContentWorkers>();
    return workers;
}

ContentWorkers::~ContentWorkers() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

unsigned ContentWorkers::UsableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&cores)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned ContentWorkers::ThreadsFor(std::uint64_t bytes) {
    // Below this many bytes a thread, waking a worker costs more than it saves.
    constexpr std::uint64_t kBytesPerThread = std::uint64_t{1} << 20;
    return static_cast<unsigned>(
        std::min<std::uint64_t>({bytes / kBytesPerThread + 1, kMostHelpers + 1, UsableCores()}));
}

std::size_t ContentWorkers::Drain(Job& job) {
    std::size_t ran = 0;
    for (std::size_t part; (part = job.next.fetch_add(1)) < job.parts; ++ran) {
        (*job.work)(part);
    }
    return ran;
}

void ContentWorkers::Run(std::size_t parts, unsigned threads,
                         const std::function<void(std::size_t)>& work) {
    const std::size_t sharing =
        std::min<std::size_t>({parts, std::max(threads, 1u), kMostHelpers + 1});
    const unsigned helpers = sharing > 1 ? static_cast<unsigned>(sharing - 1) : 0;
    if (helpers == 0) {
        for (std::size_t part = 0; part < parts; ++part) {
            work(part);
        }
        return;
    }
    Job job{&work, parts, {}};
    if (sched_getaffinity(0, sizeof job.cores, &job.cores) != 0) {
        CPU_ZERO(&job.cores);
    }
    {
        const std::lock_guard lock(mutex_);
        job.wanted = helpers;
        // Workers start when a load first wants them; with none to spare, the caller runs more.
        while (threads_.size() < helpers) {
            try {
                threads_.emplace_back([this] { Loop(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        jobs_.push_back(&job);
    }
    for (unsigned i = 0; i < helpers; ++i) {
        wake_.notify_one();
    }
    const std::size_t ran = Drain(job);
    std::unique_lock lock(mutex_);
    job.finished += ran;
    // No worker may take the job from now on; those inside it finish their parts.
    std::erase(jobs_, &job);
    done_.wait(lock, [&] { return job.finished == job.parts && job.helping == 0; });
}

void ContentWorkers::Loop() {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            return;  // stopping, and nothing is left to help with
        }
        Job& job = *jobs_.front();
        if (--job.wanted == 0) {
            jobs_.pop_front();
        }
        ++job.helping;
        lock.unlock();
        // A worker runs where the thread it helps may run.
        if (CPU_COUNT(&job.cores) > 0 && !CPU_EQUAL(&mine, &job.cores)) {
            mine = job.cores;
            sched_setaffinity(0, sizeof mine, &mine);
        }
        const std::size_t ran = Drain(job);
        lock.lock();
        job.finished += ran;
        --job.helping;
        if (job.finished == job.parts && job.helping == 0) {
            done_.notify_all();
        }
    }
}

}  // namespace engine
