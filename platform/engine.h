#pragma once
// The engine: owns every scene object, runs frames in a fixed order, and is where other threads
// hand work to the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/source_location.h"

namespace engine {

// Phases of a frame that other engine parts hook into, in the order the frame runs them.
enum class FramePhase { Input, Tweens, AsyncWork, Layout, Render };

struct FrameClock {
    std::uint64_t frameCount = 0;
    double deltaTime = 0;
    double unscaledDeltaTime = 0;
    double time = 0;          // scaled seconds since start
    double unscaledTime = 0;  // unscaled seconds since start
    double timeScale = 1;
};

// Frame time of the current engine. Any thread may read it.
class Time {
  public:
    static double deltaTime();
    static double unscaledDeltaTime();
    static double time();
    static double unscaledTime();
    // Seconds of real time since start; the frame steps are the engine's real clock.
    static double realtimeSinceStartup();
    static double timeScale();
    static void SetTimeScale(double scale);
    static std::uint64_t frameCount();
};

// Work handed to the main thread from any thread. Outlives the engine safely: tasks posted to a
// queue whose engine is gone are dropped.
class TaskQueue {
  public:
    struct Task {
        std::function<void()> run;
        SourceLocation postedAt;
    };
    void Post(std::function<void()> task, SourceLocation postedAt = SourceLocation::current());
    std::vector<Task> TakeAll();
    // The engine is gone: pending and later tasks are dropped, releasing what they hold.
    void Close();

  private:
    std::mutex mutex_;
    std::vector<Task> tasks_;
    bool closed_ = false;
};

class Engine;

// A frame hook that is removed when this handle goes, or earlier by Reset.
class [[nodiscard]] ScopedFrameHook {
  public:
    ScopedFrameHook() = default;
    ScopedFrameHook(ScopedFrameHook&& other) noexcept;
    ScopedFrameHook& operator=(ScopedFrameHook&& other) noexcept;
    ScopedFrameHook(const ScopedFrameHook&) = delete;
    ScopedFrameHook& operator=(const ScopedFrameHook&) = delete;
    ~ScopedFrameHook() { Reset(); }

    // 0 when the handle holds no hook.
    std::uint64_t id() const { return id_; }
    void Reset();
    // The hook stays until the engine goes or RemoveFrameHook; the handle holds nothing more.
    std::uint64_t Release();

  private:
    friend class Engine;
    ScopedFrameHook(Engine& engine, std::uint64_t id, std::weak_ptr<const void> engineAlive)
        : engine_(&engine), id_(id), engineAlive_(std::move(engineAlive)) {}

    Engine* engine_ = nullptr;
    std::uint64_t id_ = 0;
    std::weak_ptr<const void> engineAlive_;
};

class Engine {
  public:
    using HookId = std::uint64_t;

    // The new engine becomes the current one; only one exists at a time.
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The current engine, on the main thread (the one that created it); any other thread gets an
    // error naming Post as the way there.
    static Engine& Current();
    // The current engine or nullptr, on any thread.
    static Engine* TryCurrent();

    bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }
    // Throws, naming operation and the fix, when called on another thread than the main one.
    void RequireMainThread(std::string_view operation) const {
        if (!IsMainThread()) {
            FailOffMainThread(operation);
        }
    }

    // Runs one frame: time; input and focus events; pending Starts; Updates in creation order;
    // resumed routines; tweens; completed asynchronous work; posted tasks; layout and drawing;
    // end-of-frame destruction.
    void Step(double unscaledSeconds);

    const FrameClock& clock() const { return clock_; }
    void SetTimeScale(double scale);

    // Any thread: runs task on the main thread in the next frame, in posting order. A task that
    // throws is logged with where it was posted.
    void Post(std::function<void()> task, SourceLocation postedAt = SourceLocation::current()) {
        tasks_->Post(std::move(task), postedAt);
    }
    std::shared_ptr<TaskQueue> mainThreadQueue() const { return tasks_; }

    // Delivered to every live behaviour in the next frame.
    void SetApplicationFocus(bool hasFocus);
    void SetApplicationPause(bool paused);
    bool hasFocus() const { return hasFocus_; }
    bool paused() const { return paused_; }

    // The hook runs every frame in its phase until the returned handle goes. A hook that throws
    // is logged with where it was added.
    ScopedFrameHook AddFrameHook(FramePhase phase, std::function<void()> hook,
                                 SourceLocation addedAt = SourceLocation::current());
    void RemoveFrameHook(HookId id);

    // Polls the operation every frame until it is done.
    void Track(std::shared_ptr<AsyncOperation> operation);

    // Scenes.
    Scene& activeScene() const { return *loadedScenes_.front(); }
    Scene& dontDestroyOnLoadScene() const { return *persistentScene_; }
    std::vector<Scene*> loadedScenes() const;
    // Replaces every loaded scene with a new empty one; roots marked to survive stay.
    Scene& ReplaceLoadedScenes(std::string name);
    // Marks the root of object's hierarchy to survive scene changes, with all it holds.
    void DontDestroyOnLoad(GameObject& object);
    // Marks only object (with its children) to survive scene changes: an object with a parent
    // leaves it, keeping its world placement, and becomes a root of the surviving scene.
    void DontDestroyOnLoadDetached(GameObject& object);

    // A holding area outside every scene, switched off, where objects are built before they join
    // a scene: nothing there runs and nothing there is found.
    Transform& stagingRoot() const { return staging_->transform(); }

    // The first component of type T on an object active in the hierarchy, over the loaded scenes
    // and the surviving one.
    template <class T>
    Ref<T> FindObjectOfType() const {
        RequireMainThread("FindObjectOfType");
        Ref<T> found;
        ForEachRoot([&](const GameObject& root) {
            found = root.GetComponentInChildren<T>(false);
            return !found;
        });
        return found;
    }

    // Visits the roots of the loaded scenes, then of the surviving scene, while visit returns true.
    void ForEachRoot(const std::function<bool(const GameObject&)>& visit) const;

    // Destruction at the end of the frame, or at once.
    void Destroy(Object& object);
    void DestroyImmediate(Object& object);

  private:
    friend class GameObject;
    friend class Behaviour;
    friend class Transform;
    friend struct Routine::Awaiter;
    friend class Coroutine;
    friend class Time;
    friend class ObjectPool;

    struct FrameHook {
        HookId id;
        FramePhase phase;
        std::function<void()> hook;
        SourceLocation addedAt;
    };

    // What Time reads from any thread, written by the main thread as the frame starts.
    struct SharedClock {
        std::atomic<std::uint64_t> frameCount{0};
        std::atomic<double> deltaTime{0};
        std::atomic<double> unscaledDeltaTime{0};
        std::atomic<double> time{0};
        std::atomic<double> unscaledTime{0};
        std::atomic<double> timeScale{1};
    };

    // The current engine, on any thread.
    static Engine& Running();
    [[noreturn]] static void FailOffMainThread(std::string_view operation);
    void PublishClock();

    // Lifecycle plumbing used by GameObject and Behaviour.
    void OnComponentAttached(Component& component);
    void ActivateBehaviour(Behaviour& behaviour);
    void DeactivateBehaviour(Behaviour& behaviour);
    // The behaviour's started, enabled or object-active state changed.
    void RefreshUpdates(const Behaviour& behaviour);
    void DeliverOnDestroy(Behaviour& behaviour);
    // Destroy() has been asked for the behaviour or an object above it.
    bool DestroyRequested(const Behaviour& behaviour) const;
    void DestroyGameObjectNow(GameObject& object);
    void DestroyRoots(Scene& scene);
    void DestroyComponentNow(Component& component);
    void Bury(std::unique_ptr<GameObject> object);
    void Bury(std::unique_ptr<Component> component);
    void FreeBuried();
    template <class Call>
    void Invoke(Behaviour& behaviour, const char* what, Call&& call);

    // Routines.
    Coroutine StartRoutine(Behaviour& owner, Routine routine);
    void StopRoutine(const Coroutine& routine);
    void StopRoutinesOf(Behaviour& owner);
    void Resume(RoutineState& state);
    bool IsReady(const WaitCondition& wait) const;
    void RunRoutines();
    bool ResumeReadyRoutines(bool onlyAwaitingRoutines);
    void Finish(RoutineState& state);

    void RunHooks(FramePhase phase);
    void RunStarts();
    void RunUpdates();
    void DeliverFocusAndPause();
    void PollOperations();
    void RunPostedTasks();
    void RunEndOfFrameDestruction();

    const std::thread::id mainThread_ = std::this_thread::get_id();
    // First in, last out: every member below may hold blocks of it.
    ObjectPool::Owner objectPool_ = ObjectPool::Create();
    std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
    FrameClock clock_;
    SharedClock sharedClock_;
    std::shared_ptr<TaskQueue> tasks_ = std::make_shared<TaskQueue>();

    std::vector<std::unique_ptr<Scene>> loadedScenes_;
    std::unique_ptr<Scene> persistentScene_;
    std::unique_ptr<Scene> stagingScene_;
    GameObject* staging_ = nullptr;
    int nextSceneHandle_ = 1;

    // Whether each behaviour updates is kept here, next to it, so the walk touches only the
    // behaviours it calls.
    struct UpdateEntry {
        Behaviour* behaviour;
        bool updates;
    };
    std::vector<UpdateEntry> updateList_;
    bool updateListHasHoles_ = false;
    std::vector<Ref<Behaviour>> pendingStarts_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    std::vector<std::shared_ptr<AsyncOperation>> operations_;
    std::vector<FrameHook> hooks_;
    HookId nextHookId_ = 1;

    std::vector<Ref<Object>> pendingDestroy_;
    std::vector<std::unique_ptr<GameObject>> buriedObjects_;
    std::vector<std::unique_ptr<Component>> buriedComponents_;

    bool hasFocus_ = true;
    bool paused_ = false;
    std::vector<std::pair<bool, bool>> pendingAppEvents_;  // (isFocus, value)
};

// Free forms, as game code writes them.
inline void Destroy(Object& object) {
    if (object.alive()) {
        Engine::Current().Destroy(object);
    }
}
template <class T>
void Destroy(const Ref<T>& object) {
    if (object) {
        Destroy(static_cast<Object&>(*object));
    }
}
inline void DestroyImmediate(Object& object) {
    if (object.alive()) {
        Engine::Current().DestroyImmediate(object);
    }
}
template <class T>
void DestroyImmediate(const Ref<T>& object) {
    if (object) {
        DestroyImmediate(static_cast<Object&>(*object));
    }
}
inline void DontDestroyOnLoad(GameObject& object) {
    object.engine().DontDestroyOnLoad(object);
}
inline void DontDestroyOnLoadDetached(GameObject& object) {
    object.engine().DontDestroyOnLoadDetached(object);
}

template <class T>
Ref<T> FindObjectOfType() {
    return Engine::Current().FindObjectOfType<T>();
}

}  // namespace engine
