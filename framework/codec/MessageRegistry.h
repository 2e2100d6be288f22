#pragma once
// The message types the codecs know: empty messages made by full type name, and the
// end-of-initialisation hooks that types register to finish themselves after every parse.

#include <concepts>
#include <functional>
#include <memory>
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
        if (!hook) {
            endInit_.erase(typeid(T));
            return;
        }
        endInit_[typeid(T)] = [hook = std::move(hook)](google::protobuf::MessageLite& message) {
            hook(static_cast<T&>(message));
        };
    }

    // Runs the hook of message's type, if it has one.
    void EndInit(google::protobuf::MessageLite& message) const {
        if (endInit_.empty()) {
            return;
        }
        const auto found = endInit_.find(typeid(message));
        if (found != endInit_.end()) {
            found->second(message);
        }
    }

  private:
    std::unordered_map<std::type_index, std::function<void(google::protobuf::MessageLite&)>>
        endInit_;
};
