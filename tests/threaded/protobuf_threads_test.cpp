#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "framework/codec/MessageRegistry.h"
#include "framework/codec/ProtobufHelper.h"
#include "framework/codec/test_messages.pb.h"

namespace {

using codec_test::Checked;
using engine::ByteArray;

// Network threads parse at once, while the main thread sets and clears a hook. The first parses
// also make the registry, so this runs without the fixture, which would make it beforehand.
TEST(ProtobufHelperThreads, ParsesFromSeveralThreadsWhileHooksChange) {
    Checked checked;
    checked.set_value(21);
    const ByteArray bytes = ProtobufHelper::ToBytes(checked);
    const auto count = static_cast<std::int32_t>(bytes.size());
    constexpr int kThreads = 4;
    constexpr int kParses = 200;

    std::atomic<int> ready = 0;
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            ++ready;
            while (ready < kThreads + 1) {
            }
            for (int i = 0; i < kParses; ++i) {
                const auto named = ProtobufHelper::FromBytes("codec_test.Checked", bytes, 0, count);
                const auto& parsed = dynamic_cast<const Checked&>(*named);
                // With or without the hook, never anything in between.
                if (parsed.value() != 21 || (parsed.doubled() != 0 && parsed.doubled() != 42)) {
                    ++wrong;
                }
            }
        });
    }
    ++ready;
    while (ready < kThreads + 1) {
    }
    for (int i = 0; i < kParses; ++i) {
        MessageRegistry::Instance().SetEndInit<Checked>(
            [](Checked& message) { message.set_doubled(2 * message.value()); });
        MessageRegistry::Instance().SetEndInit<Checked>(nullptr);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
