#pragma once
// The socket event bus: handlers of raw message bytes keyed by a message code. Each concrete
// bus T is a plain singleton with its own handlers, on the same table as the other buses.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "framework/core/EventHandlerTable.h"
#include "framework/core/Singleton.h"
#include "platform/delegate.h"

template <class T>
class SocketDispatcherBase : public Singleton<T> {
  public:
    // Two handlers are the same when they call the same method on the same object.
    using OnActionHandler = engine::Delegate<void(std::span<const std::uint8_t> buffer)>;

    // Appends handler to the list of protoCode; the same handler added twice runs twice.
    void AddEventListener(std::string_view protoCode, OnActionHandler handler) {
        dic.Add(protoCode, std::move(handler));
    }

    // Removes the first registration of handler; a code left without handlers leaves the map.
    void RemoveEventListener(std::string_view protoCode, const OnActionHandler& handler) {
        dic.Remove(protoCode, handler);
    }

    // Calls the handlers of protoCode in order with the same bytes, skipping empty ones. The
    // walk follows the live list: handlers added meanwhile run in this dispatch, and a removal
    // shifts the later handlers down by one place. A handler's exception ends the dispatch.
    void Dispatch(std::string_view protoCode, std::span<const std::uint8_t> buffer) {
        dic.Walk(protoCode, buffer);
    }

    bool HasEventListener(std::string_view protoCode) const { return dic.contains(protoCode); }

  private:
    EventHandlerTable<std::string, OnActionHandler> dic;
};
