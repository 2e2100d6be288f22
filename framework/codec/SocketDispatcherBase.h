#pragma once
// The socket event bus: handlers of raw message bytes keyed by a message code. Each concrete
// bus T is a plain singleton with its own handlers.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/Singleton.h"
#include "platform/delegate.h"

template <class T>
class SocketDispatcherBase : public Singleton<T> {
  public:
    // Two handlers are the same when they call the same method on the same object.
    using OnActionHandler = engine::Delegate<void(std::span<const std::uint8_t> buffer)>;

    // Appends handler to the list of protoCode; the same handler added twice runs twice.
    void AddEventListener(std::string_view protoCode, OnActionHandler handler) {
        auto found = dic.find(protoCode);
        if (found == dic.end()) {
            found = dic.emplace(std::string(protoCode), std::make_shared<HandlerList>()).first;
        }
        found->second->push_back(std::move(handler));
    }

    // Removes the first registration of handler; a code left without handlers leaves the map.
    void RemoveEventListener(std::string_view protoCode, const OnActionHandler& handler) {
        const auto found = dic.find(protoCode);
        if (found == dic.end()) {
            return;
        }
        HandlerList& list = *found->second;
        const auto registered = std::find(list.begin(), list.end(), handler);
        if (registered != list.end()) {
            list.erase(registered);
        }
        if (list.empty()) {
            dic.erase(found);
        }
    }

    // Calls the handlers of protoCode in order with the same bytes, skipping empty ones. The
    // walk follows the live list: handlers added meanwhile run in this dispatch, and a removal
    // shifts the later handlers down by one place. A handler's exception ends the dispatch.
    void Dispatch(std::string_view protoCode, std::span<const std::uint8_t> buffer) {
        const auto found = dic.find(protoCode);
        if (found == dic.end()) {
            return;
        }
        const std::shared_ptr<HandlerList> list = found->second;  // outlives its removal
        for (std::size_t position = 0; position < list->size(); ++position) {
            const OnActionHandler handler = (*list)[position];  // the handler may remove itself
            if (handler) {
                handler(buffer);
            }
        }
    }

    bool HasEventListener(std::string_view protoCode) const { return dic.contains(protoCode); }

  private:
    using HandlerList = std::vector<OnActionHandler>;
    struct CodeHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view code) const {
            return std::hash<std::string_view>{}(code);
        }
    };

    std::unordered_map<std::string, std::shared_ptr<HandlerList>, CodeHash, std::equal_to<>> dic;
};
