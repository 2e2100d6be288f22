#include "platform/scene/object_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/engine.h"

namespace {

using engine::ObjectPool;

class Counter final : public engine::Behaviour {
  public:
    int value = 0;
};

struct Block {
    void* at;
    std::size_t size;
};

TEST(ObjectPoolTest, BlocksAreAlignedDistinctAndReusedWithinTheirClass) {
    auto pool = ObjectPool::Create();
    std::vector<Block> blocks;
    std::set<std::uintptr_t> starts;
    // Sizes across class edges, past a chunk's worth of one class, and past the largest class.
    for (std::size_t size : {1, 16, 17, 24, 100, 1023, 1024, 1025, 5000}) {
        for (int i = 0; i < 2'000; ++i) {
            void* at = pool->Allocate(size);
            const auto start = reinterpret_cast<std::uintptr_t>(at);
            ASSERT_EQ(start % alignof(std::max_align_t), 0u) << size;
            ASSERT_TRUE(starts.insert(start).second) << "handed out twice, size " << size;
            std::memset(at, 0xab, size);
            blocks.push_back({at, size});
        }
    }
    // A freed block comes back for the next request of its class.
    const Block& of17 = blocks[2 * 2'000 + 10];
    ASSERT_EQ(of17.size, 17u);
    pool->Free(of17.at, of17.size);
    EXPECT_EQ(pool->Allocate(30), of17.at);
    for (const Block& block : blocks) {
        pool->Free(block.at, block.size);
    }
}

// The pool retires with its engine but stays until the last of its blocks has come back.
TEST(ObjectPoolTest, ObjectsAndHandlesOutlivingTheirEngineFreeSafely) {
    std::unique_ptr<engine::Component> unattached;
    engine::Ref<engine::GameObject> handle;
    engine::Coroutine routine;
    {
        engine::Engine engine;
        unattached = std::make_unique<Counter>();
        handle = engine::GameObject::Create("Short-lived");
        ASSERT_TRUE(handle);
        routine = handle->AddComponent<Counter>()->StartCoroutine([]() -> engine::Routine {
            for (;;) {
                co_await engine::NextFrame{};
            }
        }());
        EXPECT_TRUE(routine.isRunning());
    }
    EXPECT_FALSE(handle);
    EXPECT_FALSE(routine.isRunning());
    static_cast<Counter&>(*unattached).value = 1;
    unattached.reset();
    handle.Reset();
    routine = {};
}

TEST(ObjectPoolTest, ObjectsFreedOnAnotherThreadComeBackToTheirEngine) {
    std::unique_ptr<engine::Component> late;
    {
        engine::Engine engine;
        late = std::make_unique<Counter>();
        std::vector<std::unique_ptr<engine::Component>> made;
        for (int i = 0; i < 100; ++i) {
            made.push_back(std::make_unique<Counter>());
        }
        std::thread([&] { made.clear(); }).join();
        // Blocks freed there are taken back here as the main thread allocates again.
        for (int i = 0; i < 100; ++i) {
            auto object = engine::GameObject::Create("After");
            object->AddComponent<Counter>()->value = i;
            EXPECT_EQ(object->GetComponent<Counter>()->value, i);
        }
    }
    // Freed on another thread after the engine has gone as well.
    std::thread([&] { late.reset(); }).join();
}

}  // namespace
