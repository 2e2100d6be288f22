#include "platform/scene/object_pool.h"

namespace engine {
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
        chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kChunkBytes));
        sizeClass.next = chunks_.back().get();
        sizeClass.end = sizeClass.next + kChunkBytes;
    }
    void* block = sizeClass.next;
    sizeClass.next += blockSize;
    return block;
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
