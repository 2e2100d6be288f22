// The engine from other threads: scene operations fail at once naming the way to the main thread,
// while Time, the log and Post serve every thread.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"

namespace {

using engine::GameObject;
using testing::HasSubstr;

// Carries no behaviour; it gives the component operations below a type to add and to look for.
class Marker : public engine::Behaviour {};

// The message of what call threw on another thread, or "" when it did not throw.
std::string ThrownOnAnotherThread(const std::function<void()>& call) {
    std::string message;
    // The thread is joined before message is read, so the plain string needs no lock. Only
    // std::logic_error is caught: another exception type would leave the thread's function and
    // terminate the test program.
    std::thread([&] {
        try {
            call();
        } catch (const std::logic_error& error) {
            message = error.what();
        }
    }).join();
    return message;
}

// The operation text is both what the error must contain and the label printed when a check fails.
struct OffThreadCase {
    const char* operation;
    std::function<void(engine::Engine&, GameObject&)> call;
};

TEST(EngineThreadsTest, SceneOperationsOffTheMainThreadFailNamingTheFixAndChangeNothing) {
    const OffThreadCase cases[] = {
        {"Engine::Current", [](engine::Engine&, GameObject&) { engine::Engine::Current(); }},
        {"GameObject::Create", [](engine::Engine&, GameObject&) { GameObject::Create("made"); }},
        {"GameObject::Create",
         [](engine::Engine&, GameObject& object) {
             // Passing a parent covers the second way to create an object; a child made here would
             // show in the childCount check.
             GameObject::Create("child", &object.transform());
         }},
        {"GameObject::Find", [](engine::Engine&, GameObject&) { GameObject::Find("object"); }},
        {"FindObjectOfType",
         [](engine::Engine& engine, GameObject&) { engine.FindObjectOfType<Marker>(); }},
        {"AddComponent",
         [](engine::Engine&, GameObject& object) { object.AddComponent<Marker>(); }},
        {"GameObject::SetActive",
         [](engine::Engine&, GameObject& object) { object.SetActive(false); }},
        {"Destroy", [](engine::Engine& engine, GameObject& object) { engine.Destroy(object); }},
        {"DestroyImmediate",
         [](engine::Engine& engine, GameObject& object) { engine.DestroyImmediate(object); }},
        {"Engine::Step", [](engine::Engine& engine, GameObject&) { engine.Step(0.1); }},
    };
    for (const auto& each : cases) {
        // Each case gets its own engine, so the counts below start from the same state: one root
        // object, one Marker and one finished frame.
        engine::Engine engine;
        auto object = GameObject::Create("object");
        object->AddComponent<Marker>();
        engine.Step(0.1);

        const std::string message = ThrownOnAnotherThread([&] { each.call(engine, *object); });
        EXPECT_THAT(message, HasSubstr(each.operation)) << each.operation;
        EXPECT_THAT(message, HasSubstr("use Engine::Post")) << each.operation;

        // Another frame runs before the checks, so that a change put off until a later frame would
        // show up too.
        engine.Step(0.1);
        ASSERT_TRUE(object) << each.operation;
        EXPECT_TRUE(object->activeSelf()) << each.operation;
        // The object has two components with its one Marker, so a Marker added off the main thread
        // would make three.
        EXPECT_EQ(object->components().size(), 2u) << each.operation;
        EXPECT_EQ(object->transform().childCount(), 0u) << each.operation;
        EXPECT_EQ(engine.activeScene().rootCount(), 1u) << each.operation;
        // The two frames are the main thread's own steps. Had the Engine::Step case run its frame,
        // this would be 3.
        EXPECT_EQ(engine.clock().frameCount, 2u) << each.operation;
    }
}

TEST(EngineThreadsTest, PostedWorkReachesTheMainThreadAndItsFailureNamesWhereItWasPosted) {
    engine::ScopedLogCapture capture;
    engine::Engine engine;
    std::thread::id ranOn;
    int failingLine = 0;
    std::thread([&] {
        // ranOn can be a plain variable: the poster is joined before the step that runs the task.
        engine.Post([&] { ranOn = std::this_thread::get_id(); });
        // clang-format off
        failingLine = __LINE__; engine.Post([] { throw std::runtime_error("task failed"); });
        // clang-format on
    }).join();
    engine.Step(0.1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(capture.Count("Posted task threw: task failed (posted at " + std::string(__FILE__) +
                            ":" + std::to_string(failingLine) + ")"),
              1u);
}

TEST(EngineThreadsTest, TimeAndTheLogServeOtherThreadsWhileFramesRun) {
    engine::ScopedLogCapture capture;
    engine::Engine engine;
    // Set before the readers start, so they can expect a scale of 2 from their first read.
    engine.SetTimeScale(2);
    constexpr int kReads = 2'000;
    constexpr int kReaders = 4;
    std::atomic<int> readersDone{0};
    std::atomic<int> faults{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            std::uint64_t lastFrame = 0;
            for (int reads = 1; reads <= kReads; ++reads) {
                // The frame number is read before the delta. Once it is above 0, a step of 0.25
                // has begun, so the later read must give 0.25; read the other way round, the delta
                // could date from before the first frame.
                const std::uint64_t frame = engine::Time::frameCount();
                const double scale = engine::Time::timeScale();
                const double delta = engine::Time::unscaledDeltaTime();
                if (frame < lastFrame || scale != 2 || (frame > 0 && delta != 0.25)) {
                    ++faults;
                }
                lastFrame = frame;
                if (reads % 500 == 0) {
                    engine::Log::Info("reader " + std::to_string(r) + " read " +
                                      std::to_string(reads) + " times");
                }
            }
            engine::Log::Info("reader " + std::to_string(r) + " read up to frame " +
                              std::to_string(lastFrame));
            ++readersDone;
        });
    }
    int frames = 0;
    // Frames keep running until the last reader has finished, so the reads overlap with steps. The
    // number of frames differs from run to run and is therefore counted.
    while (readersDone.load() < kReaders) {
        engine.Step(0.25);
        ++frames;
    }
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(faults.load(), 0);
    // Each step adds 0.25 scaled by 2, so ten frames would give 5.0.
    EXPECT_DOUBLE_EQ(engine::Time::time(), frames * 0.5);
    // Every line arrives whole, once.
    for (int r = 0; r < kReaders; ++r) {
        // The text stops before the frame number, which differs from run to run.
        EXPECT_EQ(capture.Count("reader " + std::to_string(r) + " read up to frame "), 1u) << r;
        EXPECT_EQ(capture.Count("reader " + std::to_string(r) + " read " + std::to_string(kReads) +
                                " times"),
                  1u)
            << r;
    }
}

}  // namespace
