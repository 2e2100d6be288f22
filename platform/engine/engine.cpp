/*
 * Runs the engine's frame loop and owns the scenes, frame hooks, tracked operations and posted
 * tasks it works through. One Engine registers itself in g_current, and the static accessors find
 * it there. Step advances the clock, publishes it for other threads, then runs the phases in a
 * fixed order ending with deferred destruction. Callbacks may add or remove work while a phase
 * runs, so loops go by index or over a list taken out beforehand, and removed entries stay as
 * empty slots until the frame's end. Posting a task takes a lock; Step and Current throw off the
 * main thread.
 */
#include "platform/engine.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "platform/engine/invoke.h"
#include "platform/log.h"

namespace engine {
namespace {

// The registered engine, or null. The constructor claims it by compare-exchange and the destructor
// clears it as its last step.
std::atomic<Engine*> g_current{nullptr};

}  // namespace

void TaskQueue::Post(std::function<void()> task, SourceLocation postedAt) {
    {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            tasks_.push_back({std::move(task), postedAt});
            return;
        }
    }
    // Dropped here, outside the lock: what the task holds may post again as it goes.
}

void TaskQueue::Close() {
    // Declared before the lock, so it is destroyed after the lock is released: a dropped task
    // whose captures post again on destruction would otherwise block on mutex_.
    std::vector<Task> dropped;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(tasks_);
}

// Empties the queue under the lock and hands the tasks over, so they run unlocked and whatever
// they post lands in the fresh list.
std::vector<TaskQueue::Task> TaskQueue::TakeAll() {
    std::lock_guard lock(mutex_);
    return std::exchange(tasks_, {});
}

Engine::Engine() {
    Engine* expected = nullptr;
    // The exchange succeeds only from null. A second engine throws here, and since its destructor
    // then never runs, the first one's registration stays intact.
    if (!g_current.compare_exchange_strong(expected, this)) {
        throw std::logic_error("Only one engine may exist at a time");
    }
    loadedScenes_.push_back(std::unique_ptr<Scene>(new Scene("", nextSceneHandle_++, true)));
    // The persistent and staging scenes are kept apart from loadedScenes_, so ReplaceLoadedScenes
    // leaves their roots alone.
    persistentScene_.reset(new Scene("DontDestroyOnLoad", -1, true));
    stagingScene_.reset(new Scene("Staging", -2, false));
    std::unique_ptr<GameObject> staging(
        new GameObject(*this, *stagingScene_, "Staging", TransformKind::Plain));
    // Kept inactive so that behaviours under it are not woken: ActivateBehaviour returns early for
    // an object that is inactive in its hierarchy.
    staging->activeSelf_ = false;
    staging->activeInHierarchy_ = false;
    staging_ = staging.get();
    stagingScene_->roots_.Add(std::move(staging));
}

Engine::~Engine() {
    // Closed first, so tasks posted by the teardown callbacks are dropped instead of queued for a
    // frame that won't come.
    tasks_->Close();
    // Tear down as a quitting app does: every object gets OnDisable and OnDestroy.
    for (auto& scene : loadedScenes_) {
        DestroyRoots(*scene);
    }
    DestroyRoots(*persistentScene_);
    DestroyRoots(*stagingScene_);
    for (auto& state : routines_) {
        Finish(*state);
    }
    routines_.clear();
    updateList_.clear();
    // Freed while alive_ and g_current are still set, because the destructors of components may
    // remove frame hooks or look up the engine.
    FreeBuried();
    alive_.reset();
    g_current.store(nullptr);
}

// Can be called from any thread, unlike Current, which adds the main-thread check. TryCurrent
// returns null where this throws.
Engine& Engine::Running() {
    Engine* current = g_current.load();
    if (current == nullptr) {
        throw std::logic_error("No engine is running");
    }
    return *current;
}

Engine& Engine::Current() {
    Engine& current = Running();
    current.RequireMainThread("Engine::Current");
    return current;
}

void Engine::FailOffMainThread(std::string_view operation) {
    throw std::logic_error(std::string(operation) +
                           " was called on a thread other than the main one (the thread that "
                           "created the Engine); use Engine::Post to run it on the main thread");
}

ScopedFrameHook::ScopedFrameHook(ScopedFrameHook&& other) noexcept
    : engine_(std::exchange(other.engine_, nullptr)),
      id_(std::exchange(other.id_, 0)),
      engineAlive_(std::move(other.engineAlive_)) {}

ScopedFrameHook& ScopedFrameHook::operator=(ScopedFrameHook&& other) noexcept {
    if (this != &other) {
        Reset();
        engine_ = std::exchange(other.engine_, nullptr);
        id_ = std::exchange(other.id_, 0);
        engineAlive_ = std::move(other.engineAlive_);
    }
    return *this;
}

void ScopedFrameHook::Reset() {
    // A handle that outlives its engine has nothing left to remove.
    if (id_ != 0 && !engineAlive_.expired()) {
        engine_->RemoveFrameHook(id_);
    }
    Release();
}

// Gives up the handle without removing the hook, which then stays until someone passes the
// returned id to RemoveFrameHook or the engine ends.
std::uint64_t ScopedFrameHook::Release() {
    engine_ = nullptr;
    engineAlive_.reset();
    return std::exchange(id_, 0);
}

// Under AddressSanitizer objects stay on the plain heap, where its quarantine keeps catching a
// use of a destroyed object long after its memory would have been reused from a pool.
#if defined(__SANITIZE_ADDRESS__)
#define RF_OBJECTS_ON_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RF_OBJECTS_ON_PLAIN_HEAP 1
#endif
#endif

ObjectPool* ObjectPool::ForThisThread() {
#if defined(RF_OBJECTS_ON_PLAIN_HEAP)
    return nullptr;
#else
    // Only the main thread gets the pool. It is the thread that created the engine and stored
    // g_current, so it sees its own store even with a relaxed load; other threads get null.
    Engine* current = g_current.load(std::memory_order_relaxed);
    return current != nullptr && current->IsMainThread() ? current->objectPool_.get() : nullptr;
#endif
}

Engine* Engine::TryCurrent() {
    return g_current.load();
}

void Engine::SetTimeScale(double scale) {
    // Written as a negated comparison so that NaN is rejected too. Zero is allowed and stops game
    // time while unscaled time goes on.
    if (!(scale >= 0)) {
        throw std::invalid_argument("Time scale must be zero or more, got " +
                                    std::to_string(scale));
    }
    clock_.timeScale = scale;
    PublishClock();
}

// The frame count goes last: a thread that reads it reads the rest of that frame's clock too.
void Engine::PublishClock() {
    sharedClock_.deltaTime.store(clock_.deltaTime, std::memory_order_relaxed);
    sharedClock_.unscaledDeltaTime.store(clock_.unscaledDeltaTime, std::memory_order_relaxed);
    sharedClock_.time.store(clock_.time, std::memory_order_relaxed);
    sharedClock_.unscaledTime.store(clock_.unscaledTime, std::memory_order_relaxed);
    sharedClock_.timeScale.store(clock_.timeScale, std::memory_order_relaxed);
    sharedClock_.frameCount.store(clock_.frameCount, std::memory_order_release);
}

void Engine::SetApplicationFocus(bool hasFocus) {
    // Only queued here. The first member tells focus (true) from pause (false), and sharing one
    // list keeps the two kinds in the order they were reported.
    pendingAppEvents_.emplace_back(true, hasFocus);
}

void Engine::SetApplicationPause(bool paused) {
    pendingAppEvents_.emplace_back(false, paused);
}

ScopedFrameHook Engine::AddFrameHook(FramePhase phase, std::function<void()> hook,
                                     SourceLocation addedAt) {
    const HookId id = nextHookId_++;
    hooks_.push_back({id, phase, std::move(hook), addedAt});
    return ScopedFrameHook(*this, id, alive_);
}

void Engine::RemoveFrameHook(HookId id) {
    for (auto& hook : hooks_) {
        if (hook.id == id) {
            hook.hook = nullptr;  // compacted after the frame, as a hook may remove itself
        }
    }
}

// Null and already finished operations are not kept, so each entry starts out with something to
// poll.
void Engine::Track(std::shared_ptr<AsyncOperation> operation) {
    if (operation && !operation->isDone()) {
        operations_.push_back(std::move(operation));
    }
}

// The pointers are not owning and die with the next ReplaceLoadedScenes. The persistent and
// staging scenes are left out.
std::vector<Scene*> Engine::loadedScenes() const {
    std::vector<Scene*> scenes;
    for (const auto& scene : loadedScenes_) {
        scenes.push_back(scene.get());
    }
    return scenes;
}

Scene& Engine::ReplaceLoadedScenes(std::string name) {
    std::vector<std::unique_ptr<Scene>> old = std::move(loadedScenes_);
    loadedScenes_.clear();
    // The new scene is in place before the old roots are destroyed, so an OnDestroy that asks for
    // the loaded scenes finds it rather than an empty list.
    loadedScenes_.push_back(
        std::unique_ptr<Scene>(new Scene(std::move(name), nextSceneHandle_++, true)));
    for (auto& scene : old) {
        DestroyRoots(*scene);
    }
    return *loadedScenes_.front();
}

void Engine::DestroyRoots(Scene& scene) {
    // Whatever an OnDestroy parks in the scene dies with it.
    while (!scene.roots_.empty()) {
        // Walks a snapshot because each destruction takes the root out of roots_.
        for (GameObject* root : scene.roots_.Snapshot()) {
            DestroyGameObjectNow(*root);
        }
    }
}

// Moves the whole tree that holds the object, since scenes own roots only. Trees already
// persistent or still staged are left where they are.
void Engine::DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->parent_ != nullptr) {
        root = root->parent_;
    }
    if (root->scene_ == persistentScene_.get() || root->scene_ == stagingScene_.get()) {
        return;
    }
    std::unique_ptr<GameObject> owned = root->scene_->roots_.Take(*root);
    if (!owned) {
        return;
    }
    persistentScene_->roots_.Add(std::move(owned));
    root->SetScene(*persistentScene_);
}

void Engine::DontDestroyOnLoadDetached(GameObject& object) {
    // A staged object joins a scene only when it is committed, and a dying one keeps nothing.
    if (object.scene_ == stagingScene_.get() || object.destroying_ || !object.alive()) {
        return;
    }
    // Made a root first, so that only this object and its descendants move, not the tree it was
    // part of.
    object.transform().SetParent(nullptr, true);
    DontDestroyOnLoad(object);
}

// The visitor's false ends the walk across scenes as well. Persistent roots come last and staged
// ones are not visited.
void Engine::ForEachRoot(const std::function<bool(const GameObject&)>& visit) const {
    for (const auto& scene : loadedScenes_) {
        if (!scene->roots_.ForEach(visit)) {
            return;
        }
    }
    persistentScene_->roots_.ForEach(visit);
}

void Engine::Step(double unscaledSeconds) {
    RequireMainThread("Engine::Step");
    if (!(unscaledSeconds >= 0)) {
        throw std::invalid_argument("A frame cannot last " + std::to_string(unscaledSeconds) +
                                    " seconds");
    }
    // The count rises before any callback, which is what lets waits begun in the previous frame
    // come due in this one.
    ++clock_.frameCount;
    clock_.unscaledDeltaTime = unscaledSeconds;
    // With a time scale of 0.5, Step(0.02) adds 0.01 to game time and 0.02 to unscaled time.
    clock_.deltaTime = unscaledSeconds * clock_.timeScale;
    clock_.unscaledTime += unscaledSeconds;
    clock_.time += clock_.deltaTime;
    PublishClock();

    DeliverFocusAndPause();
    RunHooks(FramePhase::Input);
    // Before the updates, so a behaviour gets its first Update in the same frame as its Start.
    RunStarts();
    RunUpdates();
    RunRoutines();
    RunHooks(FramePhase::Tweens);
    // After the routines, so a routine waiting on an operation that finishes in this poll resumes
    // in the next frame.
    PollOperations();
    RunHooks(FramePhase::AsyncWork);
    RunPostedTasks();
    RunHooks(FramePhase::Layout);
    RunHooks(FramePhase::Render);
    RunEndOfFrameDestruction();
}

void Engine::RunHooks(FramePhase phase) {
    for (std::size_t i = 0; i < hooks_.size(); ++i) {
        if (hooks_[i].phase == phase && hooks_[i].hook) {
            // The copy also keeps the callable alive when the hook removes itself, which clears
            // the stored one in mid-call. A hook added to the phase now running still runs this
            // frame.
            auto hook = hooks_[i].hook;  // the hook may add hooks and move the vector
            const SourceLocation addedAt = hooks_[i].addedAt;
            RunLogged([] { return "Frame hook"; }, hook, [&] { return Origin("added", addedAt); });
        }
    }
}

void Engine::DeliverFocusAndPause() {
    // Taken out first, so changes reported by the callbacks wait for the next frame.
    auto events = std::exchange(pendingAppEvents_, {});
    for (const auto& event : events) {
        const bool isFocus = event.first;
        const bool value = event.second;
        (isFocus ? hasFocus_ : paused_) = value;
        for (std::size_t i = 0; i < updateList_.size(); ++i) {
            Behaviour* behaviour = updateList_[i].behaviour;
            // A null entry is the slot of a behaviour destroyed earlier in the frame. Start need
            // not have run, only Awake.
            if (behaviour == nullptr || !behaviour->awoken_ || !behaviour->isActiveAndEnabled() ||
                DestroyRequested(*behaviour)) {
                continue;
            }
            if (isFocus) {
                Invoke(*behaviour, "OnApplicationFocus",
                       [&] { behaviour->OnApplicationFocus(value); });
            } else {
                Invoke(*behaviour, "OnApplicationPause",
                       [&] { behaviour->OnApplicationPause(value); });
            }
        }
    }
}

void Engine::RunStarts() {
    // Starts queued while this runs wait for the next frame.
    auto queued = std::exchange(pendingStarts_, {});
    for (auto& ref : queued) {
        Behaviour* behaviour = ref.get();
        // The reference yields null once its behaviour is gone, so a queued Start can't reach a
        // destroyed one.
        if (behaviour == nullptr || behaviour->started_ || DestroyRequested(*behaviour)) {
            continue;
        }
        if (!behaviour->isActiveAndEnabled()) {
            behaviour->startQueued_ = false;  // queued again when it is next enabled
            continue;
        }
        // Set before the call, so a Start that throws is logged and not tried again, and Updates
        // follow regardless.
        behaviour->started_ = true;
        RefreshUpdates(*behaviour);
        Invoke(*behaviour, "Start", [&] { behaviour->Start(); });
    }
}

void Engine::RunUpdates() {
    // Behaviours added during this loop have not started and are skipped until they have.
    for (std::size_t i = 0; i < updateList_.size(); ++i) {
        // Slots of destroyed behaviours have this flag cleared as well, so the pointer read below
        // is not null.
        if (!updateList_[i].updates) {
            continue;
        }
        Behaviour* behaviour = updateList_[i].behaviour;
        if (pendingDestroy_.empty() || !DestroyRequested(*behaviour)) {
            Invoke(*behaviour, "Update", [behaviour] { behaviour->Update(); });
        }
    }
}

void Engine::PollOperations() {
    for (std::size_t i = 0; i < operations_.size(); ++i) {
        // The shared copy keeps the operation alive if Poll tracks another one and the vector
        // moves. An operation that throws stays listed and is polled again next frame unless it
        // reports being done.
        auto operation = operations_[i];
        if (operation->isDone()) {
            continue;
        }
        RunLogged([] { return "Asynchronous operation"; }, [&] { operation->Poll(); });
    }
    std::erase_if(operations_, [](const auto& operation) { return operation->isDone(); });
}

void Engine::RunPostedTasks() {
    for (auto& task : tasks_->TakeAll()) {
        RunLogged([] { return "Posted task"; }, task.run,
                  [&] { return Origin("posted", task.postedAt); });
    }
}

void Engine::RunEndOfFrameDestruction() {
    // Repeats until nothing is queued, so what an OnDestroy asks to destroy goes in this same
    // frame.
    while (!pendingDestroy_.empty()) {
        auto batch = std::exchange(pendingDestroy_, {});
        for (auto& ref : batch) {
            if (Object* object = ref.get()) {
                DestroyImmediate(*object);
                // No call of the object's is under way at the frame's end: it can go while its
                // memory is still in the caches.
                FreeBuried();
            }
            ref.Reset();  // while the token is still in the caches, not in a pass of its own
        }
    }
    std::erase_if(hooks_, [](const FrameHook& hook) { return !hook.hook; });
    // Before the update list is compacted, as freeing may destroy further behaviours and leave
    // more holes.
    FreeBuried();
    if (updateListHasHoles_) {
        std::erase_if(updateList_, [](const UpdateEntry& entry) { return !entry.behaviour; });
        for (std::size_t i = 0; i < updateList_.size(); ++i) {
            // Every slot index must match its position again. With entries A, hole, C, the last
            // moves from slot 2 to 1; a stale 2 would make RefreshUpdates write past the end.
            updateList_[i].behaviour->updateSlot_ = i;
        }
        updateListHasHoles_ = false;
    }
}

// Freeing a component may bury more: its members may own handles that destroy other objects.
void Engine::FreeBuried() {
    while (!buriedComponents_.empty() || !buriedObjects_.empty()) {
        // Moved into locals that are freed at the end of each round, so anything buried meanwhile
        // goes into the emptied members and is picked up by the next round.
        auto components = std::exchange(buriedComponents_, {});
        auto objects = std::exchange(buriedObjects_, {});
    }
}

}  // namespace engine
