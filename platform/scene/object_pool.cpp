#include "platform/scene/object_pool.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace engine {
namespace {

// A region aligned to its size, marked for large pages, or nullptr where there are none.
std::byte* MapRegion(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Twice the size, then the unaligned ends go back.
    void* mapped =
        mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    auto* start = static_cast<std::byte*>(mapped);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t head = (bytes - address % bytes) % bytes;
    if (head != 0) {
        munmap(start, head);
    }
    munmap(start + head + bytes, bytes - head);
    madvise(start + head, bytes, MADV_HUGEPAGE);  // a hint: without it the region still works
    return start + head;
#else
    (void)bytes;
    return nullptr;
#endif
}

}  // namespace

void ObjectPool::Unmap::operator()(std::byte* region) const noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    munmap(region, kRegionBytes);
#else
    (void)region;
#endif
}

namespace {

// The prefix of a tagged block: the pool it came from, or none. Sized to keep blocks aligned.
struct alignas(std::max_align_t) Tag {
    ObjectPool* pool;
};

}  // namespace

void* ObjectPool::AllocateTagged(std::size_t size) {
    const std::size_t total = size + sizeof(Tag);
    ObjectPool* pool = total <= kLargestBlock ? ForThisThread() : nullptr;
    auto* tag = static_cast<Tag*>(pool != nullptr ? pool->Allocate(total) : ::operator new(total));
    tag->pool = pool;
    return tag + 1;
}

void ObjectPool::FreeTagged(void* block, std::size_t size) noexcept {
    if (block == nullptr) {
        return;
    }
    Tag* tag = static_cast<Tag*>(block) - 1;
    if (tag->pool == nullptr) {
        ::operator delete(tag);
    } else {
        tag->pool->Free(tag, size + sizeof(Tag));
    }
}

void* ObjectPool::Allocate(std::size_t size) {
    if (size > kLargestBlock) {
        return ::operator new(size);
    }
    if (hasRemoteFrees_.load(std::memory_order_relaxed)) {
        TakeRemoteFrees();
    }
    SizeClass& sizeClass = classes_[ClassOf(size)];
    ++inUse_;
    if (FreeBlock* block = sizeClass.free) {
        sizeClass.free = block->next;
        return block;
    }
    return Carve(sizeClass, (ClassOf(size) + 1) * kGranule);
}

// The class's blocks come from its newest chunk in address order, so objects made one after
// another lie one after another.
void* ObjectPool::Carve(SizeClass& sizeClass, std::size_t blockSize) {
    if (sizeClass.next == nullptr || sizeClass.next + blockSize > sizeClass.end) {
        sizeClass.next = NewChunk();
        sizeClass.end = sizeClass.next + kChunkBytes;
    }
    void* block = sizeClass.next;
    sizeClass.next += blockSize;
    return block;
}

std::byte* ObjectPool::NewChunk() {
    if (regionNext_ == regionEnd_ && chunks_.size() >= kChunksBeforeRegions) {
        if (std::unique_ptr<std::byte, Unmap> region{MapRegion(kRegionBytes)}) {
            regions_.push_back(std::move(region));
            regionNext_ = regions_.back().get();
            regionEnd_ = regionNext_ + kRegionBytes;
        }
    }
    if (regionNext_ != regionEnd_) {
        std::byte* chunk = regionNext_;
        regionNext_ += kChunkBytes;
        return chunk;
    }
    chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kChunkBytes));
    return chunks_.back().get();
}

void ObjectPool::Free(void* block, std::size_t size) noexcept {
    if (size > kLargestBlock) {
        ::operator delete(block);
        return;
    }
    // Once the owner has gone, frees from any thread meet under the lock.
    if (std::this_thread::get_id() != owner_ || retired_) {
        FreeElsewhere(block, size);
        return;
    }
    Release(block, size);
}

void ObjectPool::Release(void* block, std::size_t size) noexcept {
    SizeClass& sizeClass = classes_[ClassOf(size)];
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = sizeClass.free;
    sizeClass.free = freed;
    --inUse_;
}

void ObjectPool::FreeElsewhere(void* block, std::size_t size) noexcept {
    bool last = false;
    {
        std::lock_guard lock(remoteMutex_);
        if (!retired_) {
            // Left for the owner, which alone touches the free lists while it lives.
            try {
                remoteFrees_.push_back({block, size});
                hasRemoteFrees_.store(true, std::memory_order_relaxed);
            } catch (...) {
                // Out of memory: the block stays unused until the pool goes.
            }
            return;
        }
        // Retired: nothing allocates any more, so the count is safe to change under the lock.
        Release(block, size);
        last = inUse_ == 0;
    }
    if (last) {
        delete this;
    }
}

void ObjectPool::TakeRemoteFrees() {
    std::lock_guard lock(remoteMutex_);
    ReleaseRemoteFreesLocked();
}

void ObjectPool::ReleaseRemoteFreesLocked() {
    for (const RemoteFree& freed : remoteFrees_) {
        Release(freed.block, freed.size);
    }
    remoteFrees_.clear();
    hasRemoteFrees_.store(false, std::memory_order_relaxed);
}

void ObjectPool::RetireByOwner() {
    bool last = false;
    {
        std::lock_guard lock(remoteMutex_);
        ReleaseRemoteFreesLocked();
        retired_ = true;
        last = inUse_ == 0;
    }
    if (last) {
        delete this;
    }
}

}  // namespace engine
