#pragma once
// The root of everything the engine owns, and the weak handle code holds to it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/scene/object_pool.h"

namespace engine {

// Thrown when code reaches through a handle whose object has been destroyed.
class MissingReferenceError : public std::logic_error {
  public:
    explicit MissingReferenceError(const std::string& what) : std::logic_error(what) {}
};

// A token every Ref shares with its object; it expires the moment the object is destroyed.
using LifetimeToken = std::weak_ptr<const void>;

class Object {
  public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { CountDestruction(); }

    // Objects live in their engine's pool: made together, they lie together, and go without
    // the C library's merging of freed blocks.
    static void* operator new(std::size_t size) { return ObjectPool::AllocateTagged(size); }
    static void operator delete(void* block, std::size_t size) {
        ObjectPool::FreeTagged(block, size);
    }
    static void* operator new(std::size_t size, std::align_val_t align) {
        return ::operator new(size, align);
    }
    // The unsized global form: clang does not declare the sized one unless told to.
    static void operator delete(void* block, std::size_t, std::align_val_t align) {
        ::operator delete(block, align);
    }

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // False once the engine has destroyed this object (its memory may outlive that briefly).
    bool alive() const { return alive_ != nullptr; }
    LifetimeToken lifetime() const { return alive_; }

    // Keeps value until this object is destroyed (notes that handles held by it point to).
    void KeepWhileAlive(std::shared_ptr<const void> value) { kept_.push_back(std::move(value)); }

    // How many objects have been destroyed so far: a holder of many lifetime tokens need check
    // them again only once this has changed.
    static std::uint64_t destructions() { return destructions_.load(std::memory_order_relaxed); }

  protected:
    explicit Object(std::string name = {}) : name_(std::move(name)) {}

    // Every Ref to this object reads as absent from now on.
    void MarkDestroyed() {
        CountDestruction();
        alive_.reset();
        kept_.clear();
    }

  private:
    friend class Engine;
    void CountDestruction() {
        if (alive_) {
            destructions_.fetch_add(1, std::memory_order_relaxed);
        }
    }

    static std::atomic<std::uint64_t> destructions_;
    std::shared_ptr<const void> alive_ = std::allocate_shared<int>(PoolAllocator<int>(), 0);
    // Destroy() has been asked; the object goes at the end of the frame.
    bool destroyRequested_ = false;
    std::string name_;
    std::vector<std::shared_ptr<const void>> kept_;
};

std::string DescribeType(const std::type_info& type);

// A weak handle: reads as absent once its target is destroyed. Reaching through an absent
// handle throws MissingReferenceError instead of touching freed memory.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : target_(target) {
        if (target_ != nullptr) {
            alive_ = static_cast<const Object*>(target_)->lifetime();
        }
    }
    Ref(T& target) : Ref(&target) {}

    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : target_(other.target_), alive_(other.alive_) {}

    explicit operator bool() const { return target_ != nullptr && !alive_.expired(); }

    // The target, or nullptr when it is absent.
    T* get() const { return *this ? target_ : nullptr; }

    T& operator*() const { return Checked(); }
    T* operator->() const { return &Checked(); }

    // A handle to the same object seen as another type; absent when it is not one.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

    void Reset() { *this = Ref(); }

    // For a handle that was never given a target: reaching through it throws note (which says
    // what should have set it) for as long as note lives.
    void NoteUnassigned(const std::shared_ptr<const std::string>& note) {
        if (target_ == nullptr) {
            alive_ = note;
        }
    }
    bool unassigned() const { return target_ == nullptr; }

    // Two absent handles are equal, as a destroyed object equals nothing but absence.
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return get() == other.get();
    }
    bool operator==(std::nullptr_t) const { return !*this; }
    bool operator==(const T* other) const { return get() == other; }

  private:
    template <class U>
    friend class Ref;

    T& Checked() const {
        if (target_ == nullptr) {
            if (const auto note = alive_.lock()) {
                throw MissingReferenceError(*static_cast<const std::string*>(note.get()));
            }
            throw MissingReferenceError("The reference to an object of type " +
                                        DescribeType(typeid(T)) + " was never assigned.");
        }
        if (!*this) {
            throw MissingReferenceError(
                "The object of type " + DescribeType(typeid(T)) +
                " has been destroyed but you are still trying to access it.");
        }
        return *target_;
    }

    T* target_ = nullptr;
    LifetimeToken alive_;
};

}  // namespace engine
