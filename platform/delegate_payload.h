#pragma once
// Checked reads of a delegate's std::any argument for handlers that take the payload's own type:
// a mismatch names both types instead of failing as a bare bad any_cast.

#include <any>
#include <string>
#include <typeinfo>
#include <utility>

#include "platform/scene/object.h"

namespace engine {

// Still a std::bad_any_cast, so code that catches that keeps working.
class PayloadTypeError : public std::bad_any_cast {
  public:
    PayloadTypeError(std::string expected, std::string actual)
        : expected_(std::move(expected)), actual_(std::move(actual)) {
        Compose();
    }

    const char* what() const noexcept override { return message_.c_str(); }

    // The event is known only to the bus that dispatched the payload.
    bool namesEvent() const { return !event_.empty(); }
    void SetEvent(std::string event) {
        event_ = std::move(event);
        Compose();
    }

    const std::string& expected() const { return expected_; }
    const std::string& actual() const { return actual_; }

  private:
    void Compose() {
        message_ = "The payload ";
        if (!event_.empty()) {
            message_ += "of event " + event_ + " ";
        }
        message_ += "is " + actual_ + " but its handler expects " + expected_ + ".";
    }

    std::string expected_;
    std::string actual_;
    std::string event_;
    std::string message_;
};

inline std::string DescribePayload(const std::any& payload) {
    return payload.has_value() ? DescribeType(payload.type()) : std::string("empty");
}

template <class T>
const T& PayloadAs(const std::any& payload) {
    if (const T* value = std::any_cast<T>(&payload)) {
        return *value;
    }
    throw PayloadTypeError(DescribeType(typeid(T)), DescribePayload(payload));
}

}  // namespace engine
