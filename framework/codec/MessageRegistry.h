#pragma once
// The message types the codecs know: empty messages made by full type name, and the
// end-of-initialisation hooks that types register to finish themselves after every parse.
// Codecs may run on several threads at once; hooks may be set while they do.

#include <atomic>
#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include <google/protobuf/message.h>

#include "framework/core/Singleton.h"

class MessageRegistry : public Singleton<MessageRegistry> {
  public:
    // An empty message of the generated type named typeName ("package.Message"), from every
    // type compiled into the process or a loaded module; std::invalid_argument when unknown.
    std::unique_ptr<google::protobuf::Message> New(std::string_view typeName) const;

    // hook runs on every message of type T that the codecs have parsed; an empty hook removes it.
    template <std::derived_from<google::protobuf::MessageLite> T>
    void SetEndInit(std::function<void(T&)> hook) {
        std::shared_ptr<const Hook> wrapped;
        if (hook) {
            wrapped = std::make_shared<const Hook>(
                [hook = std::move(hook)](google::protobuf::MessageLite& message) {
                    hook(static_cast<T&>(message));
                });
        }
        const std::unique_lock lock(mutex_);
        if (wrapped) {
            endInit_[typeid(T)] = std::move(wrapped);
        } else {
            endInit_.erase(typeid(T));
        }
        hasHooks_.store(!endInit_.empty(), std::memory_order_release);
    }

    // Runs the hook of message's type, if it has one. The hook runs outside the lock, so it may
    // set hooks itself.
    void EndInit(google::protobuf::MessageLite& message) const {
        if (!hasHooks_.load(std::memory_order_acquire)) {
            return;
        }
        std::shared_ptr<const Hook> hook;
        {
            const std::shared_lock lock(mutex_);
            const auto found = endInit_.find(typeid(message));
            if (found == endInit_.end()) {
                return;
            }
            hook = found->second;
        }
        (*hook)(message);
    }

  private:
    using Hook = std::function<void(google::protobuf::MessageLite&)>;

    mutable std::shared_mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<const Hook>> endInit_;
    std::atomic<bool> hasHooks_ = false;
};
