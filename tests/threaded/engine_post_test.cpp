// Engine::Post from threads other than the main one.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/engine.h"

namespace {

using engine::Time;

class PostTest : public testing::Test {
  protected:
    engine::Engine engine_;
};

struct PostedTask {
    int thread;
    int sequence;
    std::thread::id ranOn;
};

TEST_F(PostTest, FromManyThreadsRunsEachTaskOnceOnTheMainThreadInOrder) {
    constexpr int kThreads = 4;
    constexpr int kTasksEach = 2000;
    std::vector<PostedTask> ran;  // main thread only
    std::atomic<int> posted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTasksEach; ++i) {
                engine_.Post([&ran, t, i] { ran.push_back({t, i, std::this_thread::get_id()}); });
                posted.fetch_add(1);
            }
        });
    }
    // Frames run while the threads post.
    int frames = 0;
    while (ran.size() < static_cast<std::size_t>(kThreads * kTasksEach) && frames < 1'000'000) {
        const int postedBefore = posted.load();
        engine_.Step(0.01);
        ++frames;
        // Whatever was posted before a frame began runs in that frame.
        EXPECT_GE(ran.size(), static_cast<std::size_t>(postedBefore));
    }
    for (auto& thread : threads) {
        thread.join();
    }
    engine_.Step(0.01);

    ASSERT_EQ(ran.size(), static_cast<std::size_t>(kThreads * kTasksEach));
    std::vector<int> next(kThreads, 0);
    for (const auto& task : ran) {
        EXPECT_EQ(task.ranOn, std::this_thread::get_id());
        ASSERT_EQ(task.sequence, next[task.thread]) << "thread " << task.thread;
        ++next[task.thread];
    }
}

TEST(TaskQueueTest, PostingToAQueueWhoseEngineIsGoneDropsTheTask) {
    std::shared_ptr<engine::TaskQueue> queue;
    auto capture = std::make_shared<int>(0);
    std::weak_ptr<int> watch = capture;
    {
        engine::Engine engine;
        queue = engine.mainThreadQueue();
        engine.Post([capture] { ++*capture; });  // never run: the engine goes first
    }
    std::thread poster([&queue, capture = std::move(capture)]() mutable {
        queue->Post([capture] { ++*capture; });
        capture.reset();
    });
    poster.join();
    // Nothing holds the tasks any more, and nothing ran them.
    EXPECT_FALSE(watch.lock());
    EXPECT_TRUE(queue->TakeAll().empty());

    engine::Engine next;
    next.Step(0.1);
}

}  // namespace
