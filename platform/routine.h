#pragma once
// Frame routines: C++20 coroutines that a behaviour starts and the frame resumes.
//
//   engine::Routine Blink() {
//       co_await engine::WaitForSeconds{0.5};
//       ...
//   }
//   StartCoroutine(Blink());
//
// A routine runs at once up to its first co_await. It stops, and its coroutine frame is destroyed
// without being resumed, when its behaviour's object is switched off or destroyed. Parameters are
// taken by value: a capturing lambda must not be a routine, its captures die with the lambda.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

#include "platform/scene/async_operation.h"
#include "platform/scene/object_pool.h"

namespace engine {

class Behaviour;
class Engine;
struct RoutineState;

// Resume in the next frame.
struct NextFrame {};
// Resume once this many seconds of scaled game time have passed.
struct WaitForSeconds {
    double seconds;
};
// Resume once this many seconds of unscaled time have passed.
struct WaitForSecondsRealtime {
    double seconds;
};
// Resume in the first frame in which the predicate holds.
struct WaitUntil {
    std::function<bool()> predicate;
};

// A started routine, for stopping it or waiting on it.
class Coroutine {
  public:
    Coroutine() = default;
    bool isRunning() const;
    explicit operator bool() const { return isRunning(); }

  private:
    friend class Engine;
    friend class Behaviour;
    friend class Routine;
    explicit Coroutine(std::weak_ptr<RoutineState> state) : state_(std::move(state)) {}
    std::weak_ptr<RoutineState> state_;
};

struct WaitCondition {
    enum class Kind { None, NextFrame, GameTime, RealTime, Predicate, Operation, Routine };
    Kind kind = Kind::None;
    std::uint64_t frame = 0;
    // What the kind waits on (a time, a predicate, an operation or a routine), one at a time, so
    // that every routine's frame stays small.
    std::variant<double, std::function<bool()>, std::shared_ptr<AsyncOperation>,
                 std::weak_ptr<RoutineState>>
        on;
};

class [[nodiscard]] Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // Suspends the routine until the condition its promise holds; empty, so that it adds
    // nothing to the routine's frame.
    struct Awaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle handle) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        WaitCondition wait;
        std::exception_ptr error;
        Behaviour* owner = nullptr;

        // Frames live beside the objects that start them.
        static void* operator new(std::size_t size) { return ObjectPool::AllocateTagged(size); }
        static void operator delete(void* frame, std::size_t size) {
            ObjectPool::FreeTagged(frame, size);
        }

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        Awaiter await_transform(NextFrame);
        Awaiter await_transform(WaitForSeconds wait);
        Awaiter await_transform(WaitForSecondsRealtime wait);
        Awaiter await_transform(WaitUntil wait);
        Awaiter await_transform(std::shared_ptr<AsyncOperation> operation);
        template <class Operation>
        requires std::is_base_of_v<AsyncOperation, Operation> Awaiter
        await_transform(std::shared_ptr<Operation> operation) {
            return await_transform(std::shared_ptr<AsyncOperation>(std::move(operation)));
        }
        // Waits for a routine started elsewhere.
        Awaiter await_transform(Coroutine routine);
        // Starts a nested routine on the same behaviour and waits for it.
        Awaiter await_transform(Routine&& nested);
    };

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

  private:
    friend class Engine;
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle Release() { return std::exchange(handle_, {}); }
    void Reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }

    Handle handle_;
};

}  // namespace engine
