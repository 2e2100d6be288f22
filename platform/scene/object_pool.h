#pragma once
// Memory for scene objects and the bookkeeping that lives and dies with them: blocks of a few
// size classes carved from 64 KB chunks, so that objects made together lie together and freeing
// one is a push on its class's free list. One pool belongs to each engine and serves its main
// thread; a pool outlives its engine until its last block comes back.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace engine {

class ObjectPool {
  public:
    // Retires the pool when the owner goes: it is freed once no block of it is in use.
    struct Retire {
        void operator()(ObjectPool* pool) const { pool->RetireByOwner(); }
    };
    using Owner = std::unique_ptr<ObjectPool, Retire>;

    static Owner Create() { return Owner(new ObjectPool()); }

    // The pool of the current engine when called on its main thread, else nullptr.
    static ObjectPool* ForThisThread();

    // Blocks for objects whose owner does not know which pool they came from: a small prefix
    // names it (none for the plain heap, as off the main thread or for large blocks). size is
    // the same in both calls.
    static void* AllocateTagged(std::size_t size);
    static void FreeTagged(void* block, std::size_t size) noexcept;

    // size as given to Allocate.
    void* Allocate(std::size_t size);
    void Free(void* block, std::size_t size) noexcept;

    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

  private:
    static constexpr std::size_t kGranule = 16;
    static constexpr std::size_t kLargestBlock = 1024;
    static constexpr std::size_t kClasses = kLargestBlock / kGranule;
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    // Past the first chunks, chunks are cut from regions the system may back with large pages,
    // so that a walk over many objects misses the address translation cache as rarely as a walk
    // over a few; a small pool never maps one.
    static constexpr std::size_t kRegionBytes = 2 * 1024 * 1024;
    static constexpr std::size_t kChunksBeforeRegions = 16;

    struct FreeBlock {
        FreeBlock* next;
    };
    struct SizeClass {
        FreeBlock* free = nullptr;
        std::byte* next = nullptr;  // unused part of the class's newest chunk
        std::byte* end = nullptr;
    };

    ObjectPool() = default;
    ~ObjectPool() = default;

    static std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }
    void* Carve(SizeClass& sizeClass, std::size_t blockSize);
    std::byte* NewChunk();
    void Release(void* block, std::size_t size) noexcept;
    void FreeElsewhere(void* block, std::size_t size) noexcept;
    void TakeRemoteFrees();
    void ReleaseRemoteFreesLocked();
    void RetireByOwner();

    const std::thread::id owner_ = std::this_thread::get_id();
    SizeClass classes_[kClasses];
    std::vector<std::unique_ptr<std::byte[]>> chunks_;
    struct Unmap {
        void operator()(std::byte* region) const noexcept;
    };
    std::vector<std::unique_ptr<std::byte, Unmap>> regions_;
    std::byte* regionNext_ = nullptr;  // the next chunk of the newest region
    std::byte* regionEnd_ = nullptr;
    std::size_t inUse_ = 0;
    bool retired_ = false;

    // Blocks freed on other threads wait here for the owner.
    struct RemoteFree {
        void* block;
        std::size_t size;
    };
    std::mutex remoteMutex_;
    std::vector<RemoteFree> remoteFrees_;
    std::atomic<bool> hasRemoteFrees_{false};
};

// An allocator over the current pool, for control blocks of lifetime tokens and routine states.
template <class T>
class PoolAllocator {
  public:
    using value_type = T;

    PoolAllocator() : pool_(ObjectPool::ForThisThread()) {}
    template <class U>
    PoolAllocator(const PoolAllocator<U>& other) : pool_(other.pool_) {}

    static_assert(alignof(T) <= alignof(std::max_align_t));

    T* allocate(std::size_t n) {
        if (pool_ == nullptr) {
            return std::allocator<T>().allocate(n);
        }
        return static_cast<T*>(pool_->Allocate(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept {
        if (pool_ == nullptr) {
            std::allocator<T>().deallocate(block, n);
        } else {
            pool_->Free(block, n * sizeof(T));
        }
    }

    template <class U>
    bool operator==(const PoolAllocator<U>& other) const {
        return pool_ == other.pool_;
    }

  private:
    template <class U>
    friend class PoolAllocator;
    ObjectPool* pool_;
};

}  // namespace engine
